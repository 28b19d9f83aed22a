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
#include "scrollback/line_recorder.h"
#include "services/gates.h"
#include "session/commands.h"
#include "session/wait_text.h"

namespace {

// Closes the receive and status gates while a command owns the screen and the link, and puts
// them back as they were: a command run from inside a script's wait must not leave the
// status thread drawing over the script.
class CommandGates {
public:
    CommandGates() : receiveWasOpen_(ReceiveGate.IsPosted()), statusWasOpen_(StatusGate.IsPosted())
    {
        ReceiveGate.Reset();
        StatusGate.Reset();
    }
    ~CommandGates()
    {
        if (receiveWasOpen_)
            ReceiveGate.Post();
        if (statusWasOpen_)
            StatusGate.Post();
    }
    CommandGates(const CommandGates &) = delete;
    CommandGates &operator=(const CommandGates &) = delete;

private:
    bool receiveWasOpen_;
    bool statusWasOpen_;
};

int ReadOneKey()
{
    for (;;) {
        KeyboardGate.Wait();
        int ch = 0, scan = 0;
        const int status = TryReadKey(ch, scan);
        KeyboardGate.Wait();
        if (status != 0) {
            ch &= 0xFF;
            scan &= 0xFF;
            if (ch == 0xE0 && scan != 0)
                ch = 0;
            return (scan << 8) | ch;
        }
        SleepMs(15);
    }
}

}  // namespace

int HandleKey()
{
    int key = ReadOneKey();
    key = ActiveEmulation().MapKey(key) & 0xFFFF;
    if (key == 0)
        return 0;  // the emulation dealt with it

    // While XOFF holds the line keys are dropped; Escape tries to release it.
    if (GetXonXoff() && XoffReceived()) {
        if (key == KEY_ESCAPE)
            ResumeTransmit();
        if (XoffReceived())
            return key;
    }

    if (key == KEY_COMMAND_MENU) {
        CommandGates gates;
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
            CommandGates gates;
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
        const int byte = out & 0xFF;
        if (byte == 10 && Config.Echo)
            LineEnd();
        SendKey(static_cast<uint8_t>(byte));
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
