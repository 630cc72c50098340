// Messages to the players: a message is data (a kind, integers, texts)
// posted to the queue of a player 0..6 while the rules run; each machine
// words and shows the local player's queue at the start of the next turn.
// The queues are game state, saved with the game (chunk MESS, with the
// newspaper's part). The newspaper keeps its news items in one more queue of
// the same kind (rules/newspaper.hpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/list.hpp"

namespace vantor {

class ByteWriter;
class ByteReader;

// At most this many integers and texts per message (their counts are
// 16-bit in the saved form).
constexpr int kMaxMessageArguments = 65535;
// The version MESS is written in.
constexpr uint16_t kMessagesVersion = 6;

// One message: a node of its queue's chain, in posting order.
struct MessageItem : Link {
    int32_t kind = 0;  // 0 is shown as nothing
    std::vector<int32_t> ints;
    std::vector<std::string> strings;

    MessageItem* Next() const { return static_cast<MessageItem*>(next); }
    // The integer or text of that index; 0 or "" when the message has none.
    int32_t Int(int index) const;
    const std::string& String(int index) const;

    // The saved form of an item of the version; Read gives false (the item
    // half filled) when a count runs past the bytes left.
    bool Read(ByteReader& in, int version);
    void Write(ByteWriter& out) const;
};

// The head of a chain of items (and its tail, so posting stays cheap).
// Every operation takes the queue's address and does nothing with null,
// except that a message posted to null is deleted at once.
struct MessageQueue {
    MessageItem* head = nullptr;
    MessageItem* tail = nullptr;

    MessageQueue() = default;
    ~MessageQueue() { Clear(this); }
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    static void Post(MessageQueue* queue, int32_t kind);
    static void PostInt(MessageQueue* queue, int32_t kind, int32_t a);
    static void PostInt2(MessageQueue* queue, int32_t kind, int32_t a, int32_t b);
    static void PostInt3(MessageQueue* queue, int32_t kind, int32_t a, int32_t b, int32_t c);
    // Copies the integers and every text (a null text is posted as "").
    static void PostArgs(MessageQueue* queue, int32_t kind, const int32_t* ints, int int_count,
                         const char* const* strings, int string_count);
    // Takes the item (appended, or deleted when the queue is null).
    static void Append(MessageQueue* queue, MessageItem* item);
    // Deletes every item.
    static void Clear(MessageQueue* queue);
    static int Count(const MessageQueue* queue);

    // A queue of the saved form: 16-bit count, then the items. False when
    // the bytes left cannot hold what the counts say.
    static bool Read(MessageQueue* queue, ByteReader& in, int version);
    static void Write(const MessageQueue* queue, ByteWriter& out);
};

// The queue of player 0..6; null for the native tribes (10) silently and
// for every other owner with an anomaly counted.
MessageQueue* GetMessageQueue(int player);

// Shorthands over the queues: a message with integers and texts for an
// owner, and a news item with one integer.
void PostPlayerMessage(int player, int32_t kind, const int32_t* ints, int int_count,
                       const char* const* texts, int text_count);
void PostNewsInt(int32_t kind, int32_t value);

// Turn hooks: the seven queues emptied and the newspaper told that a turn's
// processing starts (its discoveries noted, its news emptied); for a new
// game and before a saved game's messages are read, also the newspaper
// reset.
void ClearMessageQueues();
void ResetMessages();

// Chunk MESS: version 6, the queues of players 0 .. count - 1, the
// newspaper's part. The writer writes into the writer (count-only without a
// block) and returns its bytes; the reader starts with ResetMessages and
// returns the bytes it consumed, or -1 when the chunk is damaged (an
// unknown version, a count beyond the bytes left).
int WriteMessages(ByteWriter& out);
int ReadMessages(ByteReader& in);

// For tests: every message of the player queues 0..6 in queue order, then
// the news items (player -1), gathered anew at each call; and every queue
// and the news emptied.
struct PostedMessage {
    int player = -1;
    int32_t kind = 0;
    std::vector<int32_t> ints;
    std::vector<std::string> texts;
};
const std::vector<PostedMessage>& GetPostedMessages();
void ClearPostedMessages();

}  // namespace vantor
