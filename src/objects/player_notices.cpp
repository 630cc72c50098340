/*
 * Keeps one process-wide pointer to the current notices; it starts at the default and never
 * becomes null.
 */
#include "objects/player_notices.hpp"

namespace vantor {
namespace {

PlayerNotices g_default_notices;
PlayerNotices* g_notices = &g_default_notices;

}  // namespace

PlayerNotices& Notices() {
    return *g_notices;
}

void SetPlayerNotices(PlayerNotices* notices) {
    g_notices = notices != nullptr ? notices : &g_default_notices;
}

}  // namespace vantor
