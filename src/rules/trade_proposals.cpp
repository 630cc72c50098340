/*
 * Turns the agreements between players into messages, texts and the contents of the message and
 * answer windows. At the end of a turn one message per such agreement is posted, carrying just the
 * agreement's id; the row is later built by looking that id up again, so it shows the flags of
 * that moment and stays hidden if the agreement is gone. Texts go through format variables that
 * are set first and read by the formatting call that follows. Nothing here changes an agreement or
 * a stock.
 */
#include "rules/trade_proposals.hpp"

#include "base/format.hpp"
#include "base/string_table.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "rules/messages.hpp"
#include "rules/players.hpp"
#include "rules/trade_agreements.hpp"
#include "rules/trade_support.hpp"

namespace vantor {
namespace {

constexpr size_t kTextSize = 1024;

std::string Text(uint32_t key) {
    return GetString(key);
}

// The index is added to the key, so goods 1 reads "CO01". Goods outside the commodities give an
// empty name instead of a key beyond the list.
std::string GoodsName(int goods) {
    return IsCommodity(goods) ? Text(StringKey("CO00") + static_cast<uint32_t>(goods)) : "";
}

// A std::string must not be built from a null pointer, so a missing name becomes empty text.
std::string NameOf(int player) {
    const char* name = GetPlayerName(player);
    return name != nullptr ? name : "";
}

}  // namespace

int PostTradeProposalMessages() {
    const int count = AgreementTable::GetCount();
    for (int i = 0; i < count; ++i) {
        TradeAgreement a;
        if (AgreementTable::GetAt(i, &a) == 0 || !IsBetweenPlayers(a.type)) continue;
        const int32_t id = a.id;
        // Waiting is tested first and wins over the reported flag: while it is set the partner
        // gets the message, whatever the other flags say.
        if ((a.flags & kAgreementAwaiting) != 0) {
            PostPlayerMessage(a.partnerPlayer, kMessageTradeProposal, &id, 1, nullptr, 0);
        } else {
            const int32_t kind =
                (a.flags & kAgreementReported) != 0 ? kMessageTradeReported : kMessageTradeAnswered;
            PostPlayerMessage(a.player, kind, &id, 1, nullptr, 0);
        }
    }
    // Counts the agreements that were skipped too, so it can exceed the number of messages.
    return count;
}

std::string FormatProposalText(uint32_t key, const TradeAgreement& a) {
    // The variables hold pointers into these until the text is formatted.
    const std::string player = NameOf(a.player);
    const std::string partner = NameOf(a.partnerPlayer);
    const std::string goods = GoodsName(a.goods);
    const std::string for_goods = GoodsName(a.forGoods);
    const std::string response =
        Text(StringKey((a.flags & kAgreementAccepted) != 0 ? "DD21" : "DD22"));
    SetFormatVarText("player", player.c_str());
    SetFormatVarText("toPlayer", partner.c_str());
    if (a.type == tradeTributeGive || a.type == tradeTributeBarter) {
        SetFormatVarText("commd", goods.c_str());
        SetFormatVarNumber("amt", a.amount);
    }
    // A demand keeps what it asks in goods and amount, like a gift, but shows it under the "for"
    // names. An exchange sets both pairs, the second from forGoods and forAmount.
    if (a.type == tradeTributeDemand) {
        SetFormatVarText("forCommd", goods.c_str());
        SetFormatVarNumber("forAmt", a.amount);
    }
    if (a.type == tradeTributeBarter) {
        SetFormatVarText("forCommd", for_goods.c_str());
        SetFormatVarNumber("forAmt", a.forAmount);
    }
    SetFormatVarText("response", response.c_str());
    char out[kTextSize];
    FormatText(out, sizeof(out), GetString(key));
    return out;
}

std::string GetProposalAnswerText(const TradeAgreement& a) {
    if (!IsBetweenPlayers(a.type)) return "";
    // The type check above keeps the offset within 0 to 2, so the sum stays on the three keys.
    return FormatProposalText(StringKey("TR13") + (a.type - tradeTributeGive), a);
}

TradeProposalRow GetTradeProposalRow(int32_t kind, int32_t agreement_id) {
    TradeProposalRow row;
    TradeAgreement a;
    if (kind < kMessageTradeProposal || kind > kMessageTradeLast ||
        AgreementTable::GetById(agreement_id, &a) == 0 || !IsBetweenPlayers(a.type)) {
        return row;
    }
    const bool reported = (a.flags & kAgreementReported) != 0;
    const bool asks_answer = kind == kMessageTradeProposal || kind == kMessageTradeAnswered;
    // Once the answer is reported, the earlier proposal and answer messages vanish; only the later
    // kinds still show the agreement, without a button.
    if (asks_answer && reported) return row;
    row.shown = true;
    row.agreementId = agreement_id;
    row.text = FormatProposalText(StringKey("TRp0") + (a.type - tradeTributeGive), a);
    row.answerButton = asks_answer;
    if ((a.flags & kAgreementAwaiting) == 0) {
        row.state = Text(StringKey((a.flags & kAgreementAccepted) != 0 ? "CTR7" : "CTR8"));
    }
    return row;
}

std::vector<AnswerColony> ListAnswerColonies(int player) {
    std::vector<AnswerColony> colonies;
    ForEachListedThing([&](Thing* thing) {
        if (thing->kind != kKindColony || thing->owner != player) return;
        if (dynamic_cast<Colony*>(thing) == nullptr) return;
        colonies.push_back({thing->GetId(), thing->GetName() != nullptr ? thing->GetName() : ""});
    });
    // The list is never empty, so a window always has an entry to select.
    if (colonies.empty()) colonies.push_back({-1, Text(StringKey("DD19"))});
    return colonies;
}

ProposalAnswerState GetProposalAnswerState(const TradeAgreement& a, int32_t colony_id) {
    ProposalAnswerState state;
    const CommodityStore* store = IsNoColony(colony_id) ? nullptr : FindColonyStore(colony_id);
    // Without a store there is nothing to compare, so the default stands: no lines and accepting
    // enabled.
    if (store == nullptr) return state;
    char line[128];
    for (int i = 0; i < kStoreCommodities; ++i) {
        const std::string name = GoodsName(i);
        FormatText(line, sizeof(line), "%6s: %d\n", name.c_str(), store->amounts[i]);
        state.stockLines += line;
    }
    // Holding exactly the amount is enough: 70 against 70 passes, 69 does not. A gift meets
    // neither test, as its receiver hands nothing over.
    if (a.type == tradeTributeBarter && IsCommodity(a.forGoods) &&
        store->amounts[a.forGoods] < a.forAmount) {
        state.acceptEnabled = false;
    }
    if (a.type == tradeTributeDemand && IsCommodity(a.goods) &&
        store->amounts[a.goods] < a.amount) {
        state.acceptEnabled = false;
    }
    return state;
}

}  // namespace vantor
