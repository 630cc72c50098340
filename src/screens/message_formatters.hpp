// The message formatters: each range of message kinds has a routine that
// turns a message's integers and texts into rows of a message list. The
// registry is the front's, filled at start-up; the model's messages are
// data (rules/messages.hpp).
#pragma once

#include <cstdint>

namespace vantor {

class Element;
struct MessageItem;

// Adds the message's rows to list (width in pixels); the result is ignored.
using MessageFormatter = int (*)(int kind, Element* list, int width, const int32_t* ints,
                                 int int_count, const char* const* strings, int string_count);

// Appends a range of kinds (searched in registration order).
void RegisterMessageFormatter(MessageFormatter formatter, int lowest, int highest);
// The formatter of the first range that holds kind, else FormatGenericMessage.
MessageFormatter FindMessageFormatter(int kind);
// Registers the front's own ranges once (again after ClearMessageFormatters):
// the diplomacy messages 3000-3021 and the discovery messages 5101-5200.
// Other areas register theirs with RegisterMessageFormatter at start-up.
void RegisterMessageFormatters();
// One row of the generic text for a kind no range holds.
int FormatGenericMessage(int kind, Element* list, int width, const int32_t* ints, int int_count,
                         const char* const* strings, int string_count);
// The diplomacy messages: one row of the message's text.
int FormatDiplomacyMessage(int kind, Element* list, int width, const int32_t* ints, int int_count,
                           const char* const* strings, int string_count);
// The discovery messages: a row of a fixed height with a title and a body;
// none for a kind without words (counted).
int FormatDiscoveryMessage(int kind, Element* list, int width, const int32_t* ints, int int_count,
                           const char* const* strings, int string_count);
// Adds a message's rows to list: nothing for kind 0, else its formatter's.
void RenderMessage(const MessageItem& item, Element* list, int width);
// The building block of every formatter: a row of text in the list, wrapped
// to width (0 means 50), in a raised box as high as its text (or as the
// height given; 30 without text); the row element. A list that would reach
// 32,000 pixels takes no more rows: null, counted.
Element* AddMessageRow(Element* list, const char* text, int width, int height, int flags);
// The flags every formatter passes to AddMessageRow (0).
int GetMessageRowFlags();
// The scroll style of the message window's pane and of the dialogs that
// list messages (3).
int DefaultScrollStyle();
// For tests: the registry empty again.
void ClearMessageFormatters();

}  // namespace vantor
