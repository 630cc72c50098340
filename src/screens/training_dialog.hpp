// The training dialog of an academy (a training building): per improvement
// track the class, its level, its points towards the next level, the gold
// to invest and how often to pay it. The amounts together stay within the
// colony's gold; OK issues the investments as game command 40.
#pragma once

#include <cstdint>

#include "objects/unit_levels.hpp"

namespace vantor {

class Button;
class SpinBox;
class Window;

constexpr int32_t kTrainingDialogId = 0x3B00;
// Amount fields and choice lists: rows 0..2 are the classes 3..5.
constexpr int32_t kTrainingAmountFirst = 15120;
constexpr int32_t kTrainingChoiceFirst = 15136;
constexpr int32_t kTrainingAmountSecond = 15152;
constexpr int32_t kTrainingChoiceSecond = 15168;
constexpr int32_t kTrainingAmountLeaders = 15184;
constexpr int32_t kTrainingChoiceLeaders = 15200;
// A first-track cost above this is the last level.
constexpr int32_t kTrainingTopCost = 999998;

// The element ids of a track's amount field and choice list.
int32_t TrainingAmountId(int track);
int32_t TrainingChoiceId(int track);

// Opens the dialog of the training building for its owner (replacing one
// that is open); nothing (counted) when the id is no training building in a
// colony.
void OpenTrainingDialog(int32_t building_id);
Window* FindTrainingDialog();
// The amount fields' validate routine: holds the amounts within the budget.
// 1.
int RefreshTrainingDialog(SpinBox* box, int32_t value);
// The OK button: issues the fields as command 40 and closes the dialog. 1
// (nothing done) when a field is missing, 0 otherwise.
int UpdateTrainingDialog(Button* button, int32_t building_id);
// What the dialog's fields hold now, as the command would carry it; false
// when a field is missing.
bool ReadTrainingDialog(Window* dialog, TrainingState* state);

}  // namespace vantor
