// The message window, the newspaper's pages, the diplomacy screen with its
// editor, the demands and espionage windows and the opening briefing, built
// headless over a small game; each saved per language under
// VANTOR_SHOT_DIR when it is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/cursor.hpp"
#include "base/guard.hpp"
#include "objects/command_queue.hpp"
#include "rules/diplomacy.hpp"
#include "rules/espionage.hpp"
#include "rules/game_header.hpp"
#include "rules/game_text.hpp"
#include "rules/message_texts.hpp"
#include "rules/messages.hpp"
#include "rules/newspaper.hpp"
#include "rules/proposals.hpp"
#include "screens/dialogs/demands_window.hpp"
#include "screens/dialogs/diplomacy_briefing.hpp"
#include "screens/dialogs/diplomacy_editor.hpp"
#include "screens/dialogs/espionage_window.hpp"
#include "screens/diplomacy_window.hpp"
#include "screens/message_formatters.hpp"
#include "screens/message_windows.hpp"
#include "screens/newspaper_pages.hpp"
#include "screens/screens_test_support.hpp"
#include "ui/button.hpp"
#include "ui/choice_button.hpp"
#include "ui/label.hpp"
#include "ui/shapes.hpp"

namespace vantor {
namespace {

// Fixture for a game of four players in which player 0 is the local human and the rest are
// computers. SetUp clears the diplomacy, messages and formatters that tests share and starts from
// default settings; TearDown undoes this in turn, with the windows first, while the game state
// they show is still there. The helpers make relations and colonies, find elements and read their
// texts, and can save pictures.
class DiplomacyWindowsTest : public ScreensGameTest {
  protected:
    void SetUp() override {
        ScreensGameTest::SetUp();
        saved_settings_ = GetGameSettings();
        GetGameSettings() = GameSettings{};
        ClearDiplomacy();
        ResetMessages();
        ClearMessageFormatters();
        RegisterMessageFormatters();
        const char* names[4] = {"Ada", "Bertil", "Casimir", "Dagny"};
        // Player 3 has nation type 7, so a mix-up of player number and nation type would show in
        // the texts.
        const int nations[4] = {0, 1, 2, 7};
        for (int p = 0; p < 4; ++p) {
            SetPlayerName(p, names[p]);
            SetPlayerNationType(p, nations[p]);
            GetPlayerTable().entries[p].controllerType =
                p == 0 ? kControllerHuman : kControllerComputer;
        }
        GetPlayerTable().count = 4;
        // Turn 2, because in turn 1 the turn-start reports open no windows and ShowNewspaper shows
        // no page.
        GetGameData()->SetTurn(2);
        GetGameData()->SetProcessedTurn(1);
        SetCurrentPlayer(0);
    }
    void TearDown() override {
        CloseAllWindows();
        ProcessWindows();
        ClearCommandQueue();
        ClearDiplomacy();
        ResetMessages();
        ClearMessageFormatters();
        GetGameSettings() = saved_settings_;
        ScreensGameTest::TearDown();
    }

    // Sets the level in both directions, since each side keeps its own relation. The earlier level
    // is set to match, so the diplomacy screen shows no second line unless a test then changes
    // previousLevel.
    static void Meet(int a, int b, int level) {
        GetRelation(a, b).level = static_cast<int8_t>(level);
        GetRelation(b, a).level = static_cast<int8_t>(level);
        GetRelation(a, b).previousLevel = static_cast<int8_t>(level);
        GetRelation(b, a).previousLevel = static_cast<int8_t>(level);
    }
    // The gold lives in a separate store thing, and the colony finds it through storeId. Without
    // that link Gold() would have no store to read.
    Colony* AddColony(uint8_t owner, int32_t gold, const char* name) {
        auto* colony = Make<Colony>(kKindColony, owner);
        if (colony == nullptr) return nullptr;
        std::snprintf(colony->name, sizeof colony->name, "%s", name);
        auto* store = Make<CommodityStore>(kKindStore, owner, colony->GetId());
        store->amounts[kGold] = gold;
        colony->storeId = store->GetId();
        return colony;
    }
    static int32_t Gold(Colony* colony) { return colony->GetStore()->amounts[kGold]; }

    // The windows on the screen as the game draws them, saved under the
    // shot directory as name.LBM.
    void Shot(const std::string& name) {
        // Without the variable the helper returns before it draws or writes, so ordinary runs
        // leave no files behind.
        const char* dir = std::getenv("VANTOR_SHOT_DIR");
        if (dir == nullptr || dir[0] == '\0') return;
        // Everything is marked for redrawing and one frame is run, so that the picture shows the
        // windows as they stand now.
        InvalidateAllWindows();
        Frame();
        SaveScreenshot();
        // The name is built after saving, from the counter's current value, with at least two
        // digits: counter 7 gives SCREEN07.LBM. The file is then copied under its new name and the
        // first one removed.
        char file[32];
        std::snprintf(file, sizeof file, "SCREEN%02d.LBM", static_cast<int>(ScreenshotCounter()));
        std::filesystem::create_directories(dir);
        std::error_code error;
        std::filesystem::copy_file(file, std::filesystem::path(dir) / (name + ".LBM"),
                                   std::filesystem::copy_options::overwrite_existing, error);
        EXPECT_FALSE(error) << error.message();
        std::filesystem::remove(file, error);
    }
    // The game's palette and a quiet background, for the shots.
    void GamePalette() {
        // The palette has to come first, since NearestColour below picks its two colours from what
        // is loaded.
        ASSERT_EQ(LoadImage(kBackgroundSurface, "STexture.LBM", 0), kImageLoaded);
        WriteDac(ShadowPalette(), 0, 256);
        // A dark green ground, as of the map far below.
        uint8_t* background = GetDrawBuffer(kBackgroundSurface)->pixels;
        const uint8_t ground = static_cast<uint8_t>(NearestColour(52, 74, 44));
        const uint8_t fleck = static_cast<uint8_t>(NearestColour(64, 88, 52));
        // Scatters one fleck in every 29 pixels along a row, as 7 and 29 share no factor: pixel 0
        // gives 0 and pixel 29 gives 203 = 7 * 29. The row number times 13 shifts the pattern from
        // line to line.
        for (int i = 0; i < kScreenWidth * kScreenHeight; ++i)
            background[i] = (i * 7 + i / kScreenWidth * 13) % 29 == 0 ? fleck : ground;
        CopyBuffer(kComposeSurface, kBackgroundSurface, nullptr);
        CopyBuffer(kScreenSurface, kBackgroundSurface, nullptr);
    }

    // Every label under an element, depth first.
    static void CollectLabels(Element* parent, std::vector<Label*>* labels) {
        for (Element* e = parent->FirstChild(); e != nullptr; e = e->NextSibling()) {
            if (auto* label = dynamic_cast<Label*>(e)) labels->push_back(label);
            CollectLabels(e, labels);
        }
    }
    // Copies the texts into strings, so a list taken from one window can still be compared after
    // that window has closed.
    static std::vector<std::string> Texts(Element* parent) {
        std::vector<Label*> labels;
        CollectLabels(parent, &labels);
        std::vector<std::string> texts;
        for (Label* label : labels)
            texts.emplace_back(label->Text());
        return texts;
    }
    template <class T>
    static T* Find(Window* window, int32_t id) {
        // Gives null for a missing window, an unknown id and an element of another type alike, so
        // a test can also use it to show that a control is absent.
        return window != nullptr ? dynamic_cast<T*>(window->FindById(id)) : nullptr;
    }

    GameSettings saved_settings_;
};

// In the order of the numbers given to UseLanguage; the names serve only in the picture files.
const char* const kLanguages[3] = {"english", "french", "german"};

// --- messages ---

TEST_F(DiplomacyWindowsTest, EveryMessageKindWordedInsideItsRowInEachLanguage) {
    GamePalette();
    Colony* colony = AddColony(1, 100, "Port Bertil");
    Meet(0, 1, 4);
    for (int language = 0; language < 3; ++language) {
        UseLanguage(language);
        MessageQueue* queue = GetMessageQueue(0);
        // Each language starts from an empty queue, so the row count below holds for every pass.
        MessageQueue::Clear(queue);
        for (int kind = kFirstDiplomacyMessage; kind <= kLastDiplomacyMessage; ++kind) {
            // Kind 3012 takes a colony's id as its second integer where the others take a small
            // number, so it gets a colony that exists.
            const int32_t ints[3] = {1, kind == 3012 ? colony->GetId() : 4, kind == 3012 ? 2 : 3};
            const char* strings[1] = {"Port Bertil"};
            MessageQueue::PostArgs(queue, kind, ints, 3, strings, 1);
        }
        const char* named[3] = {"Silver Peak", "Ada", "Mount Bertil"};
        for (int kind = 5102; kind <= 5105; ++kind)
            MessageQueue::PostArgs(queue, kind, nullptr, 0, named, 3);
        MessageQueue::Post(queue, 4321);  // no formatter: the generic row
        MessageQueue::Post(queue, 0);     // shown as nothing
        ASSERT_NE(OpenLocalMessageWindow(), nullptr);
        Element* list = GetMessageList();
        ASSERT_NE(list, nullptr);
        // 22 diplomacy kinds, the four kinds 5102 to 5105 and one generic row for 4321 make 27;
        // kind 0 adds none.
        EXPECT_EQ(list->ChildCount(), 22 + 4 + 1);
        for (Element* row = list->FirstChild(); row != nullptr; row = row->NextSibling()) {
            ASSERT_NE(dynamic_cast<Box*>(row), nullptr);
            std::vector<Label*> labels;
            CollectLabels(row, &labels);
            ASSERT_FALSE(labels.empty());
            for (Label* label : labels) {
                // A percent sign left in a row would be a placeholder that was never filled. The
                // extents are those of the text itself, so wording too long for its row fails in
                // the language concerned.
                EXPECT_EQ(std::strchr(label->Text(), '%'), nullptr) << label->Text();
                const Rect extent = label->TextExtent();
                EXPECT_LE(extent.x1, row->Width()) << label->Text();
                EXPECT_LE(extent.y1, row->Height()) << label->Text();
            }
        }
        // The rows' texts are whole sentences of the language.
        const std::vector<std::string> texts = Texts(list);
        EXPECT_NE(std::find(texts.begin(), texts.end(), GetString(StringKey("MS02"))), texts.end());
        Shot(std::string("messages_") + kLanguages[language]);
        CloseAllWindows();
        ProcessWindows();
    }
}

TEST_F(DiplomacyWindowsTest, MessagesWithoutTheirArgumentsStillRead) {
    // No integers and no texts: each reads 0 and "", and names nothing out
    // of range; odd values are held to range.
    MessageQueue* queue = GetMessageQueue(0);
    for (int kind = kFirstDiplomacyMessage; kind <= kLastDiplomacyMessage; ++kind) {
        MessageQueue::Post(queue, kind);
        // One value below zero, one just too large and one huge, so that an index taken from them
        // without a check would leave its table.
        const int32_t odd[3] = {-7, 99, 1 << 30};
        MessageQueue::PostArgs(queue, kind, odd, 3, nullptr, 0);
    }
    for (int kind = 5102; kind <= 5105; ++kind)
        MessageQueue::Post(queue, kind);
    MessageQueue::Post(queue, 5150);  // no words: no row, counted
    // Taken after the posting, so the rise must come from opening the window, where the wordless
    // 5150 is dropped.
    const uint32_t before = AnomalyCount;
    ASSERT_NE(OpenLocalMessageWindow(), nullptr);
    EXPECT_GT(AnomalyCount, before);
    Element* list = GetMessageList();
    ASSERT_NE(list, nullptr);
    // Each of the 22 kinds was posted twice, once bare and once with odd values, which gives 44
    // rows; with the four others it is 48.
    EXPECT_EQ(list->ChildCount(), 2 * 22 + 4);
    for (const std::string& text : Texts(list))
        EXPECT_EQ(text.find('%'), std::string::npos) << text;
}

TEST_F(DiplomacyWindowsTest, AListStopsShortOfSixteenBitRectangles) {
    // The list has no parent to delete it, so the test does that itself at the end.
    auto* list = new Element(nullptr, 0, 0, 200, 0);
    const uint32_t before = AnomalyCount;
    int rows = 0;
    while (AddMessageRow(list, nullptr, 200, 1000, GetMessageRowFlags()) != nullptr)
        ++rows;
    // The rows ask for a height of 1000, so 31 of them stay under 32000. The next call returns
    // null and counts an anomaly, which is also what ends the loop.
    EXPECT_EQ(rows, 31);
    EXPECT_LT(list->Height(), 32000);
    EXPECT_GT(AnomalyCount, before);
    DeleteElement(list);
}

TEST_F(DiplomacyWindowsTest, RowsGrowWithTheirTextAndKeepTheirWidth) {
    auto* list = new Element(nullptr, 0, 0, 260, 0);
    Element* short_row = AddMessageRow(list, "Short.", 260, 0, 0);
    Element* long_row = AddMessageRow(
        list,
        "A very long dispatch that runs on and on over many lines of the message window, so "
        "that the row grows to hold every word of it and nothing spills below its frame.",
        260, 0, 0);
    // No text and no size: the row must fall back to 50 by 30 and not shrink to nothing. Those 30
    // are the last term of the list's height below.
    Element* empty_row = AddMessageRow(list, nullptr, 0, 0, 0);
    ASSERT_NE(short_row, nullptr);
    ASSERT_NE(long_row, nullptr);
    ASSERT_NE(empty_row, nullptr);
    EXPECT_EQ(short_row->Width(), 260);
    EXPECT_GT(long_row->Height(), 2 * short_row->Height());
    EXPECT_EQ(empty_row->Width(), 50);
    EXPECT_EQ(empty_row->Height(), 30);
    // Rows are stacked without a gap: the second begins where the first ends, and the list's
    // height is the plain sum of the three.
    EXPECT_EQ(long_row->GetRect().y0, short_row->GetRect().y1);
    EXPECT_EQ(list->Height(), short_row->Height() + long_row->Height() + 30);
    DeleteElement(list);
}

TEST_F(DiplomacyWindowsTest, TheRegistryFindsRangesInOrder) {
    EXPECT_EQ(FindMessageFormatter(3021), FormatDiplomacyMessage);
    // 3021 and 3022 lie on either side of the end of the diplomacy range, so a bound that is off
    // by one shows here. Kinds that no range claims get the generic formatter.
    EXPECT_EQ(FindMessageFormatter(3022), FormatGenericMessage);
    EXPECT_EQ(FindMessageFormatter(5150), FormatDiscoveryMessage);
    RegisterMessageFormatters();  // once only
    // The lambda captures nothing, so it turns into a plain function pointer that can be
    // registered and compared.
    auto trade = [](int, Element*, int, const int32_t*, int, const char* const*, int) { return 0; };
    RegisterMessageFormatter(trade, 37000, 37100);
    EXPECT_EQ(FindMessageFormatter(37050), trade);
    EXPECT_EQ(FindMessageFormatter(37101), FormatGenericMessage);
}

TEST_F(DiplomacyWindowsTest, TheTurnStartReports) {
    // Posted before the turn 1 check, so the missing window there is due to the turn and not to an
    // empty queue.
    MessageQueue::PostInt2(GetMessageQueue(0), 3001, 1, 5);
    // Turn 1: only the advisor's greeting.
    GetGameData()->SetTurn(1);
    ShowTurnStartReports();
    EXPECT_EQ(WindowCount(), 0);
    int count = 0;
    const int* shown = GetShownAdvisorMessages(&count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(shown[0], kFirstTurnAdvisorMessage);
    // Turn 2: the messages, then the front page.
    GetGameData()->SetTurn(2);
    ShowTurnStartReports();
    ASSERT_NE(GetMessageWindow(), nullptr);
    EXPECT_NE(GetNewspaperPage(), nullptr);
    // A second message window is refused; a refresh replaces the window.
    const uint32_t before = AnomalyCount;
    EXPECT_EQ(OpenLocalMessageWindow(), nullptr);
    EXPECT_GT(AnomalyCount, before);
    // The pointer is kept only to be compared: after the refresh the message window must be
    // another object.
    Window* first = GetMessageWindow();
    RefreshMessageWindow();
    EXPECT_NE(GetMessageWindow(), nullptr);
    EXPECT_NE(GetMessageWindow(), first);
    // A click closes the page.
    Window* page = GetNewspaperPage();
    Click(page->GetRect().x0 + 400, page->GetRect().y0 + 100);
    EXPECT_EQ(GetNewspaperPage(), nullptr);
    // An empty queue opens no window; a computer-run slot gets no page.
    CloseAllWindows();
    ProcessWindows();
    MessageQueue::Clear(GetMessageQueue(0));
    // Only the name is changed here, and that is enough for the slot to count as run by the
    // computer. The queue was cleared just before, so neither window has a reason to open.
    SetPlayerName(0, "Sys.0");
    ShowTurnStartReports();
    EXPECT_EQ(GetMessageWindow(), nullptr);
    EXPECT_EQ(GetNewspaperPage(), nullptr);
}

// --- the newspaper ---

TEST_F(DiplomacyWindowsTest, TheFrontPageIsTheSameTwiceAndInEachLanguage) {
    GamePalette();
    AddColony(0, 100, "Aldhaven Landing");
    GetPlayerState(0)->colonyPoints = 300;
    GetPlayerState(1)->colonyPoints = 200;
    // A fixed seed, so that whatever the page picks by chance comes out the same at each showing.
    GetNewspaper().seed = 4711;
    MessageQueue::PostInt2(GetNewsQueue(), kNewsNationsApart, 0, 1);
    MessageQueue::PostInt3(GetNewsQueue(), kNewsNationsCloser, 1, 2, 5);
    const int32_t battle[6] = {0, 1, 4, 1, 1, 0};
    const char* colony[1] = {"Port Bertil"};
    MessageQueue::PostArgs(GetNewsQueue(), kNewsBattle, battle, 6, colony, 1);
    MessageQueue::PostInt(GetNewsQueue(), kNewsIndependence, 2);
    for (int language = 0; language < 3; ++language) {
        UseLanguage(language);
        ShowNewspaper();
        Window* page = GetNewspaperPage();
        ASSERT_NE(page, nullptr);
        // The texts outlive the page: it is closed with the space key and built afresh, and the
        // second build must give the same list in the same order.
        const std::vector<std::string> first = Texts(page);
        Shot(std::string("front_page_") + kLanguages[language]);
        Key(' ');
        ProcessWindows();
        EXPECT_EQ(GetNewspaperPage(), nullptr);
        ShowNewspaper();
        ASSERT_NE(GetNewspaperPage(), nullptr);
        EXPECT_EQ(Texts(GetNewspaperPage()), first);
        for (const std::string& text : first)
            EXPECT_EQ(text.find('%'), std::string::npos) << text;
        // Only one page at a time.
        Window* shown = GetNewspaperPage();
        // The front page is still up, so the request for the other page must leave it there; the
        // pointer staying the same shows that nothing was replaced.
        ShowNewspaperFactPage();
        EXPECT_EQ(GetNewspaperPage(), shown);
        CloseAllWindows();
        ProcessWindows();
    }
}

TEST_F(DiplomacyWindowsTest, TheTitlePageMovesNoGeneratorAndNothingInTurnOne) {
    GamePalette();
    GetGameData()->SetTurn(1);
    ShowNewspaper();
    EXPECT_EQ(GetNewspaperPage(), nullptr);
    for (int language = 0; language < 3; ++language) {
        UseLanguage(language);
        // Both generators are copied before the page is built and compared byte by byte
        // afterwards. A page that drew from either one would alter the rolls that come later in
        // the game.
        const RandomState game = *GetGameRandom();
        const RandomState side = *GetSideRandom();
        ShowNewspaperFactPage();
        ASSERT_NE(GetNewspaperPage(), nullptr);
        EXPECT_EQ(std::memcmp(&game, GetGameRandom(), sizeof game), 0);
        EXPECT_EQ(std::memcmp(&side, GetSideRandom(), sizeof side), 0);
        EXPECT_GT(Texts(GetNewspaperPage()).size(), 4u);
        Shot(std::string("title_page_") + kLanguages[language]);
        CloseAllWindows();
        ProcessWindows();
    }
}

// --- the diplomacy screen ---

TEST_F(DiplomacyWindowsTest, ADependentPlayerProposesToNobody) {
    GamePalette();
    AddColony(0, 500, "Aldhaven");
    Meet(0, 1, 4);
    Meet(0, 2, 6);
    // Level 6 against an earlier 5 makes the row of player 2 show its second line as well, so that
    // line takes part in the width check.
    GetRelation(0, 2).previousLevel = 5;
    for (int language = 0; language < 3; ++language) {
        UseLanguage(language);
        OpenDiplomacyScreen();
        Window* screen = GetDiplomacyScreen();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->Width(), kDiplomacyScreenWidth);
        for (int p : {1, 2}) {
            // The button is there but switched off, since player 0 still depends on its mother
            // country. Spying is not bound to independence, so that button works.
            Button* propose = Find<Button>(screen, kProposeButtonBase + p);
            ASSERT_NE(propose, nullptr);
            EXPECT_FALSE(propose->IsEnabled());
            Button* spy = Find<Button>(screen, kSpyButtonBase + p);
            ASSERT_NE(spy, nullptr);
            EXPECT_TRUE(spy->IsEnabled());
        }
        EXPECT_EQ(Find<Button>(screen, kProposeButtonBase + 3), nullptr);  // not met
        // Every label inside the window.
        std::vector<Label*> labels;
        CollectLabels(screen, &labels);
        for (Label* label : labels) {
            // The text is measured by its style and not by the label's rectangle, which is only as
            // wide as its column while the words may run past it.
            EXPECT_LE(label->GetRect().x0 + TextWidth(label->Text(), label->Style()),
                      screen->Width())
                << label->Text();
            EXPECT_LE(label->GetRect().y1, screen->Height()) << label->Text();
        }
        Shot(std::string("diplomacy_") + kLanguages[language]);
        // Opening it again while it is open is refused.
        const uint32_t before = AnomalyCount;
        OpenDiplomacyScreen();
        EXPECT_GT(AnomalyCount, before);
        CloseAllWindows();
        ProcessWindows();
    }
}

TEST_F(DiplomacyWindowsTest, IndependentPlayersProposeThroughTheEditor) {
    GamePalette();
    // Both sides are made independent, in contrast to the test above, where neither was and the
    // button stayed off.
    GetMotherRelation(0).colonialStatus = kStatusIndependent;
    GetMotherRelation(1).colonialStatus = kStatusIndependent;
    Meet(0, 1, 2);
    OpenDiplomacyScreen();
    Button* propose = Find<Button>(GetDiplomacyScreen(), kProposeButtonBase + 1);
    ASSERT_NE(propose, nullptr);
    ASSERT_TRUE(propose->IsEnabled());
    propose->Press();
    Window* editor = GetProposalEditor();
    ASSERT_NE(editor, nullptr);
    auto* levels = Find<ChoiceButton>(editor, kProposalLevelChoiceId);
    ASSERT_NE(levels, nullptr);
    std::vector<int> enabled;
    for (int i = 0; i < levels->ItemCount(); ++i) {
        if (levels->Item(i)->enabled) enabled.push_back(levels->Item(i)->key);
    }
    // From level 2 the editor offers one step up (3) and the levels below (1 and 0), but not the
    // present one. The step up is preselected.
    EXPECT_EQ(enabled, (std::vector<int>{3, 1, 0}));
    EXPECT_EQ(levels->SelectedKey(), 3) << levels->SelectedText();
    Shot("proposal_editor_english");
    // Lowering with the answer left at 0 is sent accepted.
    ASSERT_EQ(levels->SelectKeyQuiet(1), 1);
    if (auto* answers = Find<ChoiceButton>(editor, kProposalAnswerChoiceId))
        answers->SelectKeyQuiet(0);
    Find<Button>(editor, kProposalOkButtonId)->Press();
    ProcessWindows();
    // The arguments are the player whose queue is searched, the proposer and the receiver. The
    // answer test below looks for 0, 1, 0, because there player 1 made the proposal.
    const uint8_t* queued = FindQueuedProposal(0, 0, 1);
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(queued[kProposalBytes + kProposalLevel], 1);
    EXPECT_EQ(queued[kProposalBytes + kProposalAnswer], kAnswerAccepted);
    // Reopened, the editor edits the queued command; withdrawing deletes it.
    propose->Press();
    editor = GetProposalEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Find<ChoiceButton>(editor, kProposalLevelChoiceId)->SelectedKey(), 1);
    Find<Button>(editor, kProposalWithdrawButtonId)->Press();
    ProcessWindows();
    EXPECT_EQ(FindQueuedProposal(0, 0, 1), nullptr);
}

TEST_F(DiplomacyWindowsTest, AnAnswerToAReceivedProposal) {
    GetMotherRelation(0).colonialStatus = kStatusIndependent;
    Meet(0, 1, 4);
    // Player 1 proposes to player 0, one step up from level 4. The waiting phase is what lets
    // player 0 answer.
    RelationProposal* received = CreateProposal(1, 0);
    received->SetLevel(5);
    received->SetPhase(kPhaseWaiting);
    OpenDiplomacyScreen();
    Button* answer = Find<Button>(GetDiplomacyScreen(), kAnswerButtonBase + 1);
    ASSERT_NE(answer, nullptr);
    answer->Press();
    Window* editor = GetProposalEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Find<ChoiceButton>(editor, kProposalLevelChoiceId), nullptr);  // a label
    auto* answers = Find<ChoiceButton>(editor, kProposalAnswerChoiceId);
    ASSERT_NE(answers, nullptr);
    EXPECT_EQ(answers->ItemCount(), 3);
    answers->SelectKeyQuiet(3);
    Find<Button>(editor, kProposalOkButtonId)->Press();
    const uint8_t* queued = FindQueuedProposal(0, 1, 0);
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(queued[kProposalBytes + kProposalAnswer], 3);
    // The proposal stops waiting: the old button does nothing.
    CloseAllWindows();
    ProcessWindows();
    OpenDiplomacyScreen();
    answer = Find<Button>(GetDiplomacyScreen(), kAnswerButtonBase + 1);
    // Changed after the screen was built, so the button still looks usable. The check inside
    // AnswerProposalFromPressed has to stop the press.
    received->SetPhase(kPhaseClosing);
    ASSERT_NE(answer, nullptr);
    answer->Press();
    EXPECT_EQ(GetProposalEditor(), nullptr);
}

TEST_F(DiplomacyWindowsTest, TheMotherCountrysButtonsStayOffOnceAProposalIsQueued) {
    GetMotherRelation(0).level = 5;
    OpenDiplomacyScreen();
    Window* screen = GetDiplomacyScreen();
    // The first button asks for level 1 and the second for level 4. With the relation at 5, the
    // first is open to the player and the second is not.
    Button* defy = Find<Button>(screen, kMotherProposalButton);
    Button* peace = Find<Button>(screen, kMotherProposalButton + 1);
    ASSERT_NE(defy, nullptr);
    ASSERT_NE(peace, nullptr);
    EXPECT_TRUE(defy->IsEnabled());
    EXPECT_FALSE(peace->IsEnabled());
    defy->Press();
    EXPECT_TRUE(HasQueuedMotherProposal(0));
    EXPECT_FALSE(defy->IsEnabled());
    CloseAllWindows();
    ProcessWindows();
    // Earlier the buttons were switched off on the open screen. A new screen has to reach the same
    // state from the queue, through MotherProposalEnabled.
    OpenDiplomacyScreen();
    screen = GetDiplomacyScreen();
    EXPECT_FALSE(Find<Button>(screen, kMotherProposalButton)->IsEnabled());
    EXPECT_FALSE(Find<Button>(screen, kMotherProposalButton + 1)->IsEnabled());
}

TEST_F(DiplomacyWindowsTest, PayingADemandThenWithdrawingRestoresTheStock) {
    GamePalette();
    Colony* home = AddColony(0, 500, "Aldhaven");
    // Against a stock of 500 the first demand can be paid and the second cannot, which covers both
    // outcomes of a press.
    GetMotherRelation(0).AppendDemand(kGold, 120);
    GetMotherRelation(0).AppendDemand(kGold, 900);
    for (int language = 0; language < 3; ++language) {
        UseLanguage(language);
        OpenDiplomacyScreen();
        Find<Button>(GetDiplomacyScreen(), kDemandsButtonId)->Press();
        Window* demands = GetDemandsWindow();
        ASSERT_NE(demands, nullptr);
        Button* first = Find<Button>(demands, kDemandButtonBase);
        Button* second = Find<Button>(demands, kDemandButtonBase + 1);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        // Kept as a string, because the caption of this same button changes with each press and
        // must return to this text after withdrawing.
        const std::string unpaid = first->Text();
        first->Press();
        EXPECT_NE(FindQueuedDemandPayment(0, 0), nullptr);
        EXPECT_NE(std::string(first->Text()), unpaid);
        EXPECT_EQ(Gold(home), 380);  // the command's first run took it
        if (language == 0) Shot("demands_english");
        // The second press takes the payment back: the queued command goes, and the 120 return to
        // the 380 left.
        first->Press();
        EXPECT_EQ(FindQueuedDemandPayment(0, 0), nullptr);
        EXPECT_EQ(std::string(first->Text()), unpaid);
        EXPECT_EQ(Gold(home), 500);
        // Too dear: nothing is queued, the text stays.
        const std::string dear = second->Text();
        second->Press();
        EXPECT_EQ(FindQueuedDemandPayment(0, 1), nullptr);
        EXPECT_EQ(std::string(second->Text()), dear);
        // The flag: a command 26 when it changes.
        auto* flag = Find<CheckBox>(demands, kMotherFlagBoxId);
        ASSERT_NE(flag, nullptr);
        const int shown = GetMotherFlag(0);
        EXPECT_EQ(flag->IsChecked(), shown != 0);
        flag->Press();
        EXPECT_EQ(ShownMotherFlag(0), 1 - shown);
        EXPECT_EQ(QueuedCommands(kCommandMotherFlag, 0).size(), 1u);
        // Flipping the flag back does not queue another command: the count stays at 1, so the
        // command already there is changed.
        flag->Press();
        EXPECT_EQ(ShownMotherFlag(0), shown);
        EXPECT_EQ(QueuedCommands(kCommandMotherFlag, 0).size(), 1u);
        // Leaves the next language the same start: an empty queue, with the stock already back at
        // 500 and the flag as it was.
        ClearCommandQueue();
        CloseAllWindows();
        ProcessWindows();
    }
}

// --- espionage ---

TEST_F(DiplomacyWindowsTest, SpyCostsAreCarriedAndRefundedExactly) {
    GamePalette();
    Colony* home = AddColony(0, 5000, "Aldhaven");
    AddColony(1, 0, "Port Bertil");
    Meet(0, 1, 4);
    // Three missions active, so the next sabotage costs 400 and the one
    // after 800; a report with none costs 1.
    for (int i = 0; i < 2; ++i) {
        // These two missions under way set the prices: the cost doubles with each mission against
        // the target, so a report starts at 2^2 = 4 and a sabotage at 50 * 2^2 = 200.
        auto* mission = new SpyMission;
        mission->targetPlayer = 1;
        mission->kind = kSpySabotage;
        mission->state = kSpyUnderWay;
        mission->owner = 0;
        GetRelation(0, 1).AddSpyMission(mission);
    }
    OpenDiplomacyScreen();
    Find<Button>(GetDiplomacyScreen(), kSpyButtonBase + 1)->Press();
    ASSERT_NE(GetEspionageWindow(), nullptr);
    Shot("espionage_english");
    Find<Button>(GetEspionageWindow(), kNewMissionButtonId)->Press();
    Window* editor = GetMissionEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(EditedSpyCost(), 4);  // a report: 2^2
    auto* kinds = Find<ChoiceButton>(editor, kSpyKindChoiceId);
    ASSERT_NE(kinds, nullptr);
    kinds->SelectKey(kSpySabotage);
    EXPECT_EQ(EditedSpyCost(), 200);
    EXPECT_EQ(Find<ChoiceButton>(editor, kSpyTargetChoiceId)->ItemCount(), 19);
    Shot("mission_editor_english");
    Find<Button>(editor, kSpySendButtonId)->Press();
    ProcessWindows();
    ASSERT_EQ(CountQueuedSpyMissions(0, 1), 1);
    EXPECT_EQ(Gold(home), 4800);
    // Back in the espionage window: the queued order's button.
    ASSERT_NE(GetEspionageWindow(), nullptr);
    // Queued orders are numbered from 1, so the first order's button has the base id plus 1.
    Button* order = Find<Button>(GetEspionageWindow(), kQueuedMissionButtonBase + 1);
    ASSERT_NE(order, nullptr);
    // Two more sabotages: 400, then 800, then up to 1,600 with a fifth.
    for (int64_t expected : {400, 800}) {
        // The windows are looked up anew in each round, as the ones from the round before may have
        // been replaced when the order was sent.
        Find<Button>(GetEspionageWindow(), kNewMissionButtonId)->Press();
        Find<ChoiceButton>(GetMissionEditor(), kSpyKindChoiceId)->SelectKey(kSpySabotage);
        EXPECT_EQ(EditedSpyCost(), expected);
        Find<Button>(GetMissionEditor(), kSpySendButtonId)->Press();
        ProcessWindows();
    }
    // 5000 - 200 - 400 - 800 leaves 3600: each order was paid at the price that held when it was
    // sent.
    EXPECT_EQ(Gold(home), 5000 - 200 - 400 - 800);
    // Editing the first to a report gives the difference back; withdrawing
    // the last returns exactly what it cost.
    Find<Button>(GetEspionageWindow(), kQueuedMissionButtonBase + 1)->Press();
    Find<ChoiceButton>(GetMissionEditor(), kSpyKindChoiceId)->SelectKey(kSpyReport);
    // Still 4, although two more orders are queued by now: an edited order is priced by the
    // missions ahead of it, here the two under way.
    EXPECT_EQ(EditedSpyCost(), 4);
    Find<Button>(GetMissionEditor(), kSpySendButtonId)->Press();
    ProcessWindows();
    // The first order falls from 200 to 4 and gives back 196, for a stock of 3796. The later two
    // keep their prices of 400 and 800.
    EXPECT_EQ(Gold(home), 5000 - 4 - 400 - 800);
    Find<Button>(GetEspionageWindow(), kQueuedMissionButtonBase + 3)->Press();
    Find<Button>(GetMissionEditor(), kSpyWithdrawButtonId)->Press();
    ProcessWindows();
    EXPECT_EQ(CountQueuedSpyMissions(0, 1), 2);
    // Withdrawing the third order returns its 800, so 3796 becomes 4596, and two orders remain.
    EXPECT_EQ(Gold(home), 5000 - 4 - 400);
}

TEST_F(DiplomacyWindowsTest, TheCheapestAndTheDearestMission) {
    Colony* home = AddColony(0, 2000, "Aldhaven");
    AddColony(1, 0, "Port Bertil");
    Meet(0, 1, 4);
    OpenEspionageWindow(1);
    Find<Button>(GetEspionageWindow(), kNewMissionButtonId)->Press();
    // With no mission against the target the report costs 2^0 = 1, the lowest price.
    EXPECT_EQ(EditedSpyCost(), 1);
    Find<Button>(GetMissionEditor(), kSpySendButtonId)->Press();
    ProcessWindows();
    EXPECT_EQ(Gold(home), 1999);
    Find<Button>(GetEspionageWindow(), kQueuedMissionButtonBase + 1)->Press();
    Find<Button>(GetMissionEditor(), kSpyWithdrawButtonId)->Press();
    ProcessWindows();
    EXPECT_EQ(Gold(home), 2000);
    // Five sabotages under way: the sixth costs 1,600, carried whole.
    for (int i = 0; i < 5; ++i) {
        auto* mission = new SpyMission;
        mission->targetPlayer = 1;
        mission->kind = kSpySabotage;
        mission->state = kSpyUnderWay;
        GetRelation(0, 1).AddSpyMission(mission);
    }
    CloseAllWindows();
    ProcessWindows();
    OpenEspionageWindow(1);
    Find<Button>(GetEspionageWindow(), kNewMissionButtonId)->Press();
    Find<ChoiceButton>(GetMissionEditor(), kSpyKindChoiceId)->SelectKey(kSpySabotage);
    // Five missions give 50 * 2^5 = 1600. That is more than one byte can hold, so the test also
    // decodes the queued command to see that the cost arrives unshortened.
    EXPECT_EQ(EditedSpyCost(), 1600);
    Find<Button>(GetMissionEditor(), kSpySendButtonId)->Press();
    ProcessWindows();
    EXPECT_EQ(Gold(home), 400);
    const uint8_t* queued = FindQueuedSpyMission(0, 1, 1);
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(ReadSpyOrder(queued).kind, kSpySabotage);
    SpyMission copy;
    // The mission's block begins behind the command's header, hence the offset.
    copy.DecodeBlock(queued + kCommandPayloadOffset);
    EXPECT_EQ(copy.GetCost(), 1600);
    // Six against the target: no seventh.
    EXPECT_FALSE(Find<Button>(GetEspionageWindow(), kNewMissionButtonId)->IsEnabled());
    Find<Button>(GetEspionageWindow(), kQueuedMissionButtonBase + 1)->Press();
    Find<Button>(GetMissionEditor(), kSpyWithdrawButtonId)->Press();
    ProcessWindows();
    // The order had taken 1600 of the 2000; withdrawing it must bring back the full sum.
    EXPECT_EQ(Gold(home), 2000);
}

TEST_F(DiplomacyWindowsTest, AnOrderGoneFromUnderTheEditorIsNotWritten) {
    Colony* home = AddColony(0, 500, "Aldhaven");
    AddColony(1, 0, "Port Bertil");
    Meet(0, 1, 4);
    OpenEspionageWindow(1);
    Find<Button>(GetEspionageWindow(), kNewMissionButtonId)->Press();
    Find<Button>(GetMissionEditor(), kSpySendButtonId)->Press();
    ProcessWindows();
    ASSERT_EQ(CountQueuedSpyMissions(0, 1), 1);
    Find<Button>(GetEspionageWindow(), kQueuedMissionButtonBase + 1)->Press();
    ASSERT_NE(GetMissionEditor(), nullptr);
    // The order disappears (the turn's commands were purged) while the
    // editor is open: saving and withdrawing find nothing and change nothing.
    ClearCommandQueue();
    // Read after the purge, so the test asks only that the two presses leave the stock alone,
    // whatever the purge did to it.
    const int32_t gold = Gold(home);
    Find<Button>(GetMissionEditor(), kSpySendButtonId)->Press();
    EXPECT_EQ(CountQueuedSpyMissions(0, 1), 0);
    EXPECT_EQ(Gold(home), gold);
    // The editor is still there after the send that found no order, because no windows were
    // processed in between, so withdrawing can be tried on the same one.
    Find<Button>(GetMissionEditor(), kSpyWithdrawButtonId)->Press();
    ProcessWindows();
    EXPECT_EQ(Gold(home), gold);
    // The espionage window never shows the local player itself.
    OpenEspionageWindow(0);
    const std::vector<std::string> texts = Texts(GetEspionageWindow());
    // Asked for player 0, the window has to show another player; the heading is expected to name
    // the nation of player 1, the one that was met.
    const std::string whom =
        FormatGameText(KeyText(StringKey("SPDg")).c_str(), GetPlayerNationAdjective(1).c_str());
    EXPECT_NE(std::find(texts.begin(), texts.end(), whom), texts.end());
}

TEST_F(DiplomacyWindowsTest, ATargetWithoutColoniesGetsANotice) {
    AddColony(0, 100, "Aldhaven");
    Meet(0, 2, 4);
    OpenEspionageWindow(2);
    // Player 2 has been met but owns no colony to send a spy to, so the button brings up a modal
    // notice in place of the editor.
    Find<Button>(GetEspionageWindow(), kNewMissionButtonId)->Press();
    EXPECT_EQ(GetMissionEditor(), nullptr);
    EXPECT_TRUE(IsModalWindowOpen());
}

// --- the briefing ---

TEST_F(DiplomacyWindowsTest, TheBriefingOfALandingAtTwoHundredFiftySix) {
    GamePalette();
    // At 128 units to a tile the 64 added is half a tile, so the start is the middle of tile (200,
    // 56): 25664 and 7232 in fine units.
    SetPlayerStartPosition(0, 200 * 128 + 64, 56 * 128 + 64);
    for (int language = 0; language < 3; ++language) {
        UseLanguage(language);
        Window* window = ShowOpeningBriefing();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->IsModal());
        const std::vector<std::string> texts = Texts(window);
        // The number is looked for as digits inside any label, so the check holds in each language
        // whatever words stand around it.
        bool bearing = false;
        for (const std::string& text : texts)
            bearing = bearing || text.find("70") != std::string::npos;
        EXPECT_TRUE(bearing);
        EXPECT_NE(std::find(texts.begin(), texts.end(), GetString(StringKey("NWIc"))), texts.end());
        Shot(std::string("briefing_") + kLanguages[language]);
        CloseAllWindows();
        ProcessWindows();
    }
}

}  // namespace
}  // namespace vantor
