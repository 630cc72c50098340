/*
 * Swaps the map's sprite groups as the zoom changes and plays short one-shot animations over
 * buildings. A zoom selects a block, the block selects a run of size levels, and a flag remembers
 * whether the animation groups came along. A countdown runs once per frame; when it reaches 1, an
 * eligible building is drawn at random and gets a display object. That object ends itself through
 * its message routine, which also frees the building's slot in the table of animating ids.
 */
#include "screens/map_animations.hpp"

#include <algorithm>
#include <array>

#include "base/display_objects.hpp"
#include "base/guard.hpp"
#include "base/options.hpp"
#include "base/pool.hpp"
#include "base/random.hpp"
#include "base/redraw.hpp"
#include "base/sprite_groups.hpp"
#include "base/startup.hpp"
#include "gameflow/screen_states.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/tile_map.hpp"
#include "objects/type_tables.hpp"
#include "screens/map_messages.hpp"
#include "screens/map_objects.hpp"
#include "screens/map_view.hpp"

namespace vantor {

namespace {

// Inclusive level range by block. Block 0 runs from 1 to 0, so its loops do nothing and it stands
// for nothing loaded; block 1 covers levels 0 to 3.
constexpr int kFirstLevel[4] = {1, 0, 1, 0};
constexpr int kLastLevel[4] = {0, 3, 3, 0};

struct ZoomBlockState {
    int block = 0;
    bool animations = false;
};

ZoomBlockState g_block;

// The first sequence of each level 1..4 of the nations' display types 0..12
// (0: none); every one has two, but the academy's and the village's one.
constexpr int kEuropeanAnimation[13][4] = {
    {392, 394, 396, 398}, {416, 418, 420, 422}, {424, 426, 428, 430}, {456, 458, 460, 462},
    {456, 458, 460, 462}, {432, 434, 436, 438}, {408, 410, 412, 414}, {440, 442, 444, 446},
    {464, 466, 468, 470}, {448, 450, 452, 454}, {400, 402, 404, 406}, {472, 0, 0, 0},
    {494, 0, 0, 0}};
// A native nation's two levels, one sequence each (the village's two).
constexpr int kNativeAnimation[13][2] = {{473, 474}, {479, 480}, {481, 482}, {489, 490}, {489, 490},
                                         {483, 484}, {477, 478}, {485, 486}, {491, 492}, {487, 488},
                                         {475, 476}, {493, 0},   {494, 0}};
constexpr int kChurchType = 10;
constexpr int kPickBase = 50;
constexpr int kAnimationTicks = 4;

// Ids are kept instead of pointers, so a building that disappears leaves no dangling entry. Free
// slots may lie between used ones.
struct AnimationState {
    std::array<int32_t, kMostAnimatingBuildings> animating{};
    int countdown = kPickBase;
    // Value initialisation alone would leave zeros, which the slot search would take for occupied
    // slots.
    AnimationState() { animating.fill(-1); }
};

AnimationState g_anim;

uint32_t SideDraw() {
    return NextRandom(GetSideRandom());
}

Building* AnimatedBuilding(int32_t id) {
    Thing* thing = FindThingById(id);
    return thing != nullptr && thing->kind == kKindBuilding ? static_cast<Building*>(thing)
                                                            : nullptr;
}

int SlotOf(int32_t id) {
    for (int i = 0; i < kMostAnimatingBuildings; ++i)
        if (g_anim.animating[static_cast<size_t>(i)] == id) return i;
    return -1;
}

void Unregister(int32_t id) {
    const int slot = SlotOf(id);
    if (slot >= 0) g_anim.animating[static_cast<size_t>(slot)] = -1;
}

// Empties the whole queue before acting, so several ending messages in one pass still destroy the
// object once.
void AnimationObjProc(DisplayObject* object) {
    bool end = false;
    for (ObjMsg* msg = object->msg_head; msg != nullptr;) {
        ObjMsg* next = msg->next;
        if (msg->type == kObjMsgDestroy || msg->type == kObjMsgZoomChanged ||
            msg->type == kObjMsgSequenceDone) {
            end = true;
        } else if (msg->type != kObjMsgCreated) {
            CountAnomaly();
        }
        PoolFree(msg);
        msg = next;
    }
    object->msg_head = object->msg_tail = nullptr;
    if (!end) return;
    Unregister(object->user_value);
    FreeObjCmds(object);
    DestroyObj(object);
}

bool IsAnimationObj(const DisplayObject* object, int32_t id) {
    return object->in_use && !object->dying && object->kind == kBuildingAnimationObj &&
           object->user_value == id;
}

void SetGroup(int group, int load) {
    if (load != 0) {
        LoadGr(group, 0);
    } else {
        UnloadGr(group);
    }
}

}  // namespace

// Levels are capped by group: buildings and animations reach 3, ships and flags 2, units 1. Block
// 1 thus handles building groups 38, 81, 124 and 167, but unit groups 41 and 84 only.
void LoadZoomBlock(int block, int load) {
    if (block < 0 || block > 3) FatalError(1, "Bad Block value");
    const int first = std::max(kFirstLevel[block], 0);
    const int last = kLastLevel[block];
    // A release goes by the recorded flag, not by the option, so groups that were loaded are
    // released even if the option has been switched off since.
    const bool animations = g_block.animations || (load != 0 && GetOption(kOptAnimations) != 0);
    for (int level = first; level < std::min(4, last + 1); ++level) {
        SetGroup(kGroupsPerLevel * level + kBuildingGroup, load);
        if (animations) SetGroup(kGroupsPerLevel * level + kAnimationGroup, load);
    }
    for (int level = first; level < std::min(3, last + 1); ++level) {
        SetGroup(kGroupsPerLevel * level + kShipGroup, load);
        SetGroup(kGroupsPerLevel * level + kFlagGroup, load);
    }
    for (int level = first; level < std::min(2, last + 1); ++level) {
        SetGroup(kGroupsPerLevel * level + kUnitGroup, load);
        SetGroup(kGroupsPerLevel * level + kNativeUnitGroup, load);
    }
    g_block.animations = load != 0 && animations;
}

void LoadZoomBlockForZoom(int zoom) {
    const int block = (zoom >= 1 && zoom <= 8) ? 1 : 0;
    if (block == g_block.block) return;
    if (g_block.block != 0) LoadZoomBlock(g_block.block, 0);
    g_block.block = block;
    if (block != 0) LoadZoomBlock(block, 1);
}

void ReleaseZoomBlock() {
    if (g_block.block != 0) LoadZoomBlock(g_block.block, 0);
    g_block = ZoomBlockState{};
}

int LoadedZoomBlock() {
    return g_block.block;
}

int AreAnimationsLoaded() {
    return g_block.animations ? 1 : 0;
}

int FilterMapOption(int index, int value) {
    if (index == kOptAnimations && GetScreenState() == kMapScreenState &&
        AreAnimationsLoaded() == 0) {
        return 0;
    }
    return value;
}

}  // namespace vantor

namespace vantor {

// A native nation's levels 2 to 4 share its second column. Type 0 at level 3 gives 474 with count
// 1 for a native nation, and 396 with count 2, so 396 or 397, for the others.
AnimationChoice BuildingAnimations(int type, int level, int nation_type) {
    AnimationChoice choice;
    if (type < 0 || type > kVillageDisplayType) return choice;
    level = std::clamp(level, 1, 4);
    if (nation_type == kNativeNationType) {
        choice.first = kNativeAnimation[type][std::min(level - 1, 1)];
        choice.count = type == kVillageDisplayType ? 2 : 1;
    } else {
        choice.first = kEuropeanAnimation[type][level - 1];
        choice.count = type == 11 ? 1 : 2;
    }
    if (choice.first == 0) choice.count = 0;
    return choice;
}

int PickBuildingAnimation(int type, int level, int nation_type) {
    if (AreAnimationsLoaded() == 0 || GetOption(kOptAnimations) == 0) return 0;
    if (nation_type == kNativeNationType && type == kChurchType && level >= 2 &&
        GetOption(kOptBlood) == 0)
        return 0;
    const AnimationChoice choice = BuildingAnimations(type, level, nation_type);
    if (choice.count == 0) return 0;
    const uint32_t r = SideDraw();
    // Bit 8 decides whether the variant is drawn at all, so with two sequences the second comes up
    // for one value in four: 0x101 gives first + 1, while 0x001 and 0x100 give first.
    if ((r & 0x100) != 0) return choice.first + static_cast<int>((r & 4095) % choice.count);
    return choice.first;
}

bool CanAnimateBuilding(int32_t building_id) {
    int free_slots = 0;
    for (int32_t id : g_anim.animating)
        free_slots += id == -1;
    if (free_slots == 0 || SlotOf(building_id) >= 0) return false;
    const Building* building = AnimatedBuilding(building_id);
    GameData* game = GetGameData();
    if (building == nullptr || game == nullptr) return false;
    const int tx = building->MapX() / kTileUnits;
    const int ty = building->MapY() / kTileUnits;
    if (game->IsTileExplored(GetCurrentPlayer(), tx, ty) <= 0) return false;
    if (BuildingAnimations(BuildingDisplayType(building), building->level,
                           OwnerNationType(building->owner))
            .count == 0)
        return false;
    // Only the far corner of the tile is projected, so a building whose corner falls outside the
    // 640 by 480 view is passed over even if part of it shows.
    int x = (tx + 1) * kTileUnits;
    int y = (ty + 1) * kTileUnits;
    MapToScreen(&x, &y);
    return x >= 0 && y >= 0 && x < 640 && y < 480;
}

// The slot is filled in last, so every early return leaves the table unchanged.
bool StartBuildingAnimation(int32_t building_id) {
    const Building* building = AnimatedBuilding(building_id);
    const int slot = SlotOf(-1);
    if (building == nullptr) return false;
    if (slot < 0) {
        CountAnomaly();
        return false;
    }
    const int sequence = PickBuildingAnimation(BuildingDisplayType(building), building->level,
                                               OwnerNationType(building->owner));
    if (sequence == 0) return false;
    DisplayObject* object = CreateObj(AnimationObjProc);
    if (object == nullptr) return false;
    object->kind = kBuildingAnimationObj;
    object->layer = kAnimationLayer;
    object->user_value = building_id;
    object->user_value_kind = kUserValueThingId;
    object->x = static_cast<int16_t>(building->MapX() / kTileUnits * kTileUnits);
    object->y = static_cast<int16_t>(building->MapY() / kTileUnits * kTileUnits);
    DrawCmd* play = NewSequenceCmd(sequence, 0, 0, GetSpriteLevels().unit, kAnimationTicks);
    // Ties the end of the sequence to the object, whose routine then frees the slot and destroys
    // it.
    NotifyOnSequenceEnd(play, object);
    AddObjCmd(object, play);
    SetObjShade(object, NormalShade());
    g_anim.animating[static_cast<size_t>(slot)] = building_id;
    return true;
}

// The message is only queued here, while the slot becomes free at once.
void StopBuildingAnimation(int32_t building_id) {
    if (SlotOf(building_id) < 0) return;
    for (DisplayObject* object = ActiveObjs(); object != nullptr; object = object->next_active) {
        if (IsAnimationObj(object, building_id)) PostObjMsg(object, kObjMsgDestroy, 0);
    }
    Unregister(building_id);
}

void StepBuildingAnimations() {
    --g_anim.countdown;
    // Resets to a value from 50 to 113, which is also the number of calls from one pick to the
    // next.
    if (g_anim.countdown <= 0) g_anim.countdown = kPickBase + static_cast<int>(SideDraw() & 63);
    if (g_anim.countdown != 1) return;
    int count = 0;
    ForEachListedThing([&count](Thing* thing) {
        if (thing->kind == kKindBuilding && CanAnimateBuilding(thing->GetId())) ++count;
    });
    if (count == 0) return;
    // The second walk repeats the test of the first, so the index matches: with a count of 3 and a
    // draw of 4, index 1 takes the second eligible building.
    int pick = static_cast<int>((SideDraw() & 4095) % static_cast<uint32_t>(count));
    int32_t chosen = -1;
    ForEachListedThing([&](Thing* thing) {
        if (chosen != -1 || thing->kind != kKindBuilding || !CanAnimateBuilding(thing->GetId()))
            return;
        if (pick-- == 0) chosen = thing->GetId();
    });
    // At zoom 6 or below the pick is dropped, and the next chance comes with the next countdown.
    if (chosen != -1 && MapZoomLevel > 6) StartBuildingAnimation(chosen);
}

// Only the table and the countdown are reset; display objects already playing are left alone.
void ClearBuildingAnimations() {
    g_anim = AnimationState{};
}

const int32_t* AnimatingBuildings() {
    return g_anim.animating.data();
}

}  // namespace vantor
