/*
 * Turns a posted message into the words shown for it. The kind selects a string-table format, and
 * the message's integers and strings fill its placeholders, by name through TextVars or by
 * position through FormatGameText. What an integer means depends on its place in that kind of
 * message, so the code that posts a kind and the case that words it must agree on the order.
 * Things are looked up by id when the text is made, so a colony that is gone by then gets a
 * replacement text.
 */
#include "rules/message_texts.hpp"

#include <vector>

#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/current_player.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/unit.hpp"
#include "rules/diplomacy.hpp"
#include "rules/espionage.hpp"
#include "rules/game_text.hpp"
#include "rules/players.hpp"
#include "rules/proposals.hpp"

namespace vantor {
namespace {

constexpr int kCommodities = 5;

// Brings an index into 0..highest, with highest itself allowed. A goods index of 44 against 4
// counts one anomaly and gives 0, which keeps FamilyText inside its family.
int Checked(int32_t value, int highest) {
    if (value >= 0 && value <= highest) return value;
    CountAnomaly();
    return 0;
}

std::string WithVars(uint32_t key, const TextVars& vars) {
    return FormatTextVars(KeyText(key).c_str(), vars);
}

// Adjective, name, level name and level of a relation message.
TextVars RelationVars(const MessageItem& item) {
    // Integer 0 is the other player and integer 1 the level. The level goes in both as a name and
    // as a number, so a text can show either.
    TextVars vars;
    vars.Text("TheirCountry", GetPlayerNationAdjective(item.Int(0)));
    vars.Text("Oppt", PlayerNameText(item.Int(0)));
    vars.Text("Relation", GetRelationLevelName(item.Int(1)));
    vars.Number("NumRel", item.Int(1));
    return vars;
}

std::string ProposalText(uint32_t key, const MessageItem& item) {
    const std::string format = KeyText(key);
    // The strings behind the c_str() calls live until the whole return expression is done, so the
    // pointers hold while the text is formatted.
    return FormatGameText(format.c_str(), PlayerNameText(item.Int(0)).c_str(),
                          GetRelationLevelName(item.Int(1)).c_str(), item.Int(1));
}

std::string NationsText(uint32_t key, const MessageItem& item) {
    const std::string format = KeyText(key);
    return FormatGameText(format.c_str(), NationAdjectiveText(item.Int(0)).c_str(),
                          NationAdjectiveText(item.Int(1)).c_str());
}

// 3007 and 3010: the colony, the kind of mission and its target.
std::string SpyFateText(uint32_t key, const MessageItem& item) {
    TextVars vars;
    vars.Text("colony", ThingNameText(item.Int(0)));
    // The variable oppt carries the kind of mission here, not a nation as it does for DM12 and
    // DM15. The string table's placeholders use these names, so they cannot be changed in the code
    // alone.
    vars.Text("oppt", GetSpyKindText(item.Int(1)));
    vars.Text("target", GetSpyMissionTypeText(item.Int(2)));
    return WithVars(key, vars);
}

std::string NationNounOf(int32_t player) {
    return NationNounText(GetPlayerNationType(player));
}

// Colony figures in the order Gold, Metal, Crops, Woods, Goods.
void AddCommodityVars(TextVars& vars, Thing* colony, bool production) {
    static const char* const kNames[5] = {"Gold", "Metal", "Crops", "Woods", "Goods"};
    static const int kIndex[5] = {kGold, kMetal, kCrops, kWoods, kGoods};
    for (int i = 0; i < 5; ++i) {
        vars.Number(kNames[i],
                    production ? colony->GetProduction(kIndex[i]) : colony->GetStock(kIndex[i]));
    }
}

// Integer 0 is a player, 1 the colony's id and 2 the kind of report: 1 production, 2 stock, 3
// labor, 4 military units. Each of these has one text for a colony that is found and another for
// one that is missing; other kinds give DM90.
std::string SpyReportText(const MessageItem& item) {
    Thing* colony = FindThingById(item.Int(1));
    // The id may belong to another kind of thing, such as a colony's store; that counts as
    // missing, so no colony figures are asked of it.
    if (colony != nullptr && colony->kind != kKindColony) colony = nullptr;
    const bool found = colony != nullptr;
    TextVars vars;
    const std::string noun = NationNounOf(item.Int(0));
    const char* name = found ? colony->GetName() : nullptr;
    const std::string colony_name = name != nullptr ? name : "";
    switch (item.Int(2)) {
        case 1:
        case 2:
            vars.Text("PlayerName", noun).Text("ColonyName", colony_name);
            // Kind 1 asks for production and kind 2 for stock. Without a colony no figures are
            // set, and DM17 or DM19 gets just the two names.
            if (found) AddCommodityVars(vars, colony, item.Int(2) == 1);
            if (item.Int(2) == 1)
                return WithVars(found ? StringKey("DM16") : StringKey("DM17"), vars);
            return WithVars(found ? StringKey("DM18") : StringKey("DM19"), vars);
        case 3:
            vars.Text("PlayerName", noun).Text("ColonyName", colony_name);
            if (found) {
                vars.Number("Labor", colony->GetLabor())
                    .Number("Demand", colony->GetLaborDemand())
                    .Number("Increase", colony->GetDemandIncrease())
                    .Number("Total", colony->GetTotalLabor())
                    .Number("Capacity", colony->GetLaborCapacity());
            }
            return WithVars(found ? StringKey("DM20") : StringKey("DM21"), vars);
        case 4: {
            vars.Text("oppt", noun).Text("colony", colony_name);
            // These start at 0 because the count runs only for a colony that was found, while the
            // three variables are set either way.
            int infantry = 0;
            int artillery = 0;
            int cavalry = 0;
            // Artillery comes before cavalry in this call but after it in the variables below, so
            // the addresses must keep this order.
            if (found) CountMilitaryUnitsIn(colony, &infantry, &artillery, &cavalry);
            vars.Number("inf", infantry).Number("cav", cavalry).Number("art", artillery);
            return WithVars(found ? StringKey("DM24") : StringKey("DM25"), vars);
        }
        default:
            return KeyText(StringKey("DM90"));
    }
}

// Reads the current player's relation when the text is made, not a level stored in the message, so
// the same message can read differently later.
std::string LocalMotherLevelName() {
    return GetMotherRelation(GetCurrentPlayer()).LevelName();
}

}  // namespace

// A thing without a name gets the SPYx text too, so the result does not tell a nameless thing from
// a missing one.
std::string ThingNameText(int32_t id) {
    Thing* thing = FindThingById(id);
    const char* name = thing != nullptr ? thing->GetName() : nullptr;
    return name != nullptr ? std::string(name) : KeyText(StringKey("SPYx"));
}

// A kind without a case falls to DMxx with its number, so 3017 stays visible as an unknown message
// instead of giving an empty row.
std::string FormatDiplomacyMessageText(const MessageItem& item) {
    switch (item.kind) {
        case kMessageProposalReceived:
            return ProposalText(StringKey("DM02"), item);
        case 3002:
            return NationsText(StringKey("DM03"), item);
        case kMessageProposalRaising:
            return ProposalText(StringKey("DM04"), item);
        case kMessageDemand: {
            const std::string format = KeyText(StringKey("DM08"));
            const std::string goods =
                FamilyText(StringKey("CO00"), Checked(item.Int(1), kCommodities - 1));
            return FormatGameText(format.c_str(), item.Int(0), goods.c_str());
        }
        case 3005:
            return NationsText(StringKey("DM09"), item);
        case kMessageSpyRumour:
            return KeyText(StringKey("DM10"));
        case kMessageSpyCaughtOwner:
            return SpyFateText(StringKey("DM11"), item);
        case kMessageSpyCaughtTarget: {
            TextVars vars;
            // Integer 0 is a player and integer 2 the colony here, whereas SpyFateText reads the
            // colony from integer 0.
            vars.Text("oppt", NationNounOf(item.Int(0)));
            vars.Text("task", GetSpyKindText(item.Int(1)));
            vars.Text("colony", ThingNameText(item.Int(2)));
            return WithVars(StringKey("DM12"), vars);
        }
        case kMessageSpyLostTarget:
            return KeyText(StringKey("DM13"));
        case kMessageSpyLostOwner:
            return SpyFateText(StringKey("DM14"), item);
        case kMessageSabotage: {
            TextVars vars;
            vars.Text("colony", ThingNameText(item.Int(1)));
            vars.Text("target", GetSpyMissionTypeText(item.Int(2)));
            vars.Text("oppt", NationNounOf(item.Int(0)));
            return WithVars(StringKey("DM15"), vars);
        }
        case kMessageSpyReport:
            return SpyReportText(item);
        case 3013:
            return FormatGameText(
                KeyText(StringKey("DM32")).c_str(),
                FamilyText(StringKey("BU0a"), Checked(item.Int(0), kBuildingTypes - 1)).c_str());
        case kMessageContact: {
            TextVars vars = RelationVars(item);
            vars.Text("Colony", item.String(0));
            // Integer 2 sets the point of view: the current player's number picks DM00, any other
            // DM01.
            return WithVars(
                item.Int(2) == GetCurrentPlayer() ? StringKey("DM00") : StringKey("DM01"), vars);
        }
        case kMessageMotherLevel: {
            const std::string level = GetRelationLevelNameFor(item.Int(0), item.Int(1));
            // The index just past the players stands for the mother country: with two players, a 2
            // takes DM06, which gets no nation. Other indexes take DM07, whose positional format
            // gets the same adjective twice.
            if (item.Int(0) == DiplomacyPlayerCount())
                return FormatGameText(KeyText(StringKey("DM06")).c_str(), level.c_str(),
                                      item.Int(1));
            const std::string adjective = GetPlayerNationAdjective(item.Int(0));
            return FormatGameText(KeyText(StringKey("DM07")).c_str(), adjective.c_str(),
                                  adjective.c_str(), level.c_str());
        }
        case kMessageDrift: {
            TextVars vars = RelationVars(item);
            vars.Text("Direction",
                      KeyText(item.Int(2) != 0 ? StringKey("DP01") : StringKey("DP02")));
            return WithVars(StringKey("DP12"), vars);
        }
        case kMessageIndependence:
            return FormatGameText(KeyText(StringKey("DM39")).c_str(),
                                  LocalMotherLevelName().c_str());
        case kMessageCommonwealth:
            return FormatGameText(KeyText(StringKey("DM40")).c_str(),
                                  LocalMotherLevelName().c_str());
        default:
            return FormatGameText(KeyText(StringKey("DMxx")).c_str(), item.kind);
    }
}

// Only the body is filled with variables; the title is used as it stands in the table. When the
// result is false, out is left untouched.
bool FormatDiscoveryMessageText(const MessageItem& item, DiscoveryMessageText* out) {
    TextVars vars;
    uint32_t title = 0;
    uint32_t body = 0;
    int height = 75;
    switch (item.kind) {
        case 5102:
            title = StringKey("AM01");
            body = StringKey("am13");
            vars.Text("PlaceName", item.String(0));
            break;
        case 5103:
            title = StringKey("AM02");
            body = StringKey("am16");
            vars.Text("FailedPlaceName", item.String(0))
                .Text("PlayerName", item.String(1))
                .Text("PlaceName", item.String(2));
            break;
        case 5104:
            title = StringKey("AM03");
            body = StringKey("am04");
            break;
        case 5105:
            title = StringKey("AM06");
            body = StringKey("am07");
            height = 77;
            break;
        default:
            CountAnomaly();  // "Bad discovery Message (%d)": no row
            return false;
    }
    // The kind is judged before this point, so a caller can pass null just to ask whether a kind
    // has words.
    if (out == nullptr) return true;
    out->height = height;
    out->title = KeyText(title);
    out->body = FormatTextVars(KeyText(body).c_str(), vars);
    return true;
}

std::string FormatGenericMessageText() {
    return KeyText(StringKey("MS02"));
}

}  // namespace vantor
