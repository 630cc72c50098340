/*
 * Turns a queued message into rows of a list element. RenderMessage unpacks the item into plain
 * arrays and calls the formatter that FindMessageFormatter picks from a shared registry. The
 * diplomacy and discovery formatters pack the arrays into an item again, fetch the words from the
 * rules code and pass them to AddMessageRow, which builds a box and stacks it in the list. The
 * registry starts empty, so RegisterMessageFormatters has to run before rendering, or those kinds
 * get the generic text.
 */
#include "screens/message_formatters.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "base/guard.hpp"
#include "rules/message_texts.hpp"
#include "rules/messages.hpp"
#include "ui/element.hpp"
#include "ui/label.hpp"
#include "ui/shapes.hpp"

namespace vantor {
namespace {

struct FormatterRange {
    MessageFormatter formatter;
    int lowest;
    int highest;
};

// A local static is built on the first call, so a registration made during another file's static
// initialisation still finds a live vector.
std::vector<FormatterRange>& Registry() {
    static std::vector<FormatterRange> ranges;
    return ranges;
}

// The rows: text in font 3 inside a raised box of the window's colour.
constexpr int kRowFont = 3;
constexpr int kRowBoxColour = 215;
constexpr int kRowBoxStyle = 129;
constexpr int kRowInset = 2;
constexpr int kDefaultRowWidth = 50;
constexpr int kEmptyRowHeight = 30;
// A list's rectangle is 16-bit: it stops growing short of this.
constexpr int kMostListHeight = 32000;
// The diplomacy rows leave room on the right.
constexpr int kDiplomacyRowMargin = 30;
// The discovery rows: a title and a body, centred.
constexpr int kDiscoveryTitleFont = 139;
constexpr int kDiscoveryBodyFont = 11;
constexpr int kDiscoveryTitleWidth = 120;
constexpr int kDiscoveryBodyWidth = 200;

// The message data read back from a formatter's arguments.
MessageItem ItemOf(int kind, const int32_t* ints, int int_count, const char* const* strings,
                   int string_count) {
    // A null array counts as empty whatever its count says. A null string becomes an empty one
    // instead of being skipped, so the later strings keep their positions.
    MessageItem item;
    item.kind = kind;
    for (int i = 0; ints != nullptr && i < int_count; ++i)
        item.ints.push_back(ints[i]);
    for (int i = 0; strings != nullptr && i < string_count; ++i)
        item.strings.emplace_back(strings[i] != nullptr ? strings[i] : "");
    return item;
}

// All three values must match. A different formatter registered over the same kinds does not
// count, so the front's range is still appended, behind it.
bool HasOwnRange(MessageFormatter formatter, int lowest, int highest) {
    for (const FormatterRange& range : Registry()) {
        if (range.formatter == formatter && range.lowest == lowest && range.highest == highest)
            return true;
    }
    return false;
}

}  // namespace

// A null formatter or a reversed range is dropped silently. Overlapping ranges are accepted, and
// the one registered first wins.
void RegisterMessageFormatter(MessageFormatter formatter, int lowest, int highest) {
    if (formatter == nullptr || lowest > highest) return;
    Registry().push_back({formatter, lowest, highest});
}

// Runs at each opening of the message window; without the checks the registry would grow by two
// entries every time.
void RegisterMessageFormatters() {
    if (!HasOwnRange(FormatDiplomacyMessage, kFirstDiplomacyMessage, kLastDiplomacyMessage))
        RegisterMessageFormatter(FormatDiplomacyMessage, kFirstDiplomacyMessage,
                                 kLastDiplomacyMessage);
    if (!HasOwnRange(FormatDiscoveryMessage, kFirstDiscoveryMessage, kLastDiscoveryMessage))
        RegisterMessageFormatter(FormatDiscoveryMessage, kFirstDiscoveryMessage,
                                 kLastDiscoveryMessage);
}

// Both ends belong to a range: with only the front's ranges, 3021 goes to the diplomacy formatter
// and 3022 to the generic one. The result is never null, so RenderMessage calls it unchecked.
MessageFormatter FindMessageFormatter(int kind) {
    for (const FormatterRange& range : Registry()) {
        if (range.lowest <= kind && kind <= range.highest) return range.formatter;
    }
    return FormatGenericMessage;
}

int FormatGenericMessage(int, Element* list, int width, const int32_t*, int, const char* const*,
                         int) {
    AddMessageRow(list, FormatGenericMessageText().c_str(), width, 0, GetMessageRowFlags());
    return 0;
}

int FormatDiplomacyMessage(int kind, Element* list, int width, const int32_t* ints, int int_count,
                           const char* const* strings, int string_count) {
    const MessageItem item = ItemOf(kind, ints, int_count, strings, string_count);
    const std::string text = FormatDiplomacyMessageText(item);
    // In a list 290 pixels wide the row is 260 wide. At 30 or less the difference is no longer
    // positive and AddMessageRow falls back to its default width.
    AddMessageRow(list, text.c_str(), width - kDiplomacyRowMargin, 0, GetMessageRowFlags());
    return 0;
}

int FormatDiscoveryMessage(int kind, Element* list, int width, const int32_t* ints, int int_count,
                           const char* const* strings, int string_count) {
    const MessageItem item = ItemOf(kind, ints, int_count, strings, string_count);
    DiscoveryMessageText text;
    if (!FormatDiscoveryMessageText(item, &text)) return 0;
    // The two blanks only fill the row's own label; a positive text.height sets the row's height,
    // and the title and body are added as further labels.
    Element* row = AddMessageRow(list, "  ", width, text.height, GetMessageRowFlags());
    // A full list gives no row. Going on would create labels with a null parent, which nothing
    // would own.
    if (row == nullptr) return 0;
    // Half the row minus half the label centres it: at width 290 the title starts at 145 - 60 = 85
    // and the body at 145 - 100 = 45.
    NewLabel(row, text.title.c_str(), kDiscoveryTitleFont, kColourText,
             width / 2 - kDiscoveryTitleWidth / 2, 5, kDiscoveryTitleWidth);
    Label* body = NewLabel(row, text.body.c_str(), kDiscoveryBodyFont, kColourText,
                           width / 2 - kDiscoveryBodyWidth / 2, 25, kDiscoveryBodyWidth);
    if (body != nullptr) {
        // The body wraps inside the row; below its bottom it is clipped.
        Rect extent = body->TextExtent();
        // With a height of 80 the body ends at 78 at the latest. If that leaves it no height, its
        // rectangle stays as NewLabel made it.
        extent.y1 = std::min<int16_t>(extent.y1, static_cast<int16_t>(text.height - kRowInset));
        if (extent.y1 > extent.y0) body->SetRect(extent);
    }
    return 0;
}

// The char pointers borrow from the item's strings, so they hold only during the call; a formatter
// must copy what it keeps.
void RenderMessage(const MessageItem& item, Element* list, int width) {
    if (item.kind == 0) return;
    std::vector<const char*> strings;
    for (const std::string& text : item.strings)
        strings.push_back(text.c_str());
    FindMessageFormatter(item.kind)(item.kind, list, width, item.ints.data(),
                                    static_cast<int>(item.ints.size()), strings.data(),
                                    static_cast<int>(strings.size()));
}

// The label comes first, without a parent, because its wrapped text decides the box's size. Until
// the box adopts it, every early return has to delete it.
Element* AddMessageRow(Element* list, const char* text, int width, int height, int) {
    if (width <= 0) width = kDefaultRowWidth;
    Label* label = nullptr;
    if (text != nullptr) {
        label = NewLabel(nullptr, text, kRowFont, kColourText, kRowInset, kRowInset,
                         width - 2 * kRowInset);
        if (label != nullptr) label->SetRect(label->TextExtent());
    } else if (height <= 0) {
        height = kEmptyRowHeight;
    }
    Rect rect{};
    if (height > 0 || label == nullptr) {
        rect = MakeRect(0, 0, width, height > 0 ? height : kEmptyRowHeight);
    } else {
        // The box is the label's extent grown by 2 on each side and moved to the origin: a label
        // of 60 by 16 gives 64 by 20.
        rect = InsetRect(label->GetRect(), -kRowInset);
        rect = MakeRect(0, 0, RectWidth(rect), RectHeight(rect));
    }
    // Short text still gets a box of the full width; the 64-bit sum cannot overflow before it is
    // clamped.
    if (RectWidth(rect) < width) rect.x1 = Clamp16(int64_t{rect.x0} + width);
    // A list near the 16-bit limit takes no more rows.
    if (list != nullptr && int64_t{list->Height()} + RectHeight(rect) >= kMostListHeight) {
        DeleteElement(label);
        CountAnomaly();
        return nullptr;
    }
    Box* box = NewBox(nullptr, rect, kRowBoxColour, kRowBoxStyle);
    if (box == nullptr) {
        DeleteElement(label);
        return nullptr;
    }
    if (label != nullptr) box->AddChild(label);
    // Without a list the finished box is returned unattached, and the caller has to place or
    // delete it.
    if (list != nullptr) list->StackChild(box);
    return box;
}

int GetMessageRowFlags() {
    return 0;
}

int DefaultScrollStyle() {
    return 3;
}

// Ranges registered by other areas go too, and RegisterMessageFormatters brings back only the
// front's two.
void ClearMessageFormatters() {
    Registry().clear();
}

}  // namespace vantor
