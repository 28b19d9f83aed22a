#include "session/number_detect.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "dialer/entry_editor.h"
#include "dialer/phone_book.h"
#include "platform/sync.h"
#include "screen/console.h"
#include "screen/ui_config.h"
#include "screen/windows.h"
#include "services/gates.h"

void (*EditPhoneEntry)(int index) = EditEntry;

namespace {

constexpr int LineSize = 80;
char line[LineSize];
int position = 0;

// Text from the line as the console may show it and the phone book may store it.
std::string Clean(const std::string &text, size_t limit)
{
    std::string out;
    for (char c : text) {
        if (out.size() >= limit)
            break;
        const unsigned char u = static_cast<unsigned char>(c);
        out += u < 32 || u == 127 ? ' ' : c;
    }
    return out;
}

}  // namespace

bool ParseOfferedNumber(const std::string &text, std::string &name, std::string &number)
{
    if (text.compare(0, 4, ":::>") != 0)
        return false;
    const size_t mark = text.rfind("<#>");
    if (mark == std::string::npos || mark < 4)
        return false;
    // The name stops one character before the mark (normally a blank).
    name = mark > 4 ? text.substr(4, mark - 1 - 4) : "";
    number = text.substr(mark + 3);
    return true;
}

void ResetNumberDetector()
{
    position = 0;
}

int DetectNumber(int c)
{
    const int stored = position;
    line[position] = static_cast<char>(c);
    position = (position + 1) % LineSize;
    if (c == '\r' || c == '\n') {
        std::string name, number;
        // Most lines offer nothing: only one that begins with the offer's mark is looked at.
        if (stored >= 4 && std::memcmp(line, ":::>", 4) == 0 &&
            ParseOfferedNumber(std::string(line, stored), name, number)) {
            name = Clean(name, 30);
            number = Clean(number, 40);
            // An empty number is nothing to dial; a known one is not offered again.
            if (!number.empty() && !NumberKnown(number.c_str()))
                OfferNumber(name.c_str(), number.c_str());
        }
        position = 0;
    }
    return c;
}

void DetectNumberRun(const uint8_t *chars, size_t n)
{
    while (n > 0) {
        const size_t piece = std::min(n, static_cast<size_t>(LineSize - position));
        std::memcpy(line + position, chars, piece);
        position = (position + static_cast<int>(piece)) % LineSize;
        chars += piece;
        n -= piece;
    }
}

void OfferNumber(const char *name, const char *number)
{
    // The question is asked on the receive thread: keep the keyboard loop and the status line
    // off the keys and the screen meanwhile, and let pending repaints finish first.
    GateHold hold(GATE_KEYBOARD | GATE_STATUS);
    SleepMs(50);

    SavedScreen saved;
    SaveScreen(saved);
    OpenWindow(1, 1, 80, 4, Config.MenuTextFg, Config.MenuBg, Config.MenuBorderFg,
               Config.MenuBorderBg, "Number detected", 0);
    // The question keeps to the window's first line: the number first, the name as room allows.
    const int room = 37;
    const int numberShown = std::min<int>(static_cast<int>(std::strlen(number)), room);
    const int nameShown = std::min<int>(static_cast<int>(std::strlen(name)), room - numberShown);
    ConsolePrintf(" Do you want to automatically add, %.*s at %.*s,\n\r", nameShown, name,
                  numberShown, number);
    ConsolePuts(" to the phone book? ");
    int answer;
    do {
        answer = std::toupper(WaitKeyCode() & 0xFF);
    } while (answer != 'Y' && answer != 'N');
    if (answer == 'Y') {
        const int index = AddEntry(name, number);
        if (index >= 0 && EditPhoneEntry)
            EditPhoneEntry(index);
    }
    CloseWindow();
    RestoreScreen(saved);
}
