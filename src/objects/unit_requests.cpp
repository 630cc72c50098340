// Placeholder until the unit requests are built: a transfer is refused
// (mode 1 answers 1 with no text; mode 2 does nothing and answers -1), and a
// move order sets the unit's destination, heading and moving flag at once,
// as the move command does.
#include <cstdint>

#include "base/guard.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/unit.hpp"

namespace vantor {

int GameData::RequestTransfer(int mode, char* buffer, int, int32_t, int32_t) {
    if (buffer != nullptr) buffer[0] = '\0';
    return mode == 1 ? 1 : -1;
}

int GameData::ApplyMoveOrder(int, int32_t unit_id, uint32_t destination) {
    const int32_t x = static_cast<int16_t>(destination & 0xFFFFu);
    const int32_t y = static_cast<int16_t>(destination >> 16);
    if (x < 0 || y < 0) return -1;
    Thing* thing = LookupThing(unit_id);
    auto* unit = dynamic_cast<Unit*>(thing);
    if (unit == nullptr || thing->kind != kKindUnit) {
        CountAnomaly();
        return -1;
    }
    unit->destX = static_cast<int16_t>(x);
    unit->destY = static_cast<int16_t>(y);
    unit->SetMovingFor(17, 1);
    unit->heading = static_cast<uint8_t>(HeadingFromDelta(x - unit->MapX(), y - unit->MapY()));
    return 0;
}

}  // namespace vantor
