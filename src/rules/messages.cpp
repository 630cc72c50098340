/*
 * Keeps the messages waiting for each player as linked lists of heap-allocated items, and saves
 * and loads them together with the newspaper. Posting builds an item and hands it to Append, which
 * takes ownership; Clear deletes the items again. The saved section holds one queue per player and
 * not the number of queues, so the player table must already match the saved game when
 * ReadMessages runs. Loading starts from a reset and checks counts against the bytes left before
 * it makes room for them.
 */
#include "rules/messages.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "objects/game_data.hpp"
#include "rules/newspaper.hpp"
#include "rules/players.hpp"

namespace vantor {
namespace {

constexpr uint16_t kFirstVersionWithNews = 2;
constexpr uint16_t kFirstVersionWithStrings = 6;

MessageQueue g_queues[kPlayerSlots];

// Capped at the number of slots, because the save and load loops use it to index g_queues.
int PlayerCount() {
    const int count = GetPlayerTable().count;
    return count < kPlayerSlots ? count : kPlayerSlots;
}

// The smallest saved item of the version: its kind and its two counts.
size_t SmallestItem(int version) {
    // 4 bytes of kind and 2 of integer count; from version 6 on, 2 more for the string count.
    return version >= kFirstVersionWithStrings ? 8 : 6;
}

MessageItem* NewItem(int32_t kind) {
    auto* item = new MessageItem;
    item->kind = kind;
    return item;
}

}  // namespace

int32_t MessageItem::Int(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= ints.size()) return 0;
    return ints[static_cast<size_t>(index)];
}

const std::string& MessageItem::String(int index) const {
    // The result is a reference, so the empty fallback has to outlive the call.
    static const std::string kNone;
    if (index < 0 || static_cast<size_t>(index) >= strings.size()) return kNone;
    return strings[static_cast<size_t>(index)];
}

bool MessageItem::Read(ByteReader& in, int version) {
    kind = in.S32();
    const uint16_t int_count = in.U16();
    // The integers must fit in what is left before the vector is sized: a count of 1000 needs 4000
    // bytes.
    if (!in.ok() || size_t{int_count} * 4 > in.remaining()) return false;
    ints.resize(int_count);
    for (int32_t& value : ints)
        value = in.S32();
    // Items of versions before 6 end after their integers.
    if (version < kFirstVersionWithStrings) return in.ok();
    const uint16_t string_count = in.U16();
    // Even an empty string takes the 2 bytes of its length, which bounds the count.
    if (!in.ok() || size_t{string_count} * 2 > in.remaining()) return false;
    strings.resize(string_count);
    for (std::string& text : strings) {
        const uint16_t length = in.U16();
        if (!in.ok() || length > in.remaining()) return false;
        text.assign(reinterpret_cast<const char*>(in.current()), length);
        in.Skip(length);
        // A text is terminated where it ends; a stray zero byte ends it early.
        const size_t zero = text.find('\0');
        if (zero != std::string::npos) {
            text.resize(zero);
            CountAnomaly();
        }
    }
    return in.ok();
}

void MessageItem::Write(ByteWriter& out) const {
    out.S32(kind);
    out.U16(static_cast<uint16_t>(ints.size()));
    for (const int32_t value : ints)
        out.S32(value);
    out.U16(static_cast<uint16_t>(strings.size()));
    for (const std::string& text : strings) {
        // The length field has 16 bits; cutting the text to 65535 bytes keeps the length and the
        // data in step for the reader.
        const size_t length = std::min<size_t>(text.size(), 65535);
        out.U16(static_cast<uint16_t>(length));
        out.Bytes(text.data(), length);
    }
}

// Owns the item from here on. Without a queue the item is deleted, so a caller must not touch it
// after the call.
void MessageQueue::Append(MessageQueue* queue, MessageItem* item) {
    if (item == nullptr) return;
    if (queue == nullptr) {
        delete item;
        return;
    }
    item->next = nullptr;
    if (queue->tail == nullptr) {
        queue->head = item;
    } else {
        queue->tail->next = item;
    }
    queue->tail = item;
}

void MessageQueue::Post(MessageQueue* queue, int32_t kind) {
    Append(queue, NewItem(kind));
}

void MessageQueue::PostInt(MessageQueue* queue, int32_t kind, int32_t a) {
    MessageItem* item = NewItem(kind);
    item->ints = {a};
    Append(queue, item);
}

void MessageQueue::PostInt2(MessageQueue* queue, int32_t kind, int32_t a, int32_t b) {
    MessageItem* item = NewItem(kind);
    item->ints = {a, b};
    Append(queue, item);
}

void MessageQueue::PostInt3(MessageQueue* queue, int32_t kind, int32_t a, int32_t b, int32_t c) {
    MessageItem* item = NewItem(kind);
    item->ints = {a, b, c};
    Append(queue, item);
}

void MessageQueue::PostArgs(MessageQueue* queue, int32_t kind, const int32_t* ints, int int_count,
                            const char* const* strings, int string_count) {
    // Leaves before an item is made; owners without a queue, such as the natives, end here.
    if (queue == nullptr) return;
    // Surplus arguments are dropped from the end. The call counts one anomaly for this, even when
    // both lists are too long.
    if (int_count > kMaxMessageArguments || string_count > kMaxMessageArguments) {
        CountAnomaly();
        int_count = std::min(int_count, kMaxMessageArguments);
        string_count = std::min(string_count, kMaxMessageArguments);
    }
    MessageItem* item = NewItem(kind);
    for (int i = 0; ints != nullptr && i < int_count; ++i)
        item->ints.push_back(ints[i]);
    for (int i = 0; strings != nullptr && i < string_count; ++i) {
        std::string text = strings[i] != nullptr ? strings[i] : "";
        if (text.size() > 65535) {
            CountAnomaly();
            text.resize(65535);
        }
        item->strings.push_back(std::move(text));
    }
    Append(queue, item);
}

void MessageQueue::Clear(MessageQueue* queue) {
    if (queue == nullptr) return;
    MessageItem* item = queue->head;
    while (item != nullptr) {
        // Taken before the delete, which frees the link along with the item.
        MessageItem* next = item->Next();
        delete item;
        item = next;
    }
    queue->head = nullptr;
    queue->tail = nullptr;
}

int MessageQueue::Count(const MessageQueue* queue) {
    int count = 0;
    for (const MessageItem* item = queue != nullptr ? queue->head : nullptr; item != nullptr;
         item = item->Next())
        ++count;
    return count;
}

bool MessageQueue::Read(MessageQueue* queue, ByteReader& in, int version) {
    Clear(queue);
    const uint16_t count = in.U16();
    // A count that cannot fit is refused before any item is made: 10 items of version 6 need at
    // least 80 bytes.
    if (!in.ok() || size_t{count} * SmallestItem(version) > in.remaining()) return false;
    for (int i = 0; i < count; ++i) {
        auto* item = new MessageItem;
        const bool ok = item->Read(in, version);
        // Appended even when reading failed, so the queue owns the partly read item and a later
        // Clear frees it.
        Append(queue, item);
        if (!ok) return false;
    }
    return true;
}

void MessageQueue::Write(const MessageQueue* queue, ByteWriter& out) {
    const int count = Count(queue);
    if (count > 65535) CountAnomaly();
    // The same number goes into the count field and limits the loop; if they differed, the reader
    // would take the bytes that follow for items.
    const int written = std::min(count, 65535);
    out.U16(static_cast<uint16_t>(written));
    int n = 0;
    for (const MessageItem* item = queue != nullptr ? queue->head : nullptr;
         item != nullptr && n < written; item = item->Next(), ++n)
        item->Write(out);
}

// Null means there is no queue: expected for the natives, an anomaly for any other index outside
// the slots. The posting functions accept that null.
MessageQueue* GetMessageQueue(int player) {
    if (player >= 0 && player < kPlayerSlots) return &g_queues[player];
    if (player != kOwnerNativeTribes) CountAnomaly();
    return nullptr;
}

void PostPlayerMessage(int player, int32_t kind, const int32_t* ints, int int_count,
                       const char* const* texts, int text_count) {
    MessageQueue::PostArgs(GetMessageQueue(player), kind, ints, int_count, texts, text_count);
}

void PostNewsInt(int32_t kind, int32_t value) {
    MessageQueue::PostInt(GetNewsQueue(), kind, value);
}

void ClearMessageQueues() {
    for (MessageQueue& queue : g_queues)
        MessageQueue::Clear(&queue);
    GetNewspaper().Update(1);
}

void ResetMessages() {
    for (MessageQueue& queue : g_queues)
        MessageQueue::Clear(&queue);
    GetNewspaper().Reset();
    // Comes after the newspaper's Reset, so the Update(1) inside works on the reset newspaper.
    ClearMessageQueues();
}

int WriteMessages(ByteWriter& out) {
    const size_t start = out.size();
    out.U16(kMessagesVersion);
    const int count = PlayerCount();
    for (int p = 0; p < count; ++p)
        MessageQueue::Write(&g_queues[p], out);
    GetNewspaper().Write(out);
    return static_cast<int>(out.size() - start);
}

int ReadMessages(ByteReader& in) {
    // Clears all slots, also those beyond the player count that the loop below does not fill.
    ResetMessages();
    const size_t start = in.position();
    const uint16_t version = in.U16();
    if (!in.ok() || version < 1 || version > kMessagesVersion) {
        CountAnomaly();
        return -1;
    }
    const int count = PlayerCount();
    for (int p = 0; p < count; ++p) {
        if (!MessageQueue::Read(&g_queues[p], in, version)) {
            CountAnomaly();
            return -1;
        }
    }
    // A version 1 section ends after the queues, and the newspaper then stays as the reset left
    // it.
    if (version >= kFirstVersionWithNews && !GetNewspaper().Read(in, version)) {
        CountAnomaly();
        return -1;
    }
    return static_cast<int>(in.position() - start);
}

// Refills one static list on each call, so a reference kept from an earlier call shows the new
// contents. News items carry player -1.
const std::vector<PostedMessage>& GetPostedMessages() {
    static std::vector<PostedMessage> posted;
    posted.clear();
    auto collect = [](const MessageQueue* queue, int player) {
        for (const MessageItem* item = queue->head; item != nullptr; item = item->Next())
            posted.push_back({player, item->kind, item->ints, item->strings});
    };
    for (int p = 0; p < kPlayerSlots; ++p)
        collect(&g_queues[p], p);
    collect(GetNewsQueue(), -1);
    return posted;
}

// Empties the news queue as well but, unlike ResetMessages, does not reset or update the
// newspaper.
void ClearPostedMessages() {
    for (MessageQueue& queue : g_queues)
        MessageQueue::Clear(&queue);
    MessageQueue::Clear(GetNewsQueue());
}

}  // namespace vantor
