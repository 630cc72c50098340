// The advisor's flags (one bit set per player: flag 0 the advisor is on,
// flag n > 0 message n has been shown) and the showing of its messages.
#pragma once

namespace vantor {

// The local player's block (player 0's while a turn is processed).
void SetAdvisorFlag(int flag, bool on);
bool TestAdvisorFlag(int flag);
bool TestPlayerAdvisorFlag(int player, int flag);
void SetPlayerAdvisorFlag(int player, int flag, bool on);
// Every flag of every player cleared.
void ClearAdvisorFlags();
// Shows advisor message n (when the rules allow) and marks it shown.
void ShowAdvisorMessage(int message);

// For tests: the messages asked for.
const int* GetShownAdvisorMessages(int* count);
void ClearShownAdvisorMessages();

}  // namespace vantor
