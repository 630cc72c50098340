// The tutorial state: its file, game command 35, the goal checks of the game
// types and the two end-of-turn rules of the tutorial.
#include "rules/tutorial.hpp"

#include <cstring>

#include "base/buffered_file.hpp"
#include "base/guard.hpp"
#include "base/int_sqrt.hpp"
#include "base/string_table.hpp"
#include "objects/command_handlers.hpp"
#include "objects/command_queue.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "objects/landmarks.hpp"
#include "objects/player_notices.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/type_tables.hpp"
#include "objects/unit_commands.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/game_header.hpp"
#include "rules/messages.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

// Keeps the 700 bytes of tutorial state in memory beside a copy of what the disk is known to hold,
// which lets saving skip unchanged data. The bytes travel two ways: load and save move all seven
// blocks, while the game command moves one player's block. The goal checks work from landmarks,
// owned things and the turn, and answer by asking for advisor messages by number. The end-of-turn
// rules act on the map instead: one creates things for a player, the other uncovers tiles once a
// certain message is marked as seen. The override flag links calls, since a goal check that sets
// it changes what later checks show.
constexpr int32_t kMessageColonistRespawned = 5104;
constexpr int32_t kMessageColoniesRevealed = 5105;
constexpr int kRevealedFlag = 191;
constexpr int kRevealRadius = 4;

// Advisor messages of the goal checks.
constexpr int kStateFewLandmarks = 149;
constexpr int kStateLandmarksFound = 150;
constexpr int kStateColonyFounded = 151;
constexpr int kStateColonyGrown = 152;
constexpr int kHintLandmarks = 153;
constexpr int kHintColony = 154;
constexpr int kHintColonyGrown = 155;
constexpr int kLessonOver = 156;
constexpr int kReminder = 162;
constexpr int kRunningLate = 163;
constexpr int kOutOfTime = 164;
constexpr int kNone = -1;

// The turns of the reminder, the late notice and the end of each stage.
struct StageTurns {
    int state;
    int reminder;
    int late;
    int end;
};
// These are turns of the game, not turns since the stage began. A colony founded on turn 20 gets
// its reminder on turn 25, and one founded on turn 31 is past all three turns of its stage.
constexpr StageTurns kStageTurns[] = {
    {kStateFewLandmarks, 5, 8, 10},
    {kStateLandmarksFound, 14, 16, 18},
    {kStateColonyFounded, 25, 28, 30},
    {kStateColonyGrown, 35, 38, 40},
};

TutorialState g_state;
// The state as the file holds it, as far as this run knows.
TutorialState g_stored;
// TutorialGoals sets this to 1 when the lesson is over or a stage reaches its end turn. While it
// is not 0, the turn notices are left out.
int32_t g_override = 0;

bool IsSlot(int player) {
    return player >= 0 && player < kPlayerSlots;
}

bool OwnsColonyAboveLevel1(int player) {
    bool owns = false;
    ForEachListedThing([&](Thing* thing) {
        // The visitor cannot stop the walk, so testing owns first spares the remaining things the
        // owner and level checks.
        if (!owns && thing->kind == kKindColony && thing->owner == player &&
            thing->GetLevel() > 1) {
            owns = true;
        }
    });
    return owns;
}

bool OwnsAnyThing(int player) {
    bool owns = false;
    ForEachListedThing([&](Thing* thing) {
        if (thing->owner == player) owns = true;
    });
    return owns;
}

// The filled slots of the table in position order.
template <class F>
void ForEachPlayer(F visit) {
    const PlayerTable& table = GetPlayerTable();
    // The count is cut to the number of slots, so a larger one cannot carry the loop past them.
    // Entries whose slot index is out of range are skipped below, because visitors use that index
    // as a player number.
    const int count = table.count <= kPlayerSlots ? table.count : kPlayerSlots;
    for (int i = 0; i < count; ++i) {
        const PlayerEntry& entry = table.entries[i];
        if (IsSlot(entry.slotIndex)) visit(entry);
    }
}

int CurrentTurn() {
    GameData* game = GetGameData();
    // Without game data the turn is 0, which lies below every turn the goal checks compare with,
    // so no timed goal is met.
    return game != nullptr ? game->GetTurn() : 0;
}

// Picks a stage and a hint, then may replace the stage by a turn notice, and shows the stage
// before the hint. The tests run from the earliest stage to the latest and each overwrites the one
// before, so the furthest stage wins. With three landmarks and no colony on turn 14, stage 150
// becomes reminder 162 and hint 153 follows. The result is 0 in each case.
int TutorialGoals(int current) {
    int state = kStateFewLandmarks;
    int hint = kNone;
    if (LandmarkTable::CountDiscoveredBy(current) > 2) {
        hint = kHintLandmarks;
        state = kStateLandmarksFound;
    }
    if (PlayerOwnsColony(current)) {
        // Clearing both marks lets the reminder and the late notice of the next stage start as
        // unseen, although an earlier stage may have used the same two numbers.
        SetAdvisorFlag(kReminder, false);
        SetAdvisorFlag(kRunningLate, false);
        hint = kHintColony;
        state = kStateColonyFounded;
    }
    if (OwnsColonyAboveLevel1(current)) {
        SetAdvisorFlag(kReminder, false);
        SetAdvisorFlag(kRunningLate, false);
        hint = kHintColonyGrown;
        state = kStateColonyGrown;
    }
    if (hint == kHintColonyGrown) {
        bool others = false;
        // The lesson ends only when no other slot has a colony or a colonist. The stage is then
        // dropped, so 156 is the one message shown.
        for (int p = 0; p < kPlayerSlots; ++p) {
            if (p != current && (PlayerOwnsColony(p) || PlayerOwnsColonist(p))) others = true;
        }
        if (!others) {
            g_override = 1;
            hint = kLessonOver;
            state = kNone;
        }
    }
    // The turn must match exactly: a check on turn 6 of the first stage finds neither 5, 8 nor 10
    // and keeps the stage. Once the override is set this step is skipped and the stage's own
    // message comes through.
    if (g_override == 0) {
        const int turn = CurrentTurn();
        for (const StageTurns& stage : kStageTurns) {
            if (stage.state != state) continue;
            if (turn == stage.reminder) {
                state = kReminder;
            } else if (turn == stage.late) {
                state = kRunningLate;
            } else if (turn == stage.end) {
                state = kOutOfTime;
                g_override = 1;
            }
            break;
        }
    }
    // Stages 149 and 152 stay silent unless the override is 1. The notices that may have replaced
    // them have other numbers and pass.
    if (state != kNone &&
        ((state != kStateFewLandmarks && state != kStateColonyGrown) || g_override == 1)) {
        ShowAdvisorMessage(state);
    }
    if (hint != kNone) ShowAdvisorMessage(hint);
    return 0;
}

}  // namespace

TutorialState& GetTutorialState() {
    return g_state;
}

// Returns a reference so that callers can clear the flag as well as read it.
int32_t& AdvisorOverride() {
    return g_override;
}

// --- the file ---

int LoadTutorialFile() {
    // What the file held (or the state without one): saving writes only a
    // state that differs from it.
    g_stored = g_state;
    // No file yet is the normal case of a first run.
    if (!FileExists(kTutorialFileName)) return 0;
    const int handle = FileOpen(kTutorialFileName, kFileRead);
    if (handle < 0) return 0;  // counted by the open
    uint8_t bytes[kTutorialStateSize] = {};
    const int32_t got = FileRead(handle, bytes, static_cast<int32_t>(kTutorialStateSize));
    FileClose(handle);
    // A failed read counts as 0 bytes. Only the bytes that arrived are copied: with a 300-byte
    // file, blocks 0 to 2 come from the file and blocks 3 to 6 keep what memory held.
    const size_t kept = got > 0 ? static_cast<size_t>(got) : 0;
    std::memcpy(g_state.bytes, bytes, kept < kTutorialStateSize ? kept : kTutorialStateSize);
    // Taken before the length check, so a short file also counts as the known content and is not
    // rewritten until the state changes.
    g_stored = g_state;
    if (kept < kTutorialStateSize) {
        CountAnomaly();
        return 0;
    }
    return 1;
}

int SaveTutorialFile() {
    if (std::memcmp(g_state.bytes, g_stored.bytes, kTutorialStateSize) == 0) return 1;
    const int handle = FileOpen(kTutorialFileName, kFileWrite);
    // A failed open is turned into 0 bytes written and a failed close, so the single test below
    // covers open, write and close.
    const int32_t wrote =
        handle < 0 ? 0 : FileWrite(handle, g_state.bytes, static_cast<int32_t>(kTutorialStateSize));
    const int closed = handle < 0 ? -1 : FileClose(handle);
    if (wrote != static_cast<int32_t>(kTutorialStateSize) || closed != 0) {
        CountAnomaly();
        ReportFailedWrite(kTutorialFileName);
        return 0;
    }
    // Updated only after a complete write. After a failure the old copy stays, and the next save
    // sees the difference and tries again.
    g_stored = g_state;
    return 1;
}

// --- command 35 ---

int GameData::SendTutorialStateCommand(int player) {
    if (!IsSlot(player)) {
        CountAnomaly();
        return -1;
    }
    // Commands of this kind still waiting are dropped first, since the new one carries the whole
    // block and makes them stale. For player 2 that block is bytes 200 to 299 of the state, placed
    // at offset 4 of the command.
    PurgeCommands(kCommandTutorialState);
    CommandBuilder builder(kCommandTutorialState, player);
    builder.Bytes(kTutorialCommandBlockOffset,
                  g_state.bytes + static_cast<size_t>(player) * kTutorialBlockSize,
                  kTutorialBlockSize);
    if (!builder.ok() || AppendCommand(builder.data()) != 0) return -1;
    return 0;
}

int ApplyTutorialStateCommand(int mode, uint8_t* command) {
    // Only mode 1 changes the state. The size check below ensures that the full 100 bytes lie
    // behind offset 4 before they are copied.
    if (mode != 1) return 0;
    if (command == nullptr || GetCommandKind(command) != kCommandTutorialState ||
        GetCommandSize(command) != kCommandSizeTutorialState) {
        CountAnomaly();
        return 0;
    }
    const int player = GetCommandPlayer(command);
    // The player number comes from the command and becomes an offset: 9 would point at byte 900 of
    // a 700-byte array.
    if (!IsSlot(player)) {
        CountAnomaly();
        return 0;
    }
    std::memcpy(g_state.bytes + static_cast<size_t>(player) * kTutorialBlockSize,
                command + kTutorialCommandBlockOffset, kTutorialBlockSize);
    return 0;
}

// --- goal checks ---

int CheckTutorialGoals() {
    const int current = GetCurrentPlayer();
    // The slot is tested before it is used to look up the controller. A call without a local human
    // player is counted as an anomaly and shows nothing.
    if (!IsSlot(current) || GetPlayerController(current) != kControllerHuman) {
        CountAnomaly();
        return 0;
    }
    const GameSettings& settings = GetGameSettings();
    const int turn = CurrentTurn();
    switch (settings.game_type) {
        case kGameTypeTutorial:
            return TutorialGoals(current);
        case 3: {
            int federated = 0;
            ForEachListedThing([&](Thing* thing) {
                if (thing->kind != kKindColony || thing->owner != kOwnerNatives) return;
                // The flag belongs to NativeVillage, so a native colony of another class is passed
                // over.
                auto* village = dynamic_cast<NativeVillage*>(thing);
                if (village != nullptr && (village->villageFlags & kVillageFederated) != 0) {
                    ++federated;
                }
            });
            if (federated <= 14) return 0;
            ShowAdvisorMessage(411);
            return 1;
        }
        case 4: {
            if (turn < 20) return 0;
            int holders = 0;
            int holder = -1;
            // Keeps the last slot found with a colony, which is the winner only when exactly one
            // was counted.
            for (int p = 0; p < kPlayerSlots; ++p) {
                if (PlayerOwnsColony(p)) {
                    ++holders;
                    holder = p;
                }
            }
            if (holders != 1) return 0;
            ShowAdvisorMessage(GetPlayerController(holder) == kControllerHuman ? 413 : 414);
            return 1;
        }
        case 5:
            if (turn < 100) return 0;
            ShowAdvisorMessage(415);
            return 1;
        case 2:
            // A limit of 0 or less means the game has none.
            if (settings.turn_limit <= 0 || turn < settings.turn_limit) return 0;
            ShowAdvisorMessage(417);
            return 1;
        case 0: {
            if (turn < 8) return 0;
            bool humans = false;
            bool humans_own = false;
            ForEachPlayer([&](const PlayerEntry& entry) {
                if (entry.controllerType != kControllerHuman) return;
                humans = true;
                if (OwnsAnyThing(entry.slotIndex)) humans_own = true;
            });
            // The humans are judged together: one thing of any kind owned by any of them keeps the
            // game going. A table without humans does not count as a loss.
            if (!humans || humans_own) return 0;
            ShowAdvisorMessage(421);
            return 1;
        }
        default:
            return 0;
    }
}

// --- end-of-turn rules ---

void RespawnColonist(int player) {
    if (GetGameSettings().game_type != kGameTypeTutorial || !IsSlot(player) ||
        GetPlayerController(player) != kControllerHuman) {
        return;
    }
    // A player qualifies with at least three landmarks and neither a colony nor a colonist. Owning
    // a ship does not prevent the rule.
    if (LandmarkTable::CountDiscoveredBy(player) <= 2 || PlayerOwnsColony(player) ||
        PlayerOwnsColonist(player))
        return;
    int32_t x = 0;
    int32_t y = 0;
    GetPlayerStartPosition(player, &x, &y);
    Notices().CentreView(x, y);
    PostPlayerMessage(player, kMessageColonistRespawned, nullptr, 0, nullptr, 0);

    // The order of creation follows the containment: the colonist needs the ship's id as its
    // container, and the store needs the colonist's.
    Unit* ship = CreateUnitAt(player, kUnitClassShip, 2, x, y, NewThingId(player), kNoThing);
    if (ship == nullptr) return;
    const char* name = GetString(StringKey("LNSN"));
    if (name != nullptr) {
        std::strncpy(ship->name, name, kThingNameLength - 1);
        // strncpy writes no terminator when the text fills the space, so the last byte is set by
        // hand.
        ship->name[kThingNameLength - 1] = '\0';
    }
    Unit* colonist =
        CreateUnitAt(player, kUnitClassColonist, 1, x, y, NewThingId(player), ship->GetId());
    if (colonist == nullptr) return;
    CommodityStore* store = NewThing<CommodityStore>();
    if (store == nullptr) return;
    store->owner = static_cast<uint8_t>(player);
    // The store's position holds whole map units in the upper 16 bits. A start at x = 3904 becomes
    // 255852544, and 32767 is the largest value that still fits.
    store->x = x * 65536;
    store->y = y * 65536;
    store->containerId = colonist->GetId();
    store->amounts[kGold] = 100;
    store->amounts[kMetal] = 0;
    store->amounts[kGoods] = 0;
    store->amounts[kWoods] = 40;
    store->amounts[kCrops] = 10;
    // A store that could not be registered is in no list, so it has to be deleted here.
    if (RegisterThing(store, NewThingId(player), kKindStore) < 0) DeleteThing(store);
}

void RevealTutorialColonies() {
    int human = -1;
    int computer = -1;
    ForEachPlayer([&](const PlayerEntry& entry) {
        // With several players of one kind, the last in position order is taken.
        if (entry.controllerType == kControllerHuman) human = entry.slotIndex;
        if (entry.controllerType == kControllerComputer) computer = entry.slotIndex;
    });
    if (human < 0 || computer < 0) return;
    // Flag 191 is read here and set below in the local player's block, or player 0's while nobody
    // is current. Flag 152 is asked of the human's own block.
    if (TestAdvisorFlag(kRevealedFlag) || !TestPlayerAdvisorFlag(human, kStateColonyGrown)) return;
    GameData* game = GetGameData();
    if (game == nullptr) return;
    ForEachListedThing([&](Thing* thing) {
        if (thing->kind != kKindColony || thing->owner != computer) return;
        const int cx = thing->MapX() / kTileUnits;
        const int cy = thing->MapY() / kTileUnits;
        for (int dy = -kRevealRadius; dy <= kRevealRadius; ++dy) {
            for (int dx = -kRevealRadius; dx <= kRevealRadius; ++dx) {
                // The root is a whole number, so offset (3, 3) with 18 gives 4 and is uncovered,
                // while (3, 4) with 25 gives 5 and is not.
                if (IntSqrt(dx * dx + dy * dy) > kRevealRadius) continue;
                const int x = cx + dx;
                const int y = cy + dy;
                if (x < 1 || x > 255 || y < 1 || y > 255) continue;
                game->SetTileExplored(human, x, y);
            }
        }
        PostPlayerMessage(human, kMessageColoniesRevealed, nullptr, 0, nullptr, 0);
        // Set inside the walk: without a computer colony the flag stays clear and the rule tries
        // again at the next call. The flag was tested before the walk, so further colonies are
        // still uncovered in this pass, each with its own message.
        SetAdvisorFlag(kRevealedFlag, true);
    });
}

}  // namespace vantor
