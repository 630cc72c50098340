// The agreements' turn steps: the native-trade marks at the start of a
// player's turn, the end-of-turn step, and the pruning after the battles.
//
// The end-of-turn step makes two passes over the table in index order (a
// removal steps the index back, so no record is skipped). Pass 1 ships this
// turn's goods out of what the agreements hold; pass 2 ends the one-time
// agreements and takes the next turn's payments. A declined proposal gives
// its proposer's share back in pass 1 and is marked failed; pass 2 ends it
// like a one-time agreement.
#include <algorithm>
#include <cstdint>

#include "base/guard.hpp"
#include "objects/thing.hpp"
#include "rules/trade_agreements.hpp"
#include "rules/trade_deals.hpp"
#include "rules/trade_orders.hpp"
#include "rules/trade_proposals.hpp"
#include "rules/trade_support.hpp"

namespace vantor {
namespace {

bool Has(const TradeAgreement& a, uint8_t bit) {
    return (a.flags & bit) != 0;
}

int32_t ShipmentTurns(const TradeAgreement& a) {
    return std::max<int32_t>(a.turns, 1);
}

// One shipment paid by the side's share, or the share given back to its
// sender when the shipment cannot leave (its destination is gone or the
// table is full).
void ShipShare(const TradeAgreement& a, AgreementSide side, uint8_t kind, int32_t goods,
               int32_t amount, int32_t from_player, int32_t to_player, int32_t from_colony,
               int32_t to_colony) {
    if (FindColonyStore(to_colony) == nullptr || !HasFreeShipmentSlots(1)) {
        CountAnomaly();
        GiveBackAgreementShare(a, side);
        return;
    }
    AddShipment(kind, a.id, ShipmentTurns(a), goods, amount, from_player, to_player, from_colony,
                to_colony);
}

// The mother country delivers to the colony for the share it holds; a
// colony that is gone took the share with it.
void ShipFromMother(const TradeAgreement& a, int32_t goods, int32_t amount) {
    if (FindColonyStore(a.colonyId) == nullptr) {
        CountAnomaly();
        return;
    }
    ShipShare(a, AgreementSide::Proposer, kShipmentFromMother, goods, amount, kMotherCountrySender,
              a.player, -1, a.colonyId);
}

// The side's goods leave its colony for the other side's (a supply's both
// sides are its player's).
void ShipAcross(const TradeAgreement& a, AgreementSide side, uint8_t kind, int32_t goods,
                int32_t amount) {
    const bool proposer = side == AgreementSide::Proposer;
    const int32_t partner = a.type == tradeInternal ? a.player : a.partnerPlayer;
    ShipShare(a, side, kind, goods, amount, proposer ? a.player : partner,
              proposer ? partner : a.player, proposer ? a.colonyId : a.partnerColonyId,
              proposer ? a.partnerColonyId : a.colonyId);
}

void ShipAgreementGoods(const TradeAgreement& a) {
    switch (a.type) {
        case tradeMotherBuy:
            ShipFromMother(a, a.goods, a.amount);
            break;
        case tradeMotherSell:
            ShipFromMother(a, a.forGoods, a.forAmount);
            break;
        case tradeTributeGive:
            ShipAcross(a, AgreementSide::Proposer, kShipmentAgreement, a.goods, a.amount);
            break;
        case tradeTributeDemand:
            ShipAcross(a, AgreementSide::Partner, kShipmentAgreement, a.goods, a.amount);
            break;
        case tradeTributeBarter:
            ShipAcross(a, AgreementSide::Proposer, kShipmentAgreement, a.goods, a.amount);
            ShipAcross(a, AgreementSide::Partner, kShipmentAgreement, a.forGoods, a.forAmount);
            break;
        case tradeInternal:
            ShipAcross(a, AgreementSide::Proposer, kShipmentTransfer, a.goods, a.amount);
            break;
        default:
            break;  // a conversion ships nothing
    }
}

// Pass 1 for one record: false when it was removed.
bool DeliverAgreement(int index) {
    TradeAgreement a;
    AgreementTable::GetAt(index, &a);
    if (Has(a, kAgreementFailed)) return true;
    if (!IsBetweenPlayers(a.type)) {
        ShipAgreementGoods(a);
        return true;
    }
    if (Has(a, kAgreementAwaiting)) {
        if (!Has(a, kAgreementUnanswered)) {
            AgreementTable::SetFlagsAt(index, kAgreementUnanswered, true);
            return true;
        }
        // Unanswered through a second end of turn.
        GiveBackAgreementShare(a, AgreementSide::Proposer);
        AgreementTable::RemoveAt(index);
        return false;
    }
    if (Has(a, kAgreementAccepted)) {
        if (Has(a, kAgreementStanding) || !Has(a, kAgreementReported)) ShipAgreementGoods(a);
        return true;
    }
    // Declined.
    GiveBackAgreementShare(a, AgreementSide::Proposer);
    AgreementTable::SetFlagsAt(index, kAgreementFailed, true);
    return true;
}

// The next turn's payment of a running agreement; a failure marks it.
void TakeNextPayment(int index, const TradeAgreement& a) {
    bool paid = false;
    if (a.type == tradeNativeTrade) {
        Colony* colony = FindColony(a.colonyId);
        paid = colony != nullptr && GetNativeTradeCapacity(colony, a.forGoods) >= a.forAmount &&
               TakeAgreementShare(a, AgreementSide::Proposer);
    } else if (!TakeAgreementShare(a, AgreementSide::Proposer)) {
        paid = false;
    } else if (!IsBetweenPlayers(a.type) || TakeAgreementShare(a, AgreementSide::Partner)) {
        paid = true;
    } else {
        GiveBackAgreementShare(a, AgreementSide::Proposer);
    }
    if (!paid) AgreementTable::SetFlagsAt(index, kAgreementFailed, true);
}

// Pass 2 for one record: false when it was removed.
bool RenewAgreement(int index) {
    TradeAgreement a;
    AgreementTable::GetAt(index, &a);
    const bool between = IsBetweenPlayers(a.type);
    const bool awaiting = between && Has(a, kAgreementAwaiting);
    const bool declined = between && !awaiting && !Has(a, kAgreementAccepted);
    if (!awaiting && (!Has(a, kAgreementStanding) || declined)) {
        // One-time: an agreement between players is reported once, then
        // ends; the others end now.
        if (between && !Has(a, kAgreementReported)) {
            AgreementTable::SetFlagsAt(index, kAgreementReported, true);
            return true;
        }
        AgreementTable::RemoveAt(index);
        return false;
    }
    if (between && !awaiting && !Has(a, kAgreementReported)) {
        AgreementTable::SetFlagsAt(index, kAgreementReported, true);
    }
    if (!Has(a, kAgreementFailed) && !awaiting) TakeNextPayment(index, a);
    return true;
}

}  // namespace

void AgreementTable::MarkConvertingColonies() {
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        TradeAgreement a;
        if (GetAt(i, &a) == 0 || a.type != tradeNativeTrade) continue;
        if (Colony* colony = FindColony(a.colonyId)) colony->SetFlag80(1);
    }
}

void AgreementTable::RunTurn() {
    for (int i = 0; i < GetCount(); ++i) {
        if (!DeliverAgreement(i)) --i;
    }
    for (int i = 0; i < GetCount(); ++i) {
        if (!RenewAgreement(i)) --i;
    }
    PostTradeProposalMessages();
}

void AgreementTable::Prune() {
    for (int i = 0; i < GetCount(); ++i) {
        TradeAgreement a;
        GetAt(i, &a);
        const bool colony_gone = FindColony(a.colonyId) == nullptr;
        const bool partner_gone = (IsBetweenPlayers(a.type) || a.type == tradeInternal) &&
                                  !IsNoColony(a.partnerColonyId) &&
                                  FindColony(a.partnerColonyId) == nullptr;
        if (!colony_gone && !partner_gone) continue;
        CountAnomaly();
        GiveBackAgreementHoldings(a);
        RemoveAt(i);
        --i;
    }
}

}  // namespace vantor
