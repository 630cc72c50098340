// Name generators: proposed names for new colonies, ships, leaders and the
// landmarks players discover. Each list depends on the nation type of the
// player who names the thing; names come from families of string keys (a
// base key and the same key with its last letter raised by 1, 2, ...), drawn
// with the game's random generator so that every machine replaying the same
// commands draws the same names. A key the loaded string table lacks gets a
// name built from syllables, so a game without name texts still gets
// distinct names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantor {

struct RandomState;

// The draws a generator makes before it gives up on finding a free name.
constexpr int kMaxNameDraws = 20;
// The longest name a generator writes (a thing's or landmark's name field,
// without its terminator).
constexpr size_t kMaxGeneratedNameLength = 29;
// The nation type of the native tribes (owner 10).
constexpr int kNativeTribesNationType = 7;
// Name groups are numbered 1..43; 0 means "no group".
constexpr int kNameGroupCount = 43;

enum class NameList { kColony, kPeak, kRiver, kMountainRange, kRegion, kLeader, kShip };

// The group of a list for a nation type (0..5, 7), or 0 when the type has
// none.
int GetNameGroup(NameList list, int nation_type);
// The number of names in a group 1..43; 0 for any other group.
int GetNameGroupSize(int group);
// The text of name index (0 .. size - 1) of a group: the string of its key,
// or the built-in syllable name when the table lacks the key; empty for a
// group or index outside the ranges. Cut to kMaxGeneratedNameLength.
std::string GetNameText(int group, int index);

// Each writes into *buffer a name for the nation type of player (0..6 by
// its player entry; 10, the native tribes, is type 7). Up to 20 names are
// drawn until one is not taken; when all 20 were taken, the last one gets
// the first free " 2", " 3", ... suffix instead. 0 with a free name; -1
// with an empty name when none could be found, the nation type has no list
// (one anomaly per attempt) or the player is unknown (counted).
int PickColonyName(std::string* buffer, int player);
int PickPeakName(std::string* buffer, int player);           // landmark type 2
int PickRiverName(std::string* buffer, int player);          // landmark type 4
int PickMountainRangeName(std::string* buffer, int player);  // landmark type 1
int PickRegionName(std::string* buffer, int player);         // landmark type 3
int PickLeaderName(std::string* buffer, int player);
int PickShipName(std::string* buffer, int player);
// The same for any list.
int PickListName(NameList list, std::string* buffer, int player);
// The same drawn with the given generator: the dialogs that only propose a
// name draw with the side generator (the name that counts travels in the
// command), so proposing never moves the game's generator.
int PickListNameWith(RandomState* random, NameList list, std::string* buffer, int player);

// True when the name is used, compared exactly (case counts), by a colony
// or native village, by a ship or a leader (the only units with their own
// names) or by a recorded landmark. An empty or null name counts as taken.
bool IsNameTaken(const char* name);

}  // namespace vantor
