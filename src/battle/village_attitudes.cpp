/*
 * Spreads a change of attitude over the native villages around a tile, and finds the colony or
 * village that confronts a moving unit. Both jobs walk the whole thing list and skip its holes.
 * The spread handles one village at a time: distance scales the amount, the result is clamped and
 * stored, and the old and new values then decide on a doubling and a message.
 */
#include "battle/village_attitudes.hpp"

#include <algorithm>
#include <cstring>

#include "ai/computer_players.hpp"
#include "base/guard.hpp"
#include "base/int_sqrt.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "rules/messages.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

constexpr uint8_t kVillageDoubled = 0x02;

uint8_t DoubleByte(uint8_t value) {
    return static_cast<uint8_t>(value << 1);
}

// The message for a change from old_attitude to new_attitude; 0 for none.
int32_t CrossingMessage(int old_attitude, int new_attitude) {
    // The close line is tested first so that a jump over both lines gives one message: 90 to 125
    // is hostile to close and returns here.
    if (old_attitude < kAttitudeClose && new_attitude >= kAttitudeClose) {
        return old_attitude < kAttitudeFriendly ? kMessageHostileToClose : kMessageFriendlyToClose;
    }
    if (old_attitude < kAttitudeFriendly && new_attitude >= kAttitudeFriendly) {
        return kMessageHostileToFriendly;
    }
    if (old_attitude >= kAttitudeClose && new_attitude < kAttitudeClose) {
        return new_attitude >= kAttitudeFriendly ? kMessageCloseToFriendly : kMessageCloseToHostile;
    }
    if (old_attitude >= kAttitudeFriendly && new_attitude < kAttitudeFriendly) {
        return kMessageFriendlyToHostile;
    }
    return 0;
}

}  // namespace

int AttitudeBand(int attitude) {
    if (attitude < kAttitudeFriendly) return 0;
    if (attitude < kAttitudeClose) return 1;
    return 2;
}

void SpreadVillageInfluence(int tile_x, int tile_y, int player, int amount, int radius,
                            const char* filter) {
    // The player number indexes each village's attitude array, so it is checked before the walk.
    if (player < 0 || player >= kPlayerSlots) {
        CountAnomaly();
        return;
    }
    if (radius < 0) return;
    const bool federates = FindPlayerAbility(player, kAbilityFederation) >= 0;
    const ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        if (list[i].id == kThingHole || list[i].thing == nullptr) continue;
        Thing* thing = list[i].thing;
        if (thing->kind != kKindColony || thing->owner != kOwnerNatives) continue;
        auto* village = dynamic_cast<NativeVillage*>(thing);
        if (village == nullptr) continue;
        if ((village->villageFlags & kVillageFederated) != 0 && federates) continue;
        if (filter != nullptr && strncmp(village->name, filter, kThingNameLength) != 0) continue;
        // Map units become whole tiles before the distance is taken; 64 bits give the squares
        // room.
        const int64_t dx = int64_t{tile_x} - village->MapX() / kTileUnits;
        const int64_t dy = int64_t{tile_y} - village->MapY() / kTileUnits;
        const int64_t d = IntSqrt(dx * dx + dy * dy);
        // Past this check d is at most radius, so delta is 0 or keeps the sign of amount: -30 at
        // 20 of 40 tiles gives -30 + 15 = -15.
        if (d > radius) continue;
        // Radius 0 reaches only the village on the tile itself, fully.
        const int64_t delta = radius > 0 ? amount - int64_t{amount} * d / radius : amount;
        const int old_attitude = village->attitude[player];
        // Clamped before it is narrowed to a byte; only the end the change moves toward needs a
        // check.
        int64_t changed = old_attitude + delta;
        changed =
            delta < 0 ? std::max<int64_t>(changed, 0) : std::min<int64_t>(changed, kAttitudeMax);
        const int new_attitude = static_cast<int>(changed);
        village->attitude[player] = static_cast<uint8_t>(new_attitude);
        // This tests the new value, not a crossing, so a village already below the line doubles at
        // the next change that reaches it; the flag stops a second doubling.
        if (new_attitude < kAttitudeDoubling && federates &&
            (village->villageFlags & kVillageDoubled) == 0) {
            village->population = DoubleByte(village->population);
            village->warriors[0] = DoubleByte(village->warriors[0]);
            village->warriors[1] = DoubleByte(village->warriors[1]);
            village->villageFlags |= kVillageDoubled;
        }
        const int32_t message = CrossingMessage(old_attitude, new_attitude);
        if (message != 0) {
            const int32_t numbers[3] = {AttitudeBand(old_attitude), AttitudeBand(new_attitude),
                                        list[i].id};
            PostPlayerMessage(player, message, numbers, 3, nullptr, 0);
        }
    }
}

int32_t FindConfrontingVillage(Thing* unit, int tile_x, int tile_y) {
    if (unit == nullptr) {
        CountAnomaly();
        return kNoThing;
    }
    if (IsComputerPlayer(unit->owner)) return kNoThing;
    const ThingListEntry* list = GetThingList();
    for (int i = 0; i < GetThingCount(); ++i) {
        if (list[i].id == kThingHole || list[i].thing == nullptr) continue;
        Thing* thing = list[i].thing;
        if (thing->kind != kKindColony || thing->owner == unit->owner) continue;
        // The first thing to answer non-zero ends the walk, so list order decides between several.
        if (thing->ConfrontsIntruder(unit, tile_x, tile_y) != 0) return list[i].id;
    }
    return kNoThing;
}

}  // namespace vantor
