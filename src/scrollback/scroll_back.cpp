#include "scrollback/scroll_back.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "config/config_record.h"

namespace {

// A block holds the text of up to MAX_BLOCK_LINES consecutive lines back to back; the offsets
// give where each starts (the next one's start is its end). The text array is allocated at full
// size but pages that no line reached are never touched, so they cost no memory. A smaller limit
// uses smaller blocks, so that dropping one never takes more than a quarter of the lines.
enum : long { MAX_BLOCK_SHIFT = 12, MAX_BLOCK_LINES = 1L << MAX_BLOCK_SHIFT };

struct Block {
    std::unique_ptr<char[]> text;
    std::unique_ptr<uint32_t[]> offsets;  // one more than the block's lines
};

struct Store {
    std::deque<std::unique_ptr<Block>> blocks;  // the oldest first
    std::unique_ptr<Block> spare;                // a dropped block, reused for the next one
    long firstBlock = 0;                         // block number of blocks.front()
    long oldest = 0;                             // index of the oldest line kept
    long count = 0;                              // index of the next line
    long shift = MAX_BLOCK_SHIFT;
    long limit = SCROLL_BACK_DEFAULT_LINES;      // for the next start
    long keep = SCROLL_BACK_DEFAULT_LINES;       // in force since the last start
    bool active = false;
};

Store store;
std::mutex storeLock;

long BlockLines() { return 1L << store.shift; }

// The largest block size at most MAX_BLOCK_LINES and at most a quarter of the limit.
long ShiftFor(long limit)
{
    long shift = MAX_BLOCK_SHIFT;
    while (shift > 2 && (1L << shift) > limit / 4)
        --shift;
    return shift;
}

void Release()
{
    std::deque<std::unique_ptr<Block>> gone;
    gone.swap(store.blocks);
    store.spare.reset();
    store.firstBlock = 0;
    store.oldest = 0;
    store.count = 0;
    store.keep = store.limit;
    store.shift = ShiftFor(store.keep);
}

// The text of the line at index, which is kept; the store lock is held.
std::pair<const char *, size_t> Text(long index)
{
    const Block &b = *store.blocks[size_t((index >> store.shift) - store.firstBlock)];
    const long at = index & (BlockLines() - 1);
    return {b.text.get() + b.offsets[at], b.offsets[at + 1] - b.offsets[at]};
}

// The buffer holds its limit: the oldest block goes, and is kept to hold the next lines.
void DropOldestBlock()
{
    store.spare = std::move(store.blocks.front());
    store.blocks.pop_front();
    ++store.firstBlock;
    store.oldest = store.firstBlock << store.shift;
}

// A block for the lines from the next index on; false when no memory can be had.
bool AddBlock()
{
    std::unique_ptr<Block> block = std::move(store.spare);
    if (!block) {
        block.reset(new (std::nothrow) Block);
        if (!block)
            return false;
        block->text.reset(new (std::nothrow) char[size_t(BlockLines()) * size_t(SCROLL_LINE_COLS)]);
        block->offsets.reset(new (std::nothrow) uint32_t[size_t(BlockLines()) + 1]);
        if (!block->text || !block->offsets)
            return false;
    }
    block->offsets[0] = 0;
    try {
        store.blocks.push_back(std::move(block));
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// Upper case of a run of text, written so the compiler can do many bytes at once.
void ToUpper(const char *from, size_t n, char *to)
{
    for (size_t i = 0; i < n; i++) {
        const unsigned char c = static_cast<unsigned char>(from[i]);
        to[i] = static_cast<char>(c - ((unsigned(c - 'a') < 26u) << 5));
    }
}

// The newest line among first..last (indices inside one block) that contains needle; -1 when
// none does. The block's text is searched in one piece; a match must lie inside one line.
long FindInBlock(const Block &b, long blockStart, long first, long last, const std::string &needle,
                 std::vector<char> &upper)
{
    const long firstAt = first - blockStart, lastAt = last - blockStart;
    const size_t from = b.offsets[firstAt], to = b.offsets[lastAt + 1];
    upper.resize(to - from);
    ToUpper(b.text.get() + from, to - from, upper.data());
    long found = -1;
    const char *base = upper.data();
    const char *end = base + upper.size();
    for (const char *p = base; p + needle.size() <= end;) {
        const void *hit = memmem(p, size_t(end - p), needle.data(), needle.size());
        if (!hit)
            break;
        const size_t at = size_t(static_cast<const char *>(hit) - base) + from;
        // The line holding the match's first character.
        const uint32_t *offsets = b.offsets.get();
        const uint32_t *line = std::upper_bound(offsets + firstAt, offsets + lastAt + 1, uint32_t(at)) - 1;
        if (at + needle.size() <= line[1])
            found = blockStart + (line - offsets);
        p = static_cast<const char *>(hit) + 1;
    }
    return found;
}

}  // namespace

void ScrollBackStart()
{
    std::lock_guard<std::mutex> hold(storeLock);
    Release();
    store.active = true;
}

void ScrollBackStop()
{
    std::lock_guard<std::mutex> hold(storeLock);
    store.active = false;
}

void ScrollBackClear()
{
    std::lock_guard<std::mutex> hold(storeLock);
    Release();
    store.active = true;
}

bool ScrollBackActive()
{
    std::lock_guard<std::mutex> hold(storeLock);
    return store.active;
}

void ScrollBackSetLimit(long lines)
{
    std::lock_guard<std::mutex> hold(storeLock);
    store.limit = std::max(lines, long(SCROLL_BACK_MIN_LINES));
}

long ScrollBackLimit()
{
    std::lock_guard<std::mutex> hold(storeLock);
    return store.limit;
}

void ScrollBackAppend(const char *text, size_t length)
{
    if (!Config.ScrollBack || !text)
        return;
    std::lock_guard<std::mutex> hold(storeLock);
    if (!store.active)
        return;
    if (store.count - store.oldest >= store.keep)
        DropOldestBlock();
    const long at = store.count & (BlockLines() - 1);
    if (at == 0 && !AddBlock())
        return;
    Block &b = *store.blocks.back();
    const size_t n = std::min(length, size_t(SCROLL_LINE_COLS));
    std::memcpy(b.text.get() + b.offsets[at], text, n);
    b.offsets[at + 1] = b.offsets[at] + static_cast<uint32_t>(n);
    ++store.count;
}

long ScrollBackCount()
{
    std::lock_guard<std::mutex> hold(storeLock);
    return store.count;
}

long ScrollBackOldest()
{
    std::lock_guard<std::mutex> hold(storeLock);
    return store.oldest;
}

std::string ScrollBackLine(long index)
{
    std::lock_guard<std::mutex> hold(storeLock);
    if (index < store.oldest || index >= store.count)
        return std::string();
    auto [text, n] = Text(index);
    return std::string(text, n);
}

std::string ScrollBackLineTrimmed(long index)
{
    std::string line = ScrollBackLine(index);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

long ScrollBackFindOlder(long from, const std::string &upperNeedle)
{
    std::lock_guard<std::mutex> hold(storeLock);
    std::vector<char> upper;
    long last = std::min(from, store.count) - 1;
    if (upperNeedle.size() > SCROLL_LINE_COLS)
        return -1;
    while (last >= store.oldest) {
        const long blockStart = last & ~(BlockLines() - 1);
        const Block &b = *store.blocks[size_t((last >> store.shift) - store.firstBlock)];
        if (upperNeedle.empty())
            return last;
        const long found = FindInBlock(b, blockStart, blockStart, last, upperNeedle, upper);
        if (found >= 0)
            return found;
        last = blockStart - 1;
    }
    return -1;
}

size_t ScrollBackBytes()
{
    std::lock_guard<std::mutex> hold(storeLock);
    const size_t blockBytes = sizeof(Block) + (size_t(BlockLines()) + 1) * sizeof(uint32_t);
    size_t bytes = sizeof(store) + (store.spare ? blockBytes : 0);
    for (size_t i = 0; i < store.blocks.size(); i++) {
        const long first = (store.firstBlock + long(i)) << store.shift;
        const long lines = std::min(BlockLines(), store.count - first);
        bytes += sizeof(void *) + blockBytes + store.blocks[i]->offsets[lines];
    }
    return bytes;
}
