// The receive queue: bytes come out in order whatever the chunking, and nothing is lost.
#include <gmock/gmock.h>

#include <string>
#include <thread>

#include "fake_port.h"
#include "port/receive_queue.h"

namespace {

std::vector<uint8_t> Bytes(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(ReceiveQueue, ReadsAcrossChunkBoundariesInOrder)
{
    ReceiveQueue q;
    q.Append(Bytes("abc"));
    q.Append(Bytes(""));
    q.Append(Bytes("defgh"));
    q.Append(Bytes("i"));
    EXPECT_EQ(q.Count(), 9u);
    std::string out;
    uint8_t buf[4];
    for (size_t n; (n = q.Read(buf, 2)) > 0;)
        out.append(reinterpret_cast<char *>(buf), n);
    EXPECT_EQ(out, "abcdefghi");
    EXPECT_EQ(q.Count(), 0u);
    EXPECT_EQ(q.TotalReceived(), 9u);
    EXPECT_EQ(q.Read(buf, 4), 0u);
}

TEST(ReceiveQueue, AWaitingConsumerWakesWhenBytesArrive)
{
    ReceiveQueue q;
    std::thread producer([&] { q.Append(Bytes("x")); });
    EXPECT_EQ(q.WaitFor(60000), 1u);
    producer.join();
}

TEST(ReceiveQueue, AFullQueueHasNoRoomUntilTheConsumerReads)
{
    ReceiveQueue q(8);
    EXPECT_EQ(q.Room(), 8u);
    q.Append(Bytes("abcde"));
    q.Append(Bytes("fgh"));
    EXPECT_EQ(q.Room(), 0u);
    std::thread consumer([&] {
        uint8_t buf[3];
        q.Read(buf, sizeof buf);
    });
    EXPECT_EQ(q.WaitForRoom(60000), 3u);
    consumer.join();
    EXPECT_EQ(q.HighWater(), 8u);
    q.Clear();
    EXPECT_EQ(q.Room(), 8u);
}

TEST(ReceiveQueue, ConcurrentProducerAndConsumerLoseNothing)
{
    ReceiveQueue q;
    constexpr int Chunks = 2000;
    std::thread producer([&] {
        for (int i = 0; i < Chunks; ++i) {
            std::vector<uint8_t> chunk(1 + i % 7);
            for (size_t k = 0; k < chunk.size(); ++k)
                chunk[k] = static_cast<uint8_t>(i + k);
            q.Append(std::move(chunk));
        }
    });
    std::vector<uint8_t> got;
    size_t expected = 0;
    for (int i = 0; i < Chunks; ++i)
        expected += 1 + i % 7;
    uint8_t buf[25];
    while (got.size() < expected) {
        q.WaitFor(1000);
        size_t n = q.Read(buf, sizeof buf);
        got.insert(got.end(), buf, buf + n);
    }
    producer.join();
    size_t pos = 0;
    for (int i = 0; i < Chunks; ++i)
        for (int k = 0; k < 1 + i % 7; ++k)
            ASSERT_EQ(got[pos++], static_cast<uint8_t>(i + k)) << "chunk " << i;
}

TEST_F(FakePortTest, PumpMovesWaitingBytesAndReadReceivedTakesThem)
{
    OpenQuietly();
    uint8_t buf[16];
    EXPECT_EQ(ReadReceived(buf, sizeof buf), 0);
    FakeLine.Feed("hello");
    EXPECT_EQ(ReceivedCount(), 0);  // still in the driver
    EXPECT_EQ(PumpPort(), 5);
    FakeLine.Feed(" world");
    EXPECT_EQ(PollReceived(), 5);   // the queue was not empty: no pump
    EXPECT_EQ(ReadReceived(buf, 0), 0);
    EXPECT_EQ(ReadReceived(buf, 3), 3);
    EXPECT_EQ(ReceiveByte(), 'l');
    EXPECT_EQ(ReceiveByte(), 'o');
    EXPECT_EQ(PollReceived(), 6);
    int n = ReadReceived(buf, sizeof buf);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), n), " world");
}

TEST_F(FakePortTest, ReaderThreadDeliversToAWaitingConsumer)
{
    OpenQuietly();
    StartPortReader();
    FakeLine.Feed("ring");
    std::string got;
    while (got.size() < 4 && WaitReceived(60000) > 0) {
        uint8_t buf[8];
        int n = ReadReceived(buf, sizeof buf);
        got.append(reinterpret_cast<char *>(buf), n);
    }
    EXPECT_EQ(got, "ring");

    SuspendPortReader();
    FakeLine.Feed("mine");
    EXPECT_EQ(PumpPort(), 0);  // the external program's bytes stay in the driver
    EXPECT_EQ(ReceivedCount(), 0);
    ResumePortReader();
    EXPECT_EQ(WaitReceived(60000), 4);
    StopPortReader();
    std::vector<std::string> log = FakeLine.TakeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "blocking 1"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "blocking 0"), log.end());
}

}
