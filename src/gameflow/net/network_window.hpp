// The network connection window.
#pragma once

namespace vantor {

// Opens it (or brings it to the front) and refreshes it.
void OpenNetworkWindow();

}  // namespace vantor
