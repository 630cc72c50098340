/*
 * Builds the scrolling window of a player's messages and decides when a turn's start shows it.
 * ShowTurnStartReports goes through RefreshMessageWindow, which closes the old window, to
 * ShowLocalMessages, which opens a new one if there is something to list. The window's constructor
 * then renders the whole queue into its list. The file's functions share g_message_window, the
 * slot handed to SingletonWindow, which must be null before another window can open.
 */
#include "screens/message_windows.hpp"

#include <cstring>
#include <new>

#include "base/font.hpp"
#include "base/guard.hpp"
#include "base/string_table.hpp"
#include "objects/current_player.hpp"
#include "objects/game_data.hpp"
#include "rules/advisor_flags.hpp"
#include "rules/messages.hpp"
#include "rules/players.hpp"
#include "screens/message_formatters.hpp"
#include "screens/newspaper_pages.hpp"
#include "ui/label.hpp"
#include "ui/scroll_pane.hpp"
#include "ui/window.hpp"
#include "ui/window_manager.hpp"

namespace vantor {
namespace {

constexpr int kTitleFont = 46;
constexpr int kPaneLineHeight = 15;
constexpr int kPaneInset = 5;

Window* g_message_window = nullptr;

// The rows' holder: a plain element that grows with every row.
class MessageList : public Element {
  public:
    // The height starts at 0 because AddMessageRow adds each row's height to the list's current
    // one when it checks the limit.
    explicit MessageList(int width) { rect_ = MakeRect(0, 0, width, 0); }
};

// A singleton window with its pane and its list.
class MessageWindow : public SingletonWindow {
  public:
    // The pane and the list must exist before the messages are rendered. If either fails, the
    // constructor returns early and the window stays without rows, with List() giving null.
    MessageWindow(const MessageItem* first, int x, int y, int width, int height, int colour)
        : SingletonWindow(x, y, width, height, colour, &g_message_window, nullptr) {
        SetId(kMessageWindowId);
        SetHelpId(kMessageWindowHelpId);
        AddCloseButton();
        NewLabelFromId(this, StringKey("MC46"), kTitleFont, kColourText, 0, 3, width);
        const int h = GetFontHeight(kTitleFont);
        // The pane starts 10 pixels below the title font's height and ends 5 above the window's
        // bottom: with a font height of 20 and a window of 290 it is 255 high.
        pane_ = NewScrollPane(this, kPaneInset, h + 10, width - 2 * kPaneInset,
                              height - (h + 10) - kPaneInset);
        if (pane_.get() == nullptr) return;
        pane_->SetLineHeight(kPaneLineHeight);
        pane_->SetHelpId(kMessageListHelpId);
        auto* list = new (std::nothrow) MessageList(pane_->Width());
        if (list == nullptr || !pane_->AddChild(list)) {
            CountAnomaly();
            return;
        }
        list_ = list;
        for (const MessageItem* item = first; item != nullptr; item = item->Next())
            RenderMessage(*item, list, pane_->Width());
        // The bar's range follows the rows.
        list->SetRect(list->GetRect());
    }
    Element* List() const { return list_.get(); }

  private:
    ElementRef<ScrollPane> pane_;
    ElementRef<Element> list_;
};

// Compares the first four characters, case included: "Sys.2" matches, "sys.2" does not, and
// neither does a null name.
bool IsComputerRunName(const char* name) {
    return name != nullptr && std::strncmp(name, "Sys.", 4) == 0;
}

// Without a game the turn is 0, which the callers treat like the first turn.
int CurrentTurn() {
    GameData* game = GetGameData();
    return game != nullptr ? game->GetTurn() : 0;
}

}  // namespace

Window* OpenMessageWindow(const MessageQueue* queue) {
    if (g_message_window != nullptr) {
        CountAnomaly();
        return nullptr;
    }
    // Has to come before the window is made, since the constructor already looks up the
    // formatters.
    RegisterMessageFormatters();
    auto* window = new (std::nothrow)
        MessageWindow(queue != nullptr ? queue->head : nullptr, kMessageWindowX, kMessageWindowY,
                      kMessageWindowWidth, kMessageWindowHeight, kColourDisabled);
    if (window == nullptr) CountAnomaly();
    return window;
}

Window* OpenLocalMessageWindow() {
    return OpenMessageWindow(GetMessageQueue(GetCurrentPlayer()));
}

void ShowLocalMessages() {
    if (CurrentTurn() <= 1) return;
    const int local = GetCurrentPlayer();
    if (local < 0 || local > 6) return;
    // An empty queue opens nothing here, whereas OpenLocalMessageWindow would show an empty list.
    if (MessageQueue::Count(GetMessageQueue(local)) == 0) return;
    OpenLocalMessageWindow();
}

void RefreshMessageWindow() {
    // The old window has to go first, because OpenMessageWindow refuses while the slot is filled.
    if (auto* open = dynamic_cast<SingletonWindow*>(g_message_window)) open->Close();
    if (Window* other = FindWindow(kMessageWindowId); other != nullptr && other->IsAlive())
        other->RequestClose();
    ShowLocalMessages();
}

void ShowTurnStartReports() {
    if (CurrentTurn() < 2) {
        ShowAdvisorMessage(kFirstTurnAdvisorMessage);
        return;
    }
    RefreshMessageWindow();
    if (!IsComputerRunName(GetPlayerName(GetCurrentPlayer()))) ShowNewspaper();
}

Window* GetMessageWindow() {
    return g_message_window;
}

// The list can be null even with a window open, when its constructor stopped early.
Element* GetMessageList() {
    auto* window = dynamic_cast<MessageWindow*>(g_message_window);
    return window != nullptr ? window->List() : nullptr;
}

}  // namespace vantor
