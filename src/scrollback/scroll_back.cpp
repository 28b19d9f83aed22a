#include "scrollback/scroll_back.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "config/config_record.h"

namespace {

// A block holds the text of BLOCK_LINES consecutive lines back to back; the offsets give where
// each starts (the next one's start is its end). The text array is allocated at full size but
// pages that no line reached are never touched, so they cost no memory.
enum : long { BLOCK_SHIFT = 12, BLOCK_LINES = 1L << BLOCK_SHIFT };

struct Block {
    std::unique_ptr<char[]> text;
    uint32_t offsets[BLOCK_LINES + 1];
};

struct Store {
    std::vector<std::unique_ptr<Block>> blocks;
    long count = 0;
    bool active = false;
};

Store store;
std::mutex storeLock;

void Release()
{
    std::vector<std::unique_ptr<Block>> gone;
    gone.swap(store.blocks);
    store.count = 0;
}

// The text of the line at index; the store lock is held.
std::pair<const char *, size_t> Text(long index)
{
    const Block &b = *store.blocks[size_t(index >> BLOCK_SHIFT)];
    const long at = index & (BLOCK_LINES - 1);
    return {b.text.get() + b.offsets[at], b.offsets[at + 1] - b.offsets[at]};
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
        const uint32_t *line = std::upper_bound(b.offsets + firstAt, b.offsets + lastAt + 1, uint32_t(at)) - 1;
        if (at + needle.size() <= line[1])
            found = blockStart + (line - b.offsets);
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

void ScrollBackAppend(const char *text)
{
    if (!Config.ScrollBack || !text)
        return;
    std::lock_guard<std::mutex> hold(storeLock);
    if (!store.active)
        return;
    const long at = store.count & (BLOCK_LINES - 1);
    if (at == 0) {
        std::unique_ptr<Block> block(new (std::nothrow) Block);
        if (!block)
            return;
        block->text.reset(new (std::nothrow) char[size_t(BLOCK_LINES) * size_t(SCROLL_LINE_COLS)]);
        if (!block->text)
            return;
        block->offsets[0] = 0;
        try {
            store.blocks.push_back(std::move(block));
        } catch (const std::bad_alloc &) {
            return;
        }
    }
    Block &b = *store.blocks.back();
    const size_t n = strnlen(text, SCROLL_LINE_COLS);
    std::memcpy(b.text.get() + b.offsets[at], text, n);
    b.offsets[at + 1] = b.offsets[at] + static_cast<uint32_t>(n);
    ++store.count;
}

long ScrollBackCount()
{
    std::lock_guard<std::mutex> hold(storeLock);
    return store.count;
}

std::string ScrollBackLine(long index)
{
    std::lock_guard<std::mutex> hold(storeLock);
    if (index < 0 || index >= store.count)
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
    while (last >= 0) {
        const long blockStart = last & ~(BLOCK_LINES - 1);
        const Block &b = *store.blocks[size_t(last >> BLOCK_SHIFT)];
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
    size_t bytes = store.blocks.capacity() * sizeof(void *);
    for (size_t i = 0; i < store.blocks.size(); i++) {
        const long lines = std::min(long(BLOCK_LINES), store.count - long(i) * BLOCK_LINES);
        bytes += sizeof(Block) + store.blocks[i]->offsets[lines];
    }
    return bytes;
}
