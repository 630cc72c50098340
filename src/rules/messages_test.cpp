/*
 * Checks the players' message queues and the chunk that saves them, by building chunks byte by
 * byte and comparing them with what the writer gives or what the reader leaves behind. The queues,
 * the newspaper and the anomaly counter are shared state, so the counter is read before a step and
 * only the difference is tested. AddPlayers comes first because the number of players decides how
 * many queues the chunk holds.
 */
#include "rules/messages.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/guard.hpp"
#include "rules/diplomacy_test_support.hpp"
#include "rules/newspaper.hpp"

namespace vantor {
namespace {

using Bytes = ChunkBytes;

Bytes WriteMessagesChunk() {
    return WriteChunk(WriteMessages);
}
int ReadMessagesChunk(const Bytes& bytes) {
    return ReadChunk(ReadMessages, bytes);
}

// The newspaper part of a fresh paper but for its seed.
void PutNewspaper(Bytes& b, uint16_t seed) {
    // The leading zero is the count of news items. Next come five discoveries of -1, the seed and
    // a 16-bit headline of -1. The last 20 values are pairs of player and value, five for current
    // and five for previous, each pair -1 and 0.
    Put16(b, 0);
    for (int i = 0; i < 5; ++i)
        Put32(b, 0xFFFFFFFFu);
    Put16(b, seed);
    Put16(b, 0xFFFF);
    for (int i = 0; i < 20; ++i)
        Put32(b, i % 2 == 0 ? 0xFFFFFFFFu : 0);
}

class MessagesTest : public DiplomacyTest {};

TEST_F(MessagesTest, MessagesGoToPlayersQueuesAndNowhereElse) {
    AddPlayers({0, 1});
    MessageQueue::PostInt3(GetMessageQueue(1), 3016, 0, 5, 1);
    const char* texts[2] = {"Westhaven", nullptr};
    const int32_t ints[1] = {9};
    MessageQueue::PostArgs(GetMessageQueue(1), 3014, ints, 1, texts, 2);
    // Asking for the tribes' queue must leave the counter as it is, while 11 and -1 add one each,
    // hence the difference of 2.
    uint32_t anomalies = AnomalyCount;
    EXPECT_EQ(GetMessageQueue(kOwnerNativeTribes), nullptr);
    EXPECT_EQ(AnomalyCount, anomalies);
    EXPECT_EQ(GetMessageQueue(11), nullptr);
    EXPECT_EQ(GetMessageQueue(-1), nullptr);
    EXPECT_EQ(AnomalyCount - anomalies, 2u);
    MessageQueue::Post(nullptr, 3000);  // deleted at once
    ASSERT_EQ(MessageQueue::Count(GetMessageQueue(1)), 2);
    const MessageItem* second = GetMessageQueue(1)->head->Next();
    EXPECT_EQ(second->kind, 3014);
    EXPECT_EQ(second->String(0), "Westhaven");
    EXPECT_EQ(second->String(1), "");
    // Index 7 lies past the two posted texts and Int(1) past the single integer, so both give the
    // default instead of failing.
    EXPECT_EQ(second->String(7), "");
    EXPECT_EQ(second->Int(0), 9);
    EXPECT_EQ(second->Int(1), 0);
    ClearMessageQueues();
    EXPECT_EQ(GetMessageQueue(1)->head, nullptr);
}

TEST_F(MessagesTest, TheChunkHasItsGoldenBytes) {
    AddPlayers({0, 1});
    MessageQueue::PostInt2(GetMessageQueue(0), 3004, 12, 0);
    const char* texts[2] = {"Ab", ""};
    MessageQueue::PostArgs(GetMessageQueue(1), 5103, nullptr, 0, texts, 2);
    MessageQueue::PostInt(GetNewsQueue(), 100302, 1);
    GetNewspaper().seed = 0x1234;
    GetNewspaper().headline = 3;
    GetNewspaper().discoveries[2] = 7;
    GetNewspaper().current[1] = {1, 5};
    GetNewspaper().previous[1] = {0, 4};
    Bytes expected;
    Put16(expected, 6);
    Put16(expected, 1);  // player 0
    Put32(expected, 3004);
    Put16(expected, 2);
    Put32(expected, 12);
    Put32(expected, 0);
    Put16(expected, 0);
    Put16(expected, 1);  // player 1
    Put32(expected, 5103);
    Put16(expected, 0);
    Put16(expected, 2);
    Put16(expected, 2);
    // A text is saved as its 16-bit length and its bytes without a terminator, so "Ab" takes four
    // bytes and the empty text just its zero length.
    expected.insert(expected.end(), {'A', 'b'});
    Put16(expected, 0);
    Put16(expected, 1);  // the news
    Put32(expected, 100302);
    Put16(expected, 1);
    Put32(expected, 1);
    Put16(expected, 0);
    for (const int32_t d : {-1, -1, 7, -1, -1})
        Put32(expected, static_cast<uint32_t>(d));
    Put16(expected, 0x1234);
    Put16(expected, 3);
    // Five pairs of player and value: the second pair, 1 and 5, is current[1], and the untouched
    // ones hold -1 and 0.
    for (const int32_t v : {-1, 0, 1, 5, -1, 0, -1, 0, -1, 0})  // current
        Put32(expected, static_cast<uint32_t>(v));
    for (const int32_t v : {-1, 0, 0, 4, -1, 0, -1, 0, -1, 0})  // previous
        Put32(expected, static_cast<uint32_t>(v));
    EXPECT_EQ(WriteMessagesChunk(), expected);
    // Read back: the same bytes again; the empty text stays empty.
    EXPECT_EQ(ReadMessagesChunk(expected), static_cast<int>(expected.size()));
    EXPECT_EQ(GetMessageQueue(1)->head->String(1), "");
    EXPECT_EQ(GetNewspaper().current[1].player, 1);
    EXPECT_EQ(WriteMessagesChunk(), expected);
}

// Version 5: items without texts; version 1: no newspaper part, which keeps
// its reset state.
TEST_F(MessagesTest, OlderVersionsRead) {
    AddPlayers({0});
    Bytes five;
    Put16(five, 5);
    Put16(five, 2);
    Put32(five, 3015);
    Put16(five, 2);
    Put32(five, 1);
    Put32(five, 6);
    Put32(five, 3019);
    // An item of this version ends after its integers: this zero is the integer count of the
    // second item, and the count of news items follows at once.
    Put16(five, 0);
    PutNewspaper(five, 55);
    EXPECT_EQ(ReadMessagesChunk(five), static_cast<int>(five.size()));
    ASSERT_EQ(MessageQueue::Count(GetMessageQueue(0)), 2);
    EXPECT_EQ(GetMessageQueue(0)->head->Int(1), 6);
    EXPECT_TRUE(GetMessageQueue(0)->head->strings.empty());
    EXPECT_EQ(GetNewspaper().seed, 55);

    Bytes one;
    Put16(one, 1);
    Put16(one, 1);
    Put32(one, 3004);
    Put16(one, 1);
    Put32(one, 40);
    // A seed of 99 before the read makes the reset visible, since version 1 carries nothing that
    // could overwrite it.
    GetNewspaper().seed = 99;
    EXPECT_EQ(ReadMessagesChunk(one), static_cast<int>(one.size()));
    EXPECT_EQ(GetMessageQueue(0)->head->Int(0), 40);
    EXPECT_EQ(GetNewspaper().seed, kNewspaperResetSeed);
    EXPECT_EQ(GetNewspaper().headline, -1);
}

TEST_F(MessagesTest, DamagedChunksAreRefusedOrHeldToRange) {
    AddPlayers({0});
    for (const uint16_t version : {0, 7, 65535}) {
        Bytes chunk;
        Put16(chunk, version);
        Put16(chunk, 0);
        EXPECT_EQ(ReadMessagesChunk(chunk), -1) << version;
    }
    // Counts of items, integers, texts and lengths beyond the bytes left.
    std::vector<Bytes> cases(4);
    // Each case stops right after the count it is about: 5000 items, 60000 integers or 60000 texts
    // with no bytes behind them, and a text of 50 bytes with two.
    Put16(cases[0], 6);
    Put16(cases[0], 5000);
    Put16(cases[1], 6);
    Put16(cases[1], 1);
    Put32(cases[1], 3004);
    Put16(cases[1], 60000);
    Put16(cases[2], 6);
    Put16(cases[2], 1);
    Put32(cases[2], 3004);
    Put16(cases[2], 0);
    Put16(cases[2], 60000);
    Put16(cases[3], 6);
    Put16(cases[3], 1);
    Put32(cases[3], 3004);
    Put16(cases[3], 0);
    Put16(cases[3], 1);
    Put16(cases[3], 50);
    cases[3].insert(cases[3].end(), {'a', 'b'});
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(ReadMessagesChunk(cases[i]), -1) << i;
    // The headline category, the leaders and the discoveries are held.
    Bytes wild;
    Put16(wild, 6);
    Put16(wild, 0);
    Put16(wild, 0);
    for (const int32_t d : {-1, 400, -7, 3, -1})
        Put32(wild, static_cast<uint32_t>(d));
    Put16(wild, 1);
    Put16(wild, 9);
    for (int i = 0; i < 10; ++i)
        Put32(wild, i == 0 ? 12u : i == 2 ? 0xFFFFFFF0u : 0u);
    for (int i = 0; i < 10; ++i)
        Put32(wild, 0);
    const uint32_t anomalies = AnomalyCount;
    EXPECT_EQ(ReadMessagesChunk(wild), static_cast<int>(wild.size()));
    // Five values are corrected and counted once each: discoveries 400 and -7, headline 9, and the
    // players 12 and -16 (0xFFFFFFF0 as signed). The headline becomes 0, the others -1, and the
    // chunk is still consumed whole.
    EXPECT_EQ(AnomalyCount - anomalies, 5u);
    EXPECT_EQ(GetNewspaper().headline, 0);
    EXPECT_EQ(GetNewspaper().discoveries[1], -1);
    EXPECT_EQ(GetNewspaper().discoveries[2], -1);
    EXPECT_EQ(GetNewspaper().discoveries[3], 3);
    EXPECT_EQ(GetNewspaper().current[0].player, -1);
    EXPECT_EQ(GetNewspaper().current[1].player, -1);
    EXPECT_EQ(GetNewspaper().previous[0].player, 0);
}

TEST_F(MessagesTest, AZeroByteEndsAText) {
    AddPlayers({0});
    Bytes chunk;
    Put16(chunk, 6);
    Put16(chunk, 1);
    Put32(chunk, 5102);
    Put16(chunk, 0);
    Put16(chunk, 1);
    Put16(chunk, 4);
    // All four bytes must be consumed though the text ends at the zero; stopping there would make
    // the newspaper part start two bytes early.
    chunk.insert(chunk.end(), {'a', 0, 'b', 'c'});
    PutNewspaper(chunk, 1);
    EXPECT_EQ(ReadMessagesChunk(chunk), static_cast<int>(chunk.size()));
    EXPECT_EQ(GetMessageQueue(0)->head->String(0), "a");
}

}  // namespace
}  // namespace vantor
