// Placeholder until the newspaper pages are built: nothing is shown.
#include "screens/newspaper_pages.hpp"

namespace vantor {

void ShowNewspaper() {}

}  // namespace vantor
