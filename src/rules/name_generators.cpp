// Name generators: the name lists by nation type, the draws with the game's
// random generator, and the test of names in use.
#include "rules/name_generators.hpp"

#include <cstring>
#include <iterator>
#include <string_view>

#include "base/guard.hpp"
#include "base/random.hpp"
#include "base/string_table.hpp"
#include "objects/landmarks.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "rules/game_header.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

constexpr int kNationColumns = 7;  // nation types 0..5, then 7
constexpr int kLastSuffix = 99;

// Per list, the groups of nation types 0, 1, 2, 3, 4, 5 and 7.
constexpr int kListGroups[][kNationColumns] = {
    {3, 1, 2, 5, 4, 6, 7},        // colonies
    {10, 12, 11, 13, 9, 8, 7},    // peaks
    {16, 18, 17, 19, 15, 14, 0},  // rivers
    {22, 24, 23, 25, 21, 20, 0},  // mountain ranges
    {28, 30, 29, 31, 27, 26, 0},  // regions
    {34, 36, 35, 37, 33, 32, 0},  // leaders
    {40, 42, 41, 43, 39, 38, 0},  // ships
};

// Syllables of the built-in names, used for a key the string tables lack
// (a table made for one purpose, or a data set without the name lists): a
// start and a middle chosen by the index (every index of a group gives
// another pair) and an ending by the group.
constexpr const char* kStarts[8] = {"Val", "Mor", "Cas", "Ter", "Bren", "Lis", "Dor", "Ami"};
constexpr const char* kMiddles[8] = {"a", "en", "i", "o", "ar", "el", "u", "an"};
constexpr const char* kEndings[6] = {"ra", "mont", "dale", "via", "ton", "sco"};

std::string SyllableName(int group, int index) {
    std::string name = kStarts[(index % 8 + group) % 8];
    name += kMiddles[(index / 8 + group) % 8];
    name += kEndings[group % 6];
    return name;
}

// The key of a group's base text (four characters, the first in the most
// significant byte).
uint32_t BaseKey(const char* base) {
    uint32_t key = 0;
    for (int i = 0; i < 4; ++i)
        key = (key << 8) | static_cast<unsigned char>(base[i]);
    return key;
}

std::string_view FieldText(const char* field, size_t size) {
    return std::string_view(field, strnlen(field, size));
}

// The nation type whose lists a player uses, or -1 (counted) for an
// unknown player.
int NationTypeOf(int player) {
    if (player >= 0 && player < kPlayerSlots) return GetPlayerNationType(player);
    if (player == kOwnerNatives) return kNativeTribesNationType;
    CountAnomaly();
    return -1;
}

// The name with the first free " n" suffix, cut so that the whole fits;
// empty when every suffix is taken.
std::string WithFreeSuffix(const std::string& name) {
    for (int n = 2; n <= kLastSuffix; ++n) {
        const std::string suffix = " " + std::to_string(n);
        std::string candidate = name.substr(0, kMaxGeneratedNameLength - suffix.size()) + suffix;
        if (!IsNameTaken(candidate.c_str())) return candidate;
    }
    return {};
}

}  // namespace

int GetNameGroup(NameList list, int nation_type) {
    const int row = static_cast<int>(list);
    if (row < 0 || row >= static_cast<int>(std::size(kListGroups))) return 0;
    int column = -1;
    if (nation_type >= 0 && nation_type <= 5) column = nation_type;
    if (nation_type == kNativeTribesNationType) column = 6;
    return column < 0 ? 0 : kListGroups[row][column];
}

int GetNameGroupSize(int group) {
    int count = 0;
    return GetNameGroupKeys(group, nullptr, &count) ? count : 0;
}

std::string GetNameText(int group, int index) {
    const char* base = nullptr;
    int count = 0;
    if (!GetNameGroupKeys(group, &base, &count) || index < 0 || index >= count) return {};
    const char* text = nullptr;
    if (GetStringTable() != nullptr) {
        text = GetString(BaseKey(base) + static_cast<uint32_t>(index));
        if (text != nullptr && std::strcmp(text, "STRING NOT FOUND") == 0) text = nullptr;
    }
    std::string name = text != nullptr ? std::string(FieldText(text, kMaxStringLength))
                                       : SyllableName(group, index);
    if (name.size() > kMaxGeneratedNameLength) name.resize(kMaxGeneratedNameLength);
    return name;
}

int PickListName(NameList list, std::string* buffer, int player) {
    return PickListNameWith(GetGameRandom(), list, buffer, player);
}

int PickListNameWith(RandomState* random, NameList list, std::string* buffer, int player) {
    if (buffer == nullptr || random == nullptr) {
        CountAnomaly();
        return -1;
    }
    buffer->clear();
    const int nation_type = NationTypeOf(player);
    if (nation_type < 0) return -1;
    const int group = GetNameGroup(list, nation_type);
    const int size = GetNameGroupSize(group);
    if (size <= 0) {
        CountAnomaly(kMaxNameDraws);  // one per attempt
        return -1;
    }
    std::string name;
    for (int draw = 0; draw < kMaxNameDraws; ++draw) {
        const uint32_t value = NextRandom(random);
        name = GetNameText(group, static_cast<int>(value % static_cast<uint32_t>(size)));
        if (!IsNameTaken(name.c_str())) {
            *buffer = name;
            return 0;
        }
    }
    // Every draw was taken: a suffix makes the last one free without
    // drawing again, so the generator never hands out a name in use.
    if (!name.empty()) *buffer = WithFreeSuffix(name);
    return buffer->empty() ? -1 : 0;
}

int PickColonyName(std::string* buffer, int player) {
    return PickListName(NameList::kColony, buffer, player);
}
int PickPeakName(std::string* buffer, int player) {
    return PickListName(NameList::kPeak, buffer, player);
}
int PickRiverName(std::string* buffer, int player) {
    return PickListName(NameList::kRiver, buffer, player);
}
int PickMountainRangeName(std::string* buffer, int player) {
    return PickListName(NameList::kMountainRange, buffer, player);
}
int PickRegionName(std::string* buffer, int player) {
    return PickListName(NameList::kRegion, buffer, player);
}
int PickLeaderName(std::string* buffer, int player) {
    return PickListName(NameList::kLeader, buffer, player);
}
int PickShipName(std::string* buffer, int player) {
    return PickListName(NameList::kShip, buffer, player);
}

bool IsNameTaken(const char* name) {
    if (name == nullptr || name[0] == '\0') return true;
    const std::string_view wanted(name, strnlen(name, kMaxStringLength));
    const ThingListEntry* list = GetThingList();
    for (int i = 0; list != nullptr && i < GetThingCount(); ++i) {
        if (list[i].id == kThingHole || list[i].thing == nullptr) continue;
        Thing* thing = list[i].thing;
        if (thing->kind == kKindColony) {
            auto* colony = dynamic_cast<Colony*>(thing);
            if (colony != nullptr && FieldText(colony->name, kThingNameLength) == wanted) {
                return true;
            }
        } else if (thing->kind == kKindUnit) {
            auto* unit = dynamic_cast<Unit*>(thing);
            if (unit == nullptr) continue;
            if (unit->unitClass != kUnitClassShip && unit->unitClass != kUnitClassLeader) continue;
            if (FieldText(unit->name, kThingNameLength) == wanted) return true;
        }
    }
    if (const LandmarkTable* table = GetLandmarkTable()) {
        for (int i = 0; i < table->InUse(); ++i) {
            if (FieldText(table->records[i].name, kLandmarkNameLength) == wanted) return true;
        }
    }
    return false;
}

}  // namespace vantor
