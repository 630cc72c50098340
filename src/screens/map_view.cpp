// Placeholder until the tile renderer is built: there is no view; its
// centre is the map's origin and centring it does nothing.
#include "screens/map_view.hpp"

namespace vantor {

int32_t MapZoomLevel = -1;

void GetViewCentre(int16_t* x, int16_t* y) {
    if (x != nullptr) *x = 0;
    if (y != nullptr) *y = 0;
}

int ScreenToTile(int*, int*) {
    return 1;
}

void CentreViewOn(int32_t, int32_t) {}

void CentreViewOnTile(int, int) {}

void StartMapRenderer() {}

void StopMapRenderer() {}

}  // namespace vantor
