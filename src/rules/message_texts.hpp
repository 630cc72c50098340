// The words of the messages the rules post: the diplomacy messages
// (kinds 3000..3021), the discovery messages (5101..5200) and the generic
// row of every kind without a formatter of its own. The message windows'
// formatters lay these texts out; a missing integer reads as 0, a missing
// text as "", and every player, nation, level, goods and type a message
// names is checked before it is looked up.
#pragma once

#include <cstdint>
#include <string>

#include "rules/messages.hpp"

namespace vantor {

constexpr int32_t kFirstDiplomacyMessage = 3000;
constexpr int32_t kLastDiplomacyMessage = 3021;
constexpr int32_t kFirstDiscoveryMessage = 5101;
constexpr int32_t kLastDiscoveryMessage = 5200;

// The one row of a diplomacy message (the local player is the current one).
std::string FormatDiplomacyMessageText(const MessageItem& item);

// The row of a discovery message: its height, its title and its body;
// false (an anomaly counted) for a kind it has no words for.
struct DiscoveryMessageText {
    int height = 0;
    std::string title;
    std::string body;
};
bool FormatDiscoveryMessageText(const MessageItem& item, DiscoveryMessageText* out);

// The row of a kind without a formatter.
std::string FormatGenericMessageText();

// The name of a thing by id, or the text of "SPYx" when there is none.
std::string ThingNameText(int32_t id);

}  // namespace vantor
