// Waiting for text from the remote side: the search strings a script waits for, the matcher
// that the receive thread runs on every received character, and the wait itself. Also the
// ring of recent received characters that script learning keeps.
#pragma once
#include <atomic>
#include <cstdint>

enum : int { WaitStringCount = 10, WaitStringSize = 81 };

struct WaitTextState {
    char strings[WaitStringCount][WaitStringSize];  // filled by the script's wait function
    int count = 0;
    std::atomic<int> pos[WaitStringCount] = {};
    std::atomic<bool> active{false};
    std::atomic<int> result{0};                     // 0 none, else 1 + index of the string found
};

extern WaitTextState WaitText;

// Stores up to WaitStringCount strings (each cut to 80 characters) as the search strings.
void SetWaitStrings(const char *const *strings, int count);

// Receive hook: advances every search string's match on c while matching is active.
int MatchText(int c);

// Waits up to seconds (0: no limit) for a search string, serving keys meanwhile; the index of
// the string found, or -1 on time-out or a script halt.
int WaitForText(int seconds);

bool WaitTextActive();

// The last received characters, for script learning: 25 bytes with write and read positions.
struct RecentCharRing {
    uint8_t bytes[25];
    int writePos, readPos, count;
};

void RecentCharsPut(int c);
int RecentCharsGet();  // -1 when empty
int RecentCharsCount();
void RecentCharsClear();
