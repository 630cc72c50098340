// The newspaper's pages.
#pragma once

#include <cstdint>

namespace vantor {

// Shows the newspaper's front page.
void ShowNewspaper();

}  // namespace vantor
