// Posting messages to the players' queues and news items to the
// newspaper's queue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantor {

class ByteWriter;
class ByteReader;

// Posts a message of the kind with its integers and texts (copied) to the
// queue of player 0..6; any other owner's message is dropped.
void PostPlayerMessage(int player, int32_t kind, const int32_t* ints, int int_count,
                       const char* const* texts, int text_count);
// Posts a news item of the kind with one integer to the newspaper's queue.
void PostNewsInt(int32_t kind, int32_t value);

// What was posted, oldest first; for tests until the queues are built.
struct PostedMessage {
    int player = -1;  // -1 for a news item
    int32_t kind = 0;
    std::vector<int32_t> ints;
    std::vector<std::string> texts;
};
const std::vector<PostedMessage>& GetPostedMessages();
void ClearPostedMessages();

// The queues and the newspaper of a new game; the queues emptied.
void ResetMessages();
void ClearMessageQueues();
// Chunk MESS: the writer writes into the writer (count-only without a
// block) and returns its bytes; the reader consumes at most its chunk and
// returns its bytes, -1 when damaged.
int WriteMessages(ByteWriter& out);
int ReadMessages(ByteReader& in);

}  // namespace vantor
