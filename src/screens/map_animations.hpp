// Whether the map screen's animated unit sprites are loaded.
#pragma once

namespace vantor {

// 1 when the animated unit sprites are loaded for the current zoom block.
int AreAnimationsLoaded();

}  // namespace vantor
