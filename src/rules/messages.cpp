// Placeholder until the message queues and the newspaper are built: posted
// messages and news items are kept in one list (the most recent 256), which
// nothing shows; the saved-game section is empty (written and read as 0
// bytes).
#include "rules/messages.hpp"

namespace vantor {
namespace {
constexpr size_t kKeptMessages = 256;
constexpr int kMaxArguments = 16;
std::vector<PostedMessage> g_posted;

void Keep(PostedMessage message) {
    if (g_posted.size() >= kKeptMessages) g_posted.erase(g_posted.begin());
    g_posted.push_back(std::move(message));
}
}  // namespace

void PostPlayerMessage(int player, int32_t kind, const int32_t* ints, int int_count,
                       const char* const* texts, int text_count) {
    if (player < 0 || player > 6) return;
    PostedMessage message;
    message.player = player;
    message.kind = kind;
    for (int i = 0; ints != nullptr && i < int_count && i < kMaxArguments; ++i)
        message.ints.push_back(ints[i]);
    for (int i = 0; texts != nullptr && i < text_count && i < kMaxArguments; ++i)
        message.texts.emplace_back(texts[i] != nullptr ? texts[i] : "");
    Keep(std::move(message));
}

void PostNewsInt(int32_t kind, int32_t value) {
    PostedMessage message;
    message.kind = kind;
    message.ints.push_back(value);
    Keep(std::move(message));
}

const std::vector<PostedMessage>& GetPostedMessages() {
    return g_posted;
}

void ClearPostedMessages() {
    g_posted.clear();
}

void ResetMessages() {}
void ClearMessageQueues() {}
int WriteMessages(ByteWriter&) {
    return 0;
}
int ReadMessages(ByteReader&) {
    return 0;
}

}  // namespace vantor
