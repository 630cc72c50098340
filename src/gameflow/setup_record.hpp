// The settings of the running game, from its set-up record.
#pragma once

#include <cstdint>

namespace vantor {

struct GameSettings {
    int32_t turn_limit = 0;       // 0: none
    int32_t target_score = 0;     // 0: none
    int32_t native_villages = 0;  // 0, 1 or 2
    int32_t native_attitude = 0;  // 0, 1 or 2
    int32_t land_seeds = 0;
    int32_t sea_seeds = 0;
    int16_t site_yield = 1;     // 0..2
    int16_t time_setting = 1;   // 0..2
    int16_t speed_setting = 1;  // 0..2
    int16_t difficulty = 2;     // 0..4
    int32_t game_type = 0;      // 0..5
};

// The settings of the running game.
GameSettings& GetGameSettings();

}  // namespace vantor
