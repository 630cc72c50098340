// The message windows and the reports of a turn's start: the local
// player's messages of the last processing, worded by the formatters of
// their kinds, in a scrolling list; then the newspaper's front page.
#pragma once

#include <cstdint>

namespace vantor {

class Element;
class Window;
struct MessageQueue;

constexpr int32_t kMessageWindowId = 7878692;
constexpr int32_t kMessageWindowHelpId = 328;
constexpr int32_t kMessageListHelpId = 65;
constexpr int kMessageWindowX = 0;
constexpr int kMessageWindowY = 25;
constexpr int kMessageWindowWidth = 300;
constexpr int kMessageWindowHeight = 290;
// The advisor's message of a game's first turn.
constexpr int kFirstTurnAdvisorMessage = 4;

// A window of the queue's messages (one at a time: a second is refused,
// counted, null). An empty queue gives an empty list.
Window* OpenMessageWindow(const MessageQueue* queue);
// The local player's queue in the window.
Window* OpenLocalMessageWindow();
// From turn 2 on, when the local player's queue holds something.
void ShowLocalMessages();
// Shows the local player's message window again.
void RefreshMessageWindow();
// Shows the messages, the newspaper and the briefing a turn opens with:
// in turn 1 only the advisor's greeting; later the messages, then the front
// page unless the local slot is computer-run ("Sys." names).
void ShowTurnStartReports();
// The open message window, its list of rows (null without a window).
Window* GetMessageWindow();
Element* GetMessageList();

}  // namespace vantor
