// The receive queue: bytes come out in order whatever the chunking, and nothing is lost.
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "fake_port.h"
#include "port/receive_queue.h"

namespace {

// Copies the string's bytes into the queue and returns how many Append accepted, which can be
// fewer than s.size() when the ring is short of room: offering 10 bytes with 6 free returns 6.
size_t Put(ReceiveQueue &q, const std::string &s)
{
    return q.Append(reinterpret_cast<const uint8_t *>(s.data()), s.size());
}

TEST(ReceiveQueue, ReadsAcrossChunkBoundariesInOrder)
{
    ReceiveQueue q;
    Put(q, ("abc"));
    // An empty append adds nothing, so the count afterwards is 3 + 5 + 1 = 9.
    Put(q, (""));
    Put(q, ("defgh"));
    Put(q, ("i"));
    EXPECT_EQ(q.Count(), 9u);
    std::string out;
    uint8_t buf[4];
    // Reads in 2-byte slices, so the 9 bytes come out as 2, 2, 2, 2, 1, crossing chunk boundaries;
    // the loop ends on the first Read that returns 0.
    for (size_t n; (n = q.Read(buf, 2)) > 0;)
        out.append(reinterpret_cast<char *>(buf), n);
    EXPECT_EQ(out, "abcdefghi");
    EXPECT_EQ(q.Count(), 0u);
    // TotalReceived counts bytes appended over the queue's life, so it stays at 9 after everything
    // has been read.
    EXPECT_EQ(q.TotalReceived(), 9u);
    EXPECT_EQ(q.Read(buf, 4), 0u);
}

TEST(ReceiveQueue, PeekShowsTheFrontByteAndLeavesIt)
{
    ReceiveQueue q(8);
    EXPECT_EQ(q.Peek(), -1);
    Put(q, "abcdefgh");
    uint8_t buf[8];
    // With a ring of 8, reading 7 leaves only 'h' in the last cell; the next three bytes must wrap
    // to cells 0 to 2.
    ASSERT_EQ(q.Read(buf, 7), 7u);
    Put(q, "\xFFij");  // the front is the ring's last cell, the rest at its start
    EXPECT_EQ(q.Peek(), 'h');
    EXPECT_EQ(q.Peek(), 'h');
    EXPECT_EQ(q.Count(), 4u);
    ASSERT_EQ(q.Read(buf, 1), 1u);
    // Peek returns an int, so the byte 0xFF comes back as 255 and cannot be mistaken for the -1 of
    // an empty queue.
    EXPECT_EQ(q.Peek(), 0xFF) << "a byte, not a negative char";
    ASSERT_EQ(q.Read(buf, 3), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 3), "\xFFij");
    EXPECT_EQ(q.Peek(), -1);
}

TEST(ReceiveQueue, AWaitingConsumerWakesWhenBytesArrive)
{
    ReceiveQueue q;
    std::thread producer([&] { Put(q, ("x")); });
    // The producer may append before or after the wait starts; either way WaitFor returns the one
    // queued byte, and the long timeout only guards against a hang.
    EXPECT_EQ(q.WaitFor(60000), 1u);
    producer.join();
}

TEST(ReceiveQueue, AppendTakesNoMoreThanTheRoomAndWrapsAroundTheRing)
{
    ReceiveQueue q(8);
    EXPECT_EQ(Put(q, "abcdef"), 6u);
    uint8_t buf[8];
    // After 6 in and 4 out, two bytes sit in cells 4 and 5 and 6 cells are free.
    EXPECT_EQ(q.Read(buf, 4), 4u);                 // "ef" stays, at the ring's end
    // Of the 10 bytes offered only 6 fit: "gh" fill cells 6 and 7, "ijkl" wrap to cells 0 to 3,
    // and the last four are refused.
    EXPECT_EQ(Put(q, "ghijklmnop"), 6u);           // wraps to the front; "op" has no room
    EXPECT_EQ(q.Room(), 0u);
    EXPECT_EQ(q.Read(buf, sizeof buf), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf), 8), "efghijkl");
    // HighWater is the largest count ever queued, here the full 8; TotalReceived is 6 + 6, because
    // refused bytes are not counted.
    EXPECT_EQ(q.HighWater(), 8u);
    EXPECT_EQ(q.TotalReceived(), 12u);
}

// The producer is held from the moment the room falls below a read block until the consumer
// has emptied the queue to half: a flood is read in large blocks, and the consumer's small
// slices do not wake the producer one by one.
TEST(ReceiveQueue, TheProducerIsHeldUntilTheQueueDrainsToHalf)
{
    // Filling to cap - block/2 leaves half a read block of room, which is below ReadBlock, so
    // ReaderRoom reports 0 even though Room is not 0.
    const size_t cap = 64 * 1024, block = ReceiveQueue::ReadBlock;
    ReceiveQueue q(cap);
    std::string fill(cap - block / 2, 'x');
    EXPECT_EQ(q.ReaderRoom(), cap);
    Put(q, fill);
    EXPECT_EQ(q.ReaderRoom(), 0u) << "less than a read block of room";
    uint8_t slice[25];
    struct Row { size_t queuedAfterRead; size_t readerRoom; const char *what; };
    // With cap = 65536 the producer stays held while more than 32768 bytes are queued; at exactly
    // 32768 ReaderRoom becomes the free room, 32768, and below half it tracks the free room.
    const Row rows[] = {
        { cap - block, 0, "a read block free, still above half" },
        { cap / 2 + 1, 0, "one byte above half" },
        { cap / 2, cap / 2, "half: released" },
        { cap / 2 - 25, cap / 2 + 25, "stays released below half" },
    };
    for (const Row &r : rows) {
        // Each step reads at most 25 bytes but is clipped so the count lands exactly on the row's
        // target.
        while (q.Count() > r.queuedAfterRead)
            q.Read(slice, std::min(sizeof slice, q.Count() - r.queuedAfterRead));
        EXPECT_EQ(q.ReaderRoom(), r.readerRoom) << r.what;
    }
    // Only the crossing to half counted as a release; the reads above half released nothing.
    EXPECT_EQ(q.ProducerReleases(), 1u);
    // Filled again to the brim it is held again; a Clear lets it go.
    Put(q, std::string(q.Room(), 'y'));
    EXPECT_EQ(q.ReaderRoom(), 0u);
    q.Clear();
    EXPECT_EQ(q.ReaderRoom(), cap);
    EXPECT_EQ(q.ProducerReleases(), 2u);
}

TEST(ReceiveQueue, AWaitingProducerWakesOnceTheConsumerHasDrainedHalf)
{
    ReceiveQueue q(16 * 1024);
    Put(q, std::string(16 * 1024, 'z'));
    std::atomic<size_t> room{0};
    // The queue starts full, so the producer waits; the consumer drains to exactly 8 KiB, half of
    // 16 KiB, and WaitForRoom then reports the 8 KiB free.
    std::thread producer([&] { room = q.WaitForRoom(-1); });
    uint8_t buf[1000];
    while (q.Count() > 8 * 1024)
        q.Read(buf, std::min(sizeof buf, q.Count() - 8 * 1024));
    producer.join();
    EXPECT_EQ(room.load(), 8u * 1024);
}

TEST(ReceiveQueue, ConcurrentProducerAndConsumerLoseNothing)
{
    ReceiveQueue q;
    constexpr int Chunks = 2000;
    // Chunk i holds 1 + i % 7 bytes with values i, i+1, ... truncated to a byte (chunk 3 is 3, 4,
    // 5, 6). When Append takes only part, the producer waits for room and sends the rest, so no
    // byte is dropped.
    std::thread producer([&] {
        for (int i = 0; i < Chunks; ++i) {
            std::vector<uint8_t> chunk(1 + i % 7);
            for (size_t k = 0; k < chunk.size(); ++k)
                chunk[k] = static_cast<uint8_t>(i + k);
            size_t put = 0;
            while (put < chunk.size()) {
                put += q.Append(chunk.data() + put, chunk.size() - put);
                if (put < chunk.size())
                    q.WaitForRoom(1000);
            }
        }
    });
    std::vector<uint8_t> got;
    size_t expected = 0;
    for (int i = 0; i < Chunks; ++i)
        expected += 1 + i % 7;
    uint8_t buf[25];
    while (got.size() < expected) {
        // A timed-out wait is harmless: Read then returns 0 and the loop waits again.
        q.WaitFor(1000);
        size_t n = q.Read(buf, sizeof buf);
        got.insert(got.end(), buf, buf + n);
    }
    producer.join();
    // Checks every byte in order against the chunk pattern, so any loss, duplicate or reordering
    // fails at the first bad chunk.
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
    // Feed puts bytes in the fake driver only; they reach the queue when PumpPort moves them, and
    // PumpPort returns how many it moved.
    FakeLine.Feed("hello");
    EXPECT_EQ(ReceivedCount(), 0);  // still in the driver
    EXPECT_EQ(PumpPort(), 5);
    FakeLine.Feed(" world");
    // PollReceived pumps only when the queue is empty: here it reports the 5 already queued, and "
    // world" stays in the driver.
    EXPECT_EQ(PollReceived(), 5);   // the queue was not empty: no pump
    EXPECT_EQ(ReadReceived(buf, 0), 0);
    // Takes "hel"; ReceiveByte then returns the remaining 'l' and 'o' one at a time.
    EXPECT_EQ(ReadReceived(buf, 3), 3);
    EXPECT_EQ(ReceiveByte(), 'l');
    EXPECT_EQ(ReceiveByte(), 'o');
    // The queue is now empty, so this poll pumps the 6 bytes of " world".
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
    // Collects until all four bytes are in or a wait times out with nothing, so a lost byte ends
    // the loop instead of hanging it.
    while (got.size() < 4 && WaitReceived(60000) > 0) {
        uint8_t buf[8];
        int n = ReadReceived(buf, sizeof buf);
        got.append(reinterpret_cast<char *>(buf), n);
    }
    EXPECT_EQ(got, "ring");

    // While suspended the reader leaves the driver alone, so even a manual pump moves nothing;
    // after resuming, the reader thread delivers the 4 waiting bytes.
    SuspendPortReader();
    FakeLine.Feed("mine");
    EXPECT_EQ(PumpPort(), 0);  // the external program's bytes stay in the driver
    EXPECT_EQ(ReceivedCount(), 0);
    ResumePortReader();
    EXPECT_EQ(WaitReceived(60000), 4);
    StopPortReader();
    // The fake line logs the descriptor switching to blocking on suspend and back on resume.
    std::vector<std::string> log = FakeLine.TakeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "blocking 1"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "blocking 0"), log.end());
}

}
