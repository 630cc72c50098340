// Every dialog in the three languages: each label has a text, its measured
// extent lies inside its window, and the window inside the screen. With
// VANTOR_SHOT_DIR set, each screen is saved there as <dialog>-<language>.LBM.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "base/cursor.hpp"
#include "base/picture.hpp"
#include "base/screen.hpp"
#include "battle/attack_requests.hpp"
#include "objects/landmarks.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/tutorial.hpp"
#include "screens/dialogs/advisor_window.hpp"
#include "screens/dialogs/attack_dialog.hpp"
#include "screens/dialogs/building_dialog.hpp"
#include "screens/dialogs/dialogs_test_support.hpp"
#include "screens/dialogs/discovery_dialogs.hpp"
#include "screens/dialogs/leader_dialog.hpp"
#include "ui/label.hpp"

namespace vantor {
namespace {

// Hook for attack requests that ignores its arguments and returns 0, so the answer is the same for
// every pair of units and the message string stays untouched.
int AllowAttack(int, std::string*, int, int, int32_t, int32_t) {
    return 0;
}

// Adds the layout checks to the scripted game of DialogsTest. CheckWindows walks the windows and
// hands each one to CheckLabels, which descends through its children.
class DialogLayoutTest : public DialogsTest {
  protected:
    // Edges that touch the screen border pass, so a window ending at x1 640 or y1 480 is accepted.
    // The text in what names the dialog and language in a failure message.
    void CheckWindows(const std::string& what) {
        int windows = 0;
        for (Window* w = TopWindow(); w != nullptr; w = w->NextWindow()) {
            ++windows;
            const Rect r = w->GetRect();
            EXPECT_GE(r.x0, 0) << what;
            EXPECT_GE(r.y0, 0) << what;
            EXPECT_LE(r.x1, 640) << what;
            EXPECT_LE(r.y1, 480) << what;
            CheckLabels(w, w, what);
        }
        // Without this count a dialog that failed to open would pass, because the loop above would
        // have nothing to check.
        EXPECT_GT(windows, 0) << what;
    }
    // Labels anywhere under the window; offset is the parent's frame in
    // the window's.
    void CheckLabels(Element* parent, Window* w, const std::string& what, Point offset = {}) {
        for (Element* e = parent->FirstChild(); e != nullptr; e = e->NextSibling()) {
            // A nested window is skipped, because its labels would be measured against the width
            // and height of the wrong window.
            if (dynamic_cast<Window*>(e) != nullptr) continue;
            auto* label = dynamic_cast<Label*>(e);
            if (label == nullptr) {
                // Child positions are relative to their parent, so the frame's corner is added on
                // the way down. A label in a panel at (10, 20), itself in a panel at (5, 5), is
                // shifted by (15, 25).
                CheckLabels(e, w, what,
                            AddPoints(offset, MakePoint(e->GetRect().x0, e->GetRect().y0)));
                continue;
            }
            const std::string text = label->Text();
            EXPECT_EQ(text.find("STRING NOT FOUND"), std::string::npos) << what;
            // An empty label draws nothing, so it passes without a look at its extent.
            if (text.empty()) continue;
            const Rect extent = OffsetRect(label->TextExtent(), offset);
            // One pixel of slack is allowed: in a window 150 wide, an extent from -1 to 151 still
            // passes.
            EXPECT_GE(extent.x0, -1) << what << ": " << text;
            EXPECT_LE(extent.x1, w->Width() + 1) << what << ": " << text;
            EXPECT_LE(extent.y1, w->Height() + 1) << what << ": " << text;
        }
    }
    // Does nothing unless VANTOR_SHOT_DIR is set and not empty. The directory must exist, since
    // changing into a missing one throws.
    void Shot(const std::string& name) {
        const char* dir = std::getenv("VANTOR_SHOT_DIR");
        if (dir == nullptr || *dir == '\0') return;
        for (int i = 0; i < 3; ++i)
            Frame();
        // The screenshot is looked for under a fixed name in the current directory, so the
        // directory is switched for the save and restored at the end.
        const std::filesystem::path here = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        // Clears a leftover from an earlier run, so that the rename below cannot pick up an old
        // picture.
        std::filesystem::remove("SCREEN01.LBM");
        ResetCursor();
        SaveScreenshot();
        std::error_code error;
        // The overload with an error code does not throw, so a failed rename still reaches the
        // line that restores the directory.
        std::filesystem::rename("SCREEN01.LBM", name + ".LBM", error);
        std::filesystem::current_path(here);
    }
};

// Builds the same small world anew for each language, then opens twelve dialogs one after another,
// which gives 36 checked screens.
TEST_F(DialogLayoutTest, EveryDialogInEveryLanguage) {
    const char* languages[3] = {"eng", "fre", "ger"};
    SetAttackRequestHook(AllowAttack);
    // The game's palette and a picture of the game behind the windows.
    ASSERT_EQ(LoadImage(kBackgroundSurface, "SSTARTUP.LBM", 0), kImageLoaded);
    FadePalette(0);
    CopyBuffer(kComposeSurface, kBackgroundSurface, nullptr);
    CopyBuffer(kScreenSurface, kBackgroundSurface, nullptr);
    for (int language = 0; language < 3; ++language) {
        UseLanguage(language);
        // Removes the things of the previous language's round, so that each round starts from the
        // same empty tables.
        DeleteListedThings();
        ResetThingTables();
        Building* centre = MakeColony(kLocal, 20, 20, 1, "Eastwick");
        // MakeColony returns the centre, not the colony, so the colony's id is taken from the
        // centre's containerId to put the fort in the same colony.
        auto* fort = MakeAt<Building>(kKindBuilding, kLocal, 24, 20, centre->containerId);
        fort->buildingType = kFort;
        fort->level = 2;
        Unit* ship = MakeUnit(kUnitClassShip, kLocal, 10, 10, 2);
        SetName(ship->name, "Sea Swallow");
        MakeUnit(3, kLocal, 10, 10)->containerId = ship->GetId();
        Unit* colonist = MakeColonist(30, 30);
        Unit* soldier = MakeUnit(3, kLocal, 40, 30);
        Unit* leader = MakeUnit(kUnitClassLeader, kLocal, 41, 30);
        SetName(leader->name, "Marguerite");
        // The cast is valid because MakeUnit creates a Leader object for kUnitClassLeader.
        static_cast<Leader*>(leader)->skills[0] = 6;
        auto* village = MakeAt<NativeVillage>(kKindColony, kOwnerNatives, 30, 40);
        SetName(village->name, "Tall Pines");
        village->attitude[kLocal] = 90;
        Unit* foreign = MakeUnit(kUnitClassLeader, 2, 44, 30);
        MakeUnit(3, 2, 44, 30)->containerId = foreign->GetId();
        LandmarkTable* table = GetLandmarkTable();
        // The single record has index 0, which the discovery entry below passes on. Its value 870
        // is shown as 87 there.
        table->count = 1;
        table->records[0] = Landmark{};
        table->records[0].type = 4;
        table->records[0].value = 870;
        const std::string lang = languages[language];
        // The lambdas capture by reference, so the table must stay inside the round that owns the
        // things it names.
        const std::pair<const char*, std::function<void()>> dialogs[] = {
            {"unit", [&] { OpenUnitDialog(ship->GetId()); }},
            {"hover", [&] { ShowThingHoverBox(foreign->GetId()); }},
            {"building", [&] { OpenBuildingDialog(fort->GetId()); }},
            {"colony", [&] { OpenBuildingDialog(centre->GetId()); }},
            {"founding",
             [&] {
                 // The founding dialog is reached as a player would reach it: the colonist's
                 // dialog has to be in the slot before its button can be found.
                 OpenUnitDialog(colonist->GetId());
                 ButtonIn(Slot(), kFoundColonyButtonId)->Press();
             }},
            {"advisor",
             [&] {
                 AdvisorOverride() = 1;
                 BuildAdvisorWindow(17);
             }},
            {"welcome",
             [&] {
                 AdvisorOverride() = 1;
                 BuildAdvisorWindow(149);
             }},
            {"discovery", [&] { ShowDiscoveryDialog(0, 12, 13); }},
            {"nopath", [&] { ShowNoPathNotice(soldier->GetId()); }},
            {"encounter", [&] { ShowVillageEncounter(soldier->GetId(), village->GetId()); }},
            {"attack", [&] { ShowAttackDialog(soldier->GetId(), foreign->GetId()); }},
            {"leader", [&] { OpenLeaderDialog(leader->GetId()); }},
        };
        for (const auto& [name, open] : dialogs) {
            // Closes the previous dialog first, since a window left over would be checked under
            // the wrong name and would satisfy the window count.
            CloseAllWindows();
            Frame();
            open();
            Frame();
            CheckWindows(std::string(name) + "-" + lang);
            Shot(std::string(name) + "-" + lang);
        }
        CloseAllWindows();
        Frame();
        table->count = 0;
    }
    // The hook outlives the fixture, so it is removed for the tests that follow.
    SetAttackRequestHook(nullptr);
}

}  // namespace
}  // namespace vantor
