// The pictures of the advisor's large windows, sprite groups 3 to 6 (image
// 1 of each): a ship under sail (the welcome and first victory), a colony
// (the second), a laurel crown (the third), and a banner on a hill (the
// march and the final windows). Framed miniatures in the master palette,
// sized to the room the windows leave them.
#pragma once

#include "mkdata/sprite_writer.hpp"

namespace vantor::mkdata {

constexpr int kAdvisorIconWidth = 90;
constexpr int kAdvisorIconHeight = 90;

void AddAdvisorIcons(SpriteSet& set);

}  // namespace vantor::mkdata
