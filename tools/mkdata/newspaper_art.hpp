// The newspaper's pictures, group 8: index 1 is the title page's engraving,
// a ship under sail off the new coast, drawn in ink lines on paper, 200 x 110
// with its hot spot at its centre.
#pragma once

#include <vector>

#include "mkdata/sprite_writer.hpp"

namespace vantor::mkdata {

constexpr int kNewspaperGroup = 8;
constexpr int kEngravingWidth = 200;
constexpr int kEngravingHeight = 110;

// Group 8 in index order (element 0 is index 1).
std::vector<Sprite> MakeNewspaperSprites();

}  // namespace vantor::mkdata
