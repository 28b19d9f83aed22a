#include "session/keyboard_loop.h"

#include <cstring>
#include <string>

#include "config/config_record.h"
#include "emulation/emulation.h"
#include "keys/macro_table.h"
#include "keys/translate_tables.h"
#include "platform/sync.h"
#include "port/comm_port.h"
#include "screen/console.h"
#include "screen/term_screen.h"
#include "services/gates.h"
#include "session/commands.h"
#include "session/receive_path.h"
#include "session/wait_text.h"

namespace {

// Blocks on the console inside KeyboardGate: closing the gate wakes the wait, and the closer
// has the keys to itself once this thread is out. A key that came just as the gate closed is
// handled when it opens again.
int ReadOneKey()
{
    for (;;) {
        KeyboardGate.Enter();
        int key = WaitKeyCodeOrWake();
        KeyboardGate.Leave();
        if (key < 0) {
            SleepMs(15);  // no console (yet): nothing to block on
            continue;
        }
        if (key == 0)
            continue;
        KeyboardGate.Wait();
        // The grey keys' 0xE0 prefix means the same as 0: the scan code tells them apart.
        if ((key & 0xFF) == 0xE0 && (key & 0xFF00) != 0)
            key &= 0xFF00;
        return key;
    }
}

}  // namespace

int HandleKey()
{
    int key = ReadOneKey();
    {
        // The key maps read the emulation's modes, which received bytes change.
        TermWriterHold hold;
        key = ActiveEmulation().MapKey(key) & 0xFFFF;
    }
    if (key == 0)
        return 0;  // the emulation dealt with it

    // While XOFF holds the line keys are dropped; Escape tries to release it. One look at the
    // line per key.
    if (GetXonXoff() && XoffReceived()) {
        if (key != KEY_ESCAPE)
            return key;
        ResumeTransmit();
        if (XoffReceived())
            return key;
    }

    if (key == KEY_COMMAND_MENU) {
        GateHold gates(GATES_RECEIVE_AND_STATUS);
        InterruptKeyRaisesSignal busy;
        SleepMs(100);
        RunCommand("HELPSCREEN");
        return key;
    }

    const MacroRecord *macro = FindMacroForKey(key);
    if (macro != nullptr && !WaitTextActive() && macro->text[0] != 0) {
        char text[MacroTextSize];
        std::memcpy(text, macro->text, sizeof text);
        text[MacroTextSize - 1] = 0;
        const bool hasCommand = std::strchr(text, '{') != nullptr;
        if (hasCommand) {
            GateHold gates(GATES_RECEIVE_AND_STATUS);
            InterruptKeyRaisesSignal busy;
            SleepMs(100);
            if (Config.Doorway && std::strstr(text, "{DOORWAY}") == nullptr) {
                SendByte(0);
                SendByte(static_cast<uint8_t>(key >> 8));
            } else {
                SendWithCommands(text);
            }
        } else if (Config.Doorway) {
            // Doorway mode hands the key itself to the remote program.
            SendByte(0);
            SendByte(static_cast<uint8_t>(key >> 8));
        } else {
            SendWithCommands(text);
        }
        return key;
    }

    const int out = OutputTranslate(key & 0xFF);
    if (out != 0) {
        // Sent whatever the XOFF hold, which was looked at above; local echo shows it first.
        const uint8_t typed = static_cast<uint8_t>(out & 0xFF);
        if (Config.Echo)
            EchoTyped(typed);
        SendByteRaw(typed);
    }
    return key;
}

void SendWithCommands(const char *text)
{
    if (text == nullptr)
        return;
    std::string pending;
    const char *p = text;
    while (*p != 0) {
        if (*p != '{') {
            pending.push_back(*p++);
            continue;
        }
        if (!pending.empty()) {
            SendPaced(pending.c_str());
            pending.clear();
        }
        const char *start = p + 1;
        const char *end = std::strchr(start, '}');
        const std::string word = end ? std::string(start, end) : std::string(start);
        RunCommand(word.c_str());
        p = end ? end + 1 : start + word.size();
    }
    if (!pending.empty())
        SendPaced(pending.c_str());
}
