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

uint8_t UpperTable[256];
struct InitUpper {
    InitUpper()
    {
        for (int i = 0; i < 256; i++)
            UpperTable[i] = static_cast<uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
    }
} initUpper;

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

bool Contains(const char *text, size_t n, const std::string &needle)
{
    if (needle.size() > n)
        return false;
    char upper[SCROLL_LINE_COLS];
    for (size_t i = 0; i < n; i++)
        upper[i] = static_cast<char>(UpperTable[static_cast<uint8_t>(text[i])]);
    return memmem(upper, n, needle.data(), needle.size()) != nullptr;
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
    for (long i = std::min(from, store.count) - 1; i >= 0; --i) {
        auto [text, n] = Text(i);
        if (Contains(text, n, upperNeedle))
            return i;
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
