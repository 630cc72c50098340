// Placeholder until the landmark table is built: exploring a landmark area
// claims nothing.
#include "objects/landmarks.hpp"

namespace vantor {

void LandmarkTable::ClaimIfExplored(int, int, int) {}

}  // namespace vantor
