#include "screens/map_animations.hpp"

#include <algorithm>

#include "base/options.hpp"
#include "base/redraw.hpp"
#include "base/sprite_groups.hpp"
#include "base/startup.hpp"
#include "gameflow/screen_states.hpp"

namespace vantor {

namespace {

constexpr int kFirstLevel[4] = {1, 0, 1, 0};
constexpr int kLastLevel[4] = {0, 3, 3, 0};

struct ZoomBlockState {
    int block = 0;
    bool animations = false;
};

ZoomBlockState g_block;

void SetGroup(int group, int load) {
    if (load != 0) {
        LoadGr(group, 0);
    } else {
        UnloadGr(group);
    }
}

}  // namespace

void LoadZoomBlock(int block, int load) {
    if (block < 0 || block > 3) FatalError(1, "Bad Block value");
    const int first = std::max(kFirstLevel[block], 0);
    const int last = kLastLevel[block];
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
