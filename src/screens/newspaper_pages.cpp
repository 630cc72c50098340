/*
 * Lays the newspaper's texts out as labels, lines and icons in a single window. An opener makes
 * the window with its header band, adds the columns and then hands it to a builder from the rules,
 * which sees it as a NewspaperPage. Each column keeps a running y that AddArticle moves down, so
 * the order of the calls is the order on the page. The openers and the window share g_page: the
 * constructor sets it, Retire clears it, and while it is set neither opener makes a page.
 */
#include "screens/newspaper_pages.hpp"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "base/font.hpp"
#include "base/guard.hpp"
#include "base/sprite_bank.hpp"
#include "base/sprite_groups.hpp"
#include "base/string_table.hpp"
#include "rules/newspaper.hpp"
#include "screens/score_windows.hpp"
#include "ui/label.hpp"
#include "ui/shapes.hpp"
#include "ui/window.hpp"

namespace vantor {
namespace {

constexpr int kPageColour = 239;
constexpr int kTitleFont = 174;
constexpr int kPopulationFont = 131;
constexpr int kYearFont = 147;
constexpr int kBodyFont = 3;
constexpr int kBoldFlag = 128;
// The header band counts as one of these, which leaves 14 for the page's own columns.
constexpr int kMostColumns = 15;
constexpr int kColumnMargin = 5;
// With a bottom at 300, a column takes no more articles once its y has reached 260.
constexpr int kFullReach = 40;
constexpr int kBodyBottomMargin = 10;

Window* g_page = nullptr;

struct NewspaperColumn {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int y = 0;  // where the next article goes
};

// Sizes up to 12 give font 11, 13 to 20 give 12 and larger ones 14. Bold adds its flag, so size 18
// in bold is 12 + 128 = 140.
int HeadlineFont(int size, bool bold) {
    const int font = size <= 12 ? 11 : size <= 20 ? 12 : 14;
    return bold ? font + kBoldFlag : font;
}

// One page: a window of columns under a header band.
class NewspaperWindow : public Window, public NewspaperPage {
  public:
    NewspaperWindow(const char* title, int width, int height, int header)
        : Window(kNewspaperX, kNewspaperY, width, height, kPageColour, false, NoPopupCallback),
          header_(header) {
        NewLabel(this, title, kTitleFont, kColourText, 0, 5, width);
        // The header band is column 0. Its y is already at its bottom, so it counts as full from
        // the start, and the columns of a page begin at index 1.
        columns_.push_back({0, 0, width, header, header});
        AddHeader(width, header);
        g_page = this;
    }

    // Returns the new column's index, or -1 when the page has no room for it. A place's y counts
    // from below the header, and a height of 0 means down to the page's bottom: under a header of
    // 60, y 10 and height 100 give 70 to 170.
    int AddColumn(const NewspaperColumnPlace& place) {
        if (static_cast<int>(columns_.size()) >= kMostColumns) {
            CountAnomaly();
            return -1;
        }
        const int top = place.y + header_;
        const int bottom = place.height == 0 ? Height() : top + place.height;
        columns_.push_back({place.x, top, place.x + place.width, bottom, top});
        NewLine(this, place.x, top, place.x, bottom, kColourText);
        NewLine(this, place.x + 3, top, place.x + place.width - 3, top, kColourText);
        return static_cast<int>(columns_.size()) - 1;
    }

    // The pointer leads into the vector, so it must not be kept across an AddColumn, which can
    // move the columns.
    NewspaperColumn* GetColumn(int index) {
        if (index < 0 || index >= static_cast<int>(columns_.size())) return nullptr;
        return &columns_[static_cast<size_t>(index)];
    }

    // --- NewspaperPage ---
    bool IsColumnFull(int index) override {
        const NewspaperColumn* column = GetColumn(index);
        // An unknown index counts as full, so a caller that asks first does not try to fill it.
        return column == nullptr || column->y >= column->bottom - kFullReach;
    }

    void AddArticle(int index, const std::string& headline, const std::string& body, int size,
                    bool bold) override {
        NewspaperColumn* column = GetColumn(index);
        if (column == nullptr) return;
        const int x = column->left + kColumnMargin;
        const int width = column->right - column->left - 2 * kColumnMargin;
        int y = column->y + kColumnMargin;
        if (!headline.empty()) {
            Label* label = NewLabel(this, headline.c_str(), HeadlineFont(size, bold), kColourText,
                                    x, y, width);
            if (label != nullptr) {
                const Rect extent = label->TextExtent();
                label->SetRect(extent);
                // The next text starts below the whole headline, however many lines it took, and
                // at least one line of its font further down.
                y = std::max<int>(y + GetFontHeight(HeadlineFont(size, bold)), extent.y1);
            }
        }
        if (!body.empty()) y = AddBody(*column, body, x, headline.empty() ? y : y + 2, width);
        y += kColumnMargin;
        // An article that ends at or below the bottom gets no closing line, and y stops at the
        // bottom: with a bottom of 300, an end at 303 is stored as 300.
        if (y < column->bottom)
            NewLine(this, column->left + 3, y, column->right - 3, y, kColourText);
        column->y = std::min(y, column->bottom);
    }

    void PlaceColumnIcon(int index, int group, int sprite) override {
        const NewspaperColumn* column = GetColumn(index);
        // A data set without the picture shows the column empty.
        const SpriteId id = MakeSpriteId(group, sprite);
        if (column == nullptr || SpriteBankOffset(id) == 0) return;
        NewIcon(this, (column->left + column->right) / 2, (column->top + column->bottom) / 2, id);
    }

    void AddScoreRanking(int index) override {
        NewspaperColumn* column = GetColumn(index);
        if (column == nullptr) return;
        // The column's y stays as it was, so an article added to this column afterwards would
        // start at the same height as the ranking.
        DrawScoreRanking(this, column->left + kColumnMargin, column->y + kColumnMargin, false);
    }

    // Any click's release or key closes the page.
    Element* HandleMouse(int flags, Point point, Point) override {
        if (!PointInRect(point, rect_)) return nullptr;
        // Other mouse events inside the page are taken without effect; the left button's release
        // is what closes it.
        if (MouseKind(flags) == kMouseEventLeftRelease) RequestClose();
        return this;
    }
    int HandleKey(int, int) override {
        RequestClose();
        return 1;
    }

  protected:
    void Retire() override {
        // The check keeps the pointer to another page intact if this one is no longer the page
        // shown.
        if (g_page == this) g_page = nullptr;
        Window::Retire();
    }

  private:
    void AddHeader(int width, int header) {
        // The population text ends at width - 143, six pixels before the year, whose 130 pixels
        // end 7 from the right edge.
        NewLabel(this, NewspaperPopulationText().c_str(), kPopulationFont, kColourText, 7,
                 header - 15, width - 150);
        NewLabel(this, NewspaperYearText().c_str(), kYearFont, kColourText, width - 137,
                 header - 15, 130);
        NewLine(this, 5, header - 3, width - 5, header - 3, kColourText);
        NewLine(this, 5, header, width - 5, header, kColourText);
    }

    // The body in as many whole lines as fit above the column's bottom; the
    // y below it.
    int AddBody(const NewspaperColumn& column, const std::string& body, int x, int y, int width) {
        const int line = std::max(1, GetFontHeight(kBodyFont));
        // The division drops a partial line: bottom 200, y 100 and a line of 12 leave 90 pixels,
        // so 7 lines or 84. A y already too low gives a negative number, which becomes 0, and the
        // body is left out.
        const int room = std::max(0, (column.bottom - kBodyBottomMargin - y) / line * line);
        if (room == 0) return y;
        TextBlock* block =
            NewTextBlock(this, body.c_str(), kBodyFont, kColourText, x, y, width, room);
        if (block == nullptr) return y;
        const Rect extent = block->TextExtent();
        // The block was made with all the room there is; it is cut to the height its text takes so
        // that the next article follows closely.
        const int height = std::min(room, RectHeight(extent));
        block->SetRect(MakeRect(x, y, int64_t{x} + width, int64_t{y} + height));
        return y + height;
    }

    int header_ = 0;
    std::vector<NewspaperColumn> columns_;
};

// N comes from the array itself, so a page's column list can change length without a count to keep
// in step. Null when the window could not be allocated.
template <size_t N>
NewspaperWindow* OpenPage(uint32_t title, int width, int height,
                          const NewspaperColumnPlace (&columns)[N]) {
    auto* page =
        new (std::nothrow) NewspaperWindow(GetString(title), width, height, kNewspaperHeaderHeight);
    if (page == nullptr) {
        CountAnomaly();
        return nullptr;
    }
    for (const NewspaperColumnPlace& place : columns)
        page->AddColumn(place);
    return page;
}

}  // namespace

void ShowNewspaper() {
    if (!FrontPageDue() || g_page != nullptr) return;
    NewspaperWindow* page =
        OpenPage(StringKey("NWC0"), kFrontPageWidth, kFrontPageHeight, kFrontPageColumns);
    if (page == nullptr) return;
    page->SetHelpId(kFrontPageHelpId);
    // The builder runs last because the articles need the columns to exist.
    BuildFrontPage(*page);
}

void ShowNewspaperFactPage() {
    if (g_page != nullptr) return;
    NewspaperWindow* page =
        OpenPage(StringKey("NWC9"), kTitlePageWidth, kTitlePageHeight, kTitlePageColumns);
    if (page != nullptr) BuildTitlePage(*page);
}

Window* GetNewspaperPage() {
    return g_page;
}

}  // namespace vantor
