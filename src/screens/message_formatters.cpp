#include "screens/message_formatters.hpp"

#include <string>
#include <vector>

#include "base/format.hpp"
#include "rules/messages.hpp"
#include "ui/element.hpp"
#include "ui/label.hpp"

namespace vantor {
namespace {

struct FormatterRange {
    MessageFormatter formatter;
    int lowest;
    int highest;
};

std::vector<FormatterRange>& Registry() {
    static std::vector<FormatterRange> ranges;
    return ranges;
}

// The text style and colour of message rows.
constexpr int kRowStyle = 11;
constexpr int kRowColour = 239;

}  // namespace

void RegisterMessageFormatter(MessageFormatter formatter, int lowest, int highest) {
    if (formatter == nullptr || lowest > highest) return;
    Registry().push_back({formatter, lowest, highest});
}

MessageFormatter FindMessageFormatter(int kind) {
    for (const FormatterRange& range : Registry()) {
        if (range.lowest <= kind && kind <= range.highest) return range.formatter;
    }
    return FormatGenericMessage;
}

// Placeholder until the message windows are built: the kind's number.
int FormatGenericMessage(int kind, Element* list, int width, const int32_t*, int,
                         const char* const*, int) {
    char text[32];
    FormatText(text, sizeof text, "%d", kind);
    AddMessageRow(list, text, width, 0, GetMessageRowFlags());
    return 0;
}

void RenderMessage(const MessageItem& item, Element* list, int width) {
    if (item.kind == 0) return;
    std::vector<const char*> strings;
    for (const std::string& text : item.strings)
        strings.push_back(text.c_str());
    FindMessageFormatter(item.kind)(item.kind, list, width, item.ints.data(),
                                    static_cast<int>(item.ints.size()), strings.data(),
                                    static_cast<int>(strings.size()));
}

// Placeholder until the message windows are built: a plain label stacked
// under the list's last row.
Element* AddMessageRow(Element* list, const char* text, int width, int, int) {
    Label* row = NewLabel(nullptr, text != nullptr ? text : "", kRowStyle, kRowColour, 0, 0, width);
    if (row != nullptr && list != nullptr) list->StackChild(row);
    return row;
}

int GetMessageRowFlags() {
    return 0;
}

void ClearMessageFormatters() {
    Registry().clear();
}

}  // namespace vantor
