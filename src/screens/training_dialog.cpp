/*
 * Runs the modal dialog in which a player sets, per improvement track, how much gold an academy
 * invests and how often. Opening resolves the building and its colony, takes the colony's gold as
 * the budget, lays out the rows and applies the budget rule once; after that the amount fields
 * call the same rule. Building, refreshing and reading share no widget pointers: they find the
 * widgets by element ids worked out from the track number. OK reads the widgets into a
 * TrainingState, sends it as a command and asks the window to close.
 */
#include "screens/training_dialog.hpp"

#include <algorithm>
#include <limits>
#include <new>

#include "base/format.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/building.hpp"
#include "objects/game_data.hpp"
#include "objects/thing.hpp"
#include "objects/thing_pool.hpp"
#include "objects/type_tables.hpp"
#include "rules/players.hpp"
#include "ui/button.hpp"
#include "ui/choice_button.hpp"
#include "ui/label.hpp"
#include "ui/spin_box.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

constexpr int kWidth = 390;
constexpr int kHeight = 336;
constexpr int kX = 20;
constexpr int kY = 30;
constexpr int kTitleStyle = 46;
constexpr int kHeaderStyle = 139;
constexpr int kClassHeaderStyle = 131;
constexpr int kRowStyle = 3;
constexpr int kNumberStyle = 11;
constexpr int kFirstRowY = 80;
constexpr int kRowStep = 20;
constexpr int kHeadingGap = 30;
constexpr int kColumnLevel = 90;
constexpr int kColumnPoints = 170;
constexpr int kColumnAmount = 250;
constexpr int kColumnChoice = 300;
constexpr int kColumnWidth = 80;
constexpr int kFieldHeight = 17;
constexpr int kNativeLeftOutRow = 1;  // class 4

// The open dialog: a window that remembers its building, its owner and the
// colony's gold at opening.
class TrainingDialog : public Window {
  public:
    TrainingDialog(int32_t building_id, int player, int32_t budget, bool native)
        : Window(kX, kY, kWidth, kHeight, kColourDisabled, true, nullptr),
          building_id_(building_id),
          player_(player),
          budget_(budget),
          native_(native) {}
    int32_t BuildingId() const { return building_id_; }
    int Player() const { return player_; }
    int32_t Budget() const { return budget_; }
    bool Native() const { return native_; }
    // While the rows are built, the fields' routine waits.
    bool building = true;

  private:
    int32_t building_id_;
    int player_;
    int32_t budget_;
    bool native_;
};

// Set while RefreshTrainingDialog changes the fields, so that a call coming back from inside those
// changes returns at once instead of recursing.
bool g_refreshing = false;

int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

TrainingBuilding* FindTrainingBuilding(int32_t id) {
    Thing* thing = FindThingById(id);
    if (thing == nullptr || thing->kind != kKindBuilding) return nullptr;
    auto* building = dynamic_cast<TrainingBuilding*>(thing);
    return building != nullptr && building->buildingType == kAcademy ? building : nullptr;
}

Colony* ColonyOf(const Thing& building) {
    Thing* holder = FindThingById(building.containerId);
    if (holder == nullptr || holder->kind != kKindColony) return nullptr;
    return dynamic_cast<Colony*>(holder);
}

// True for tracks 1 and 4 of a native nation, the middle row of both class groups. AddRows and
// ReadTrainingDialog must agree on this: a row left out but still looked up would make the read
// fail.
bool LeftOut(const TrainingDialog& dialog, int track) {
    return dialog.Native() && track < 6 && track % 3 == kNativeLeftOutRow;
}

struct TrackFigures {
    int level = 0;
    int32_t points = 0;
    int32_t cost = 0;
};

// The first two groups cover the same classes 3 to 5 with separate figures, so the first adds 3
// and the second passes the track unchanged: tracks 1 and 4 both ask for class 4.
TrackFigures FiguresOf(int player, int track) {
    TrackFigures f;
    if (track < 3) {
        f.level = GetClassLevelA(player, 3 + track);
        f.points = GetClassPointsA(player, 3 + track);
        f.cost = GetNextClassLevelCostA(player, 3 + track);
    } else if (track < 6) {
        f.level = GetClassLevelB(player, track);
        f.points = GetClassPointsB(player, track);
        f.cost = GetNextClassLevelCostB(player, track);
    } else {
        f.level = GetLeaderClassLevel(player, 6);
        f.points = GetLeaderClassPoints(player, 6);
        f.cost = GetNextLeaderLevelCost(player, 6);
    }
    return f;
}

void AddNumber(Window* window, const char* text, int x, int y) {
    NewLabel(window, text, kNumberStyle, kColourText, x, y, kColumnWidth);
}

// One track's row at y.
void AddTrackRow(TrainingDialog* dialog, const TrainingBuilding& building, int track, int y) {
    const int row = track < 6 ? track % 3 : 0;
    const uint32_t name_key =
        track < 6 ? StringKey("Auld") + static_cast<uint32_t>(row) : StringKey("Aulg");
    NewLabelFromId(dialog, name_key, kRowStyle, kColourText, 10, y, kColumnWidth);
    const TrackFigures f = FiguresOf(dialog->Player(), track);
    char text[64];
    FormatText(text, sizeof text, "%d", f.level);
    AddNumber(dialog, text, kColumnLevel, y);
    // A cost above kTrainingTopCost marks the last level and is no real price. Tracks from 3 on
    // are not tested for it.
    const bool top = track < 3 && f.cost > kTrainingTopCost;
    if (top) {
        FormatText(text, sizeof text, GetString(StringKey("ATHi")), f.points, f.cost);
    } else {
        FormatText(text, sizeof text, "%d/%d", f.points, f.cost);
    }
    AddNumber(dialog, text, kColumnPoints, y);
    const int32_t amount = building.investAmount[track];
    SpinBox* field = NewSpinBox(dialog, kRowStyle | 0x10, kColourText, kColumnAmount, y - 2, 45,
                                kFieldHeight, kSpinNoNegative, RefreshTrainingDialog, track);
    if (field != nullptr) {
        field->SetId(TrainingAmountId(track));
        field->SetStep(10);
        field->SetPageStep(1000);
        field->SetMinimum(0);
        // The maximum is raised before the value is set, because the field holds its value within
        // it. An amount of 120 gets 121 until RefreshTrainingDialog sets the real limit. The
        // 64-bit sum keeps the largest amount from wrapping.
        field->SetMaximum(std::max<int32_t>(1, Saturate(int64_t{amount} + 1)));
        field->SetValue(top ? 0 : amount);
        if (top) {
            // RefreshTrainingDialog skips locked fields, so this maximum of 0 stays and the track
            // takes no gold however much is left.
            field->SetMaximum(0);
            field->SetLocked(true);
        }
    }
    ChoiceButton* choice = NewChoiceButton(dialog, kNumberStyle, kColourText, kColumnChoice, y - 2,
                                           kColumnWidth, kFieldHeight, nullptr);
    if (choice != nullptr) {
        choice->SetId(TrainingChoiceId(track));
        choice->AddItemHint(GetString(StringKey("ATHj")), kTrainingPayOnce, NoChoiceItemHint());
        choice->AddItemHint(GetString(StringKey("ATHk")), kTrainingPayEveryTurn,
                            NoChoiceItemHint());
        choice->AddItemHint(GetString(StringKey("TR29")), kTrainingIdle, NoChoiceItemHint());
        choice->SelectKeyQuiet(building.investState[track]);
    }
}

void AddHeaders(Window* dialog) {
    NewLabelFromId(dialog, StringKey("ATHa"), kTitleStyle, kColourText, 0, 10, kWidth);
    NewLabelFromId(dialog, StringKey("ATHb"), kHeaderStyle, kColourText, kColumnLevel, 50,
                   kColumnWidth);
    NewLabelFromId(dialog, StringKey("ATHc"), kHeaderStyle, kColourText, kColumnPoints, 50,
                   kColumnWidth);
    NewLabelFromId(dialog, StringKey("ATHd"), kHeaderStyle, kColourText, kColumnAmount, 50, 130);
    NewLabelFromId(dialog, StringKey("ATHe"), kClassHeaderStyle, kColourText, 10, 62, kColumnWidth);
    NewLabelFromId(dialog, StringKey("ATHf"), kHeaderStyle, kColourText, kColumnLevel, 62,
                   kColumnWidth);
    NewLabelFromId(dialog, StringKey("ATHg"), kHeaderStyle, kColourText, kColumnPoints, 62,
                   kColumnWidth);
    NewLabelFromId(dialog, StringKey("ATHh"), kHeaderStyle, kColourText, kColumnAmount, 62, 130);
}

// Every row and heading; the y below the last row.
int AddRows(TrainingDialog* dialog, const TrainingBuilding& building) {
    // A full dialog has rows at 80 to 120, a heading at 150, rows at 170 to 210, a heading at 240
    // and the leaders' row at 260. The result is that last row's own y, here 260.
    int y = kFirstRowY;
    int last = y;
    for (int track = 0; track < kClassTracks; ++track) {
        if (track == 3 || track == 6) {
            y = last + kHeadingGap;
            NewLabelFromId(dialog, StringKey(track == 3 ? "ATHl" : "ATHm"), kClassHeaderStyle,
                           kColourText, 10, y, 200);
            y += kRowStep;
        }
        if (LeftOut(*dialog, track)) continue;
        AddTrackRow(dialog, building, track, y);
        last = y;
        y += kRowStep;
    }
    return last;
}

}  // namespace

namespace {

// A track's element id: the first-track base plus the row, the second-track
// base plus the row, or the leaders' id.
int32_t TrackElementId(int track, int32_t first, int32_t second, int32_t leaders) {
    if (track < 3) return first + track;
    // Track 4 is row 1 of the second group, so its amount field gets 15152 + 4 - 3 = 15153.
    if (track < 6) return second + track - 3;
    return leaders;
}

}  // namespace

int32_t TrainingAmountId(int track) {
    return TrackElementId(track, kTrainingAmountFirst, kTrainingAmountSecond,
                          kTrainingAmountLeaders);
}

int32_t TrainingChoiceId(int track) {
    return TrackElementId(track, kTrainingChoiceFirst, kTrainingChoiceSecond,
                          kTrainingChoiceLeaders);
}

Window* FindTrainingDialog() {
    return FindWindow(kTrainingDialogId);
}

void OpenTrainingDialog(int32_t building_id) {
    // Both are resolved before an open dialog is touched, so a bad id leaves the current one
    // standing.
    TrainingBuilding* building = FindTrainingBuilding(building_id);
    Colony* colony = building != nullptr ? ColonyOf(*building) : nullptr;
    if (colony == nullptr) {
        CountAnomaly();
        return;
    }
    // 1. A dialog of another building (or an old one) gives way.
    if (Window* open = FindTrainingDialog()) DeleteElement(open);
    const int player = building->owner;
    auto* dialog =
        new (std::nothrow) TrainingDialog(building_id, player, colony->GetGoldStock(),
                                          GetPlayerNationType(player) == kNativeNationType);
    if (dialog == nullptr) {
        CountAnomaly();
        return;
    }
    // 2. to 5.
    dialog->SetId(kTrainingDialogId);
    dialog->SetModal();
    AddHeaders(dialog);
    const int last = AddRows(dialog, *building);
    Button* ok = NewTextButtonFromId(dialog, StringKey("ATHn"), 280, last + 50, 100,
                                     UpdateTrainingDialog, building_id);
    dialog->SetDefaultButton(ok);
    // 6. The budget rule, once now and at every change of an amount.
    dialog->building = false;
    // Without a box the dialog is found by its id, so the id must be set by now, and building must
    // be false or the call returns early.
    RefreshTrainingDialog(nullptr, 0);
}

// Gives the unlocked fields the gold that is left plus their own value. With a budget of 1000 and
// amounts of 100 and 200, 700 is left, so the first may rise to 800 and the second to 900. The
// return value is 1 even when nothing was done.
int RefreshTrainingDialog(SpinBox* box, int32_t) {
    auto* dialog =
        dynamic_cast<TrainingDialog*>(box != nullptr ? box->GetWindow() : FindTrainingDialog());
    if (dialog == nullptr || dialog->building || g_refreshing) return 1;
    g_refreshing = true;
    SpinBox* fields[kClassTracks] = {};
    ChoiceButton* choices[kClassTracks] = {};
    // 64-bit, since seven amounts near the int32_t limit add up to about 15 billion.
    int64_t sum = 0;
    for (int track = 0; track < kClassTracks; ++track) {
        fields[track] = dynamic_cast<SpinBox*>(dialog->FindById(TrainingAmountId(track)));
        choices[track] = dynamic_cast<ChoiceButton*>(dialog->FindById(TrainingChoiceId(track)));
        if (fields[track] != nullptr) sum += fields[track]->Value();
    }
    const bool over = sum > dialog->Budget();
    for (int track = 0; track < kClassTracks; ++track) {
        SpinBox* field = fields[track];
        // Over the budget a field is pinned at its present value: it can go down but not up until
        // the sum fits again.
        if (field != nullptr && !field->IsLocked()) {
            field->SetMaximum(over ? field->Value()
                                   : Saturate(int64_t{dialog->Budget()} - sum + field->Value()));
        }
        if (ChoiceButton* choice = choices[track]) {
            // The choice becomes idle as well as disabled, so OK would send the track as idle. The
            // earlier choice is not kept: once the sum fits, the list is enabled but still idle.
            if (over) choice->SelectKeyQuiet(kTrainingIdle);
            choice->Enable(!over);
        }
    }
    g_refreshing = false;
    return 1;
}

// Rows left out are reported as 0 and idle without a lookup. On false, state may already hold the
// tracks before the missing field, so a caller must not use it.
bool ReadTrainingDialog(Window* window, TrainingState* state) {
    auto* dialog = dynamic_cast<TrainingDialog*>(window);
    if (dialog == nullptr || state == nullptr) return false;
    for (int track = 0; track < kClassTracks; ++track) {
        if (LeftOut(*dialog, track)) {
            state->amounts[track] = 0;
            state->states[track] = kTrainingIdle;
            continue;
        }
        auto* field = dynamic_cast<SpinBox*>(dialog->FindById(TrainingAmountId(track)));
        auto* choice = dynamic_cast<ChoiceButton*>(dialog->FindById(TrainingChoiceId(track)));
        if (field == nullptr || choice == nullptr) return false;
        state->amounts[track] = std::max(field->Value(), 0);
        const int32_t key = choice->SelectedKey();
        state->states[track] = static_cast<uint8_t>(
            key >= kTrainingPayOnce && key <= kTrainingIdle ? key : kTrainingIdle);
    }
    return true;
}

// The fields are read first, so a null button or a window of another type fails there and is
// counted. If the building has gone, nothing is sent, the dialog stays open and the result is 0.
int UpdateTrainingDialog(Button* button, int32_t building_id) {
    Window* dialog = button != nullptr ? button->GetWindow() : nullptr;
    TrainingState state;
    if (!ReadTrainingDialog(dialog, &state)) {
        CountAnomaly();
        return 1;
    }
    if (FindTrainingBuilding(building_id) == nullptr) return 0;
    GameData* game = GetGameData();
    if (game != nullptr)
        game->SendTrainingStateCommand(static_cast<TrainingDialog*>(dialog)->Player(), building_id,
                                       state);
    // A request and not a deletion, because the button that is calling belongs to this window and
    // must outlive the call.
    dialog->RequestClose();
    return 0;
}

}  // namespace vantor
