// The Modem drop-down: the port configuration and the modem command strings.
#include <cstdio>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "platform/serial/device_watch.h"
#include "setup/setup_frame.h"
#include "setup/setup_items.h"
#include "setup/setup_menus.h"

namespace {

// The only display of Port, DataBits, Parity and StopBits in the port menu: the 'f' items show
// these buffers, so ShowPortChoices must rerun after each change. PortText holds the longest form,
// "COM9:"-style text or "Pipe".
char PortText[12], DataBitsText[8], ParityText[8], StopBitsText[8];

void ShowPortChoices()
{
    // Port 9 is shown as "Pipe", any other value as "COMn:".
    if (Config.Port == 9)
        std::snprintf(PortText, sizeof PortText, "Pipe");
    else
        std::snprintf(PortText, sizeof PortText, "COM%d:", Config.Port);
    std::snprintf(DataBitsText, sizeof DataBitsText, "%d", Config.DataBits);
    static const char *const parities[] = {"None", "Even", "Odd"};
    // A stored parity outside 0-2 is displayed as "None" but left unchanged in Config.
    std::snprintf(ParityText, sizeof ParityText, "%s",
                  Config.Parity >= 0 && Config.Parity <= 2 ? parities[Config.Parity] : "None");
    std::snprintf(StopBitsText, sizeof StopBitsText, "%d", Config.StopBits);
}

void StepPort(void *)
{
    // Cycles 1, 2 … 8, 9 (Pipe), then back to 1; any value outside 1-8, 9 included, becomes 1.
    Config.Port = static_cast<int16_t>(Config.Port >= 1 && Config.Port <= 8 ? Config.Port + 1 : 1);
    ShowPortChoices();
}

void StepDataBits(void *)
{
    // Toggles 7 and 8; any other stored value becomes 7.
    Config.DataBits = static_cast<int16_t>(Config.DataBits == 7 ? 8 : 7);
    ShowPortChoices();
}

void StepParity(void *)
{
    // Cycles 0, 1, 2, 0 (None, Even, Odd); any other value becomes 0.
    Config.Parity = static_cast<int16_t>(Config.Parity == 0 ? 1 : Config.Parity == 1 ? 2 : 0);
    ShowPortChoices();
}

void StepStopBits(void *)
{
    // Toggles 1 and 2; any other value becomes 1. Each step refreshes the buffers so the item
    // shows the new setting.
    Config.StopBits = static_cast<int16_t>(Config.StopBits == 1 ? 2 : 1);
    ShowPortChoices();
}

// Adapts PortMenu to the void(void *) item callback of the Modem drop-down.
void OpenPortMenu(void *)
{
    PortMenu();
}

// A long by-id name keeps its folder and its end, where the serial number and port are.
std::string ShortDeviceName(const std::string &name, size_t cells)
{
    // A name that fits is returned unchanged.
    if (name.size() <= cells)
        return name;
    // Without a '/', rfind gives npos and npos + 1 wraps to 0, so no folder is kept.
    const size_t folder = name.rfind('/') + 1;
    // Folder, "...", then the tail filling the rest: with cells 30,
    // "/dev/serial/by-id/usb-X_Y_123456789-if00-port0" keeps its 18-character folder and the last
    // 30 - 18 - 3 = 9 characters, "/dev/serial/by-id/...f00-port0".
    return name.substr(0, folder) + "..." + name.substr(name.size() - (cells - folder - 3));
}

// The serial devices found here, by-id names first, in a list under the port menu: what -D
// or VR_COMn can name. Any choice closes it.
void DeviceListMenu(void *)
{
    // MostCells leaves two bytes of the label buffer: one for the leading space and one for the
    // terminator.
    constexpr size_t MostShown = 12, MostCells = sizeof(MenuItem::label) - 2;
    const std::vector<std::string> devices = ListSerialDevices();
    std::vector<std::string> labels;
    for (const std::string &device : devices) {
        // More than 12 devices show 11 names and a twelfth row counting the rest: 20 devices give
        // 11 names and " ... and 9 more".
        if (labels.size() == MostShown - 1 && devices.size() > MostShown) {
            labels.push_back(" ... and " + std::to_string(devices.size() - labels.size()) + " more");
            break;
        }
        labels.push_back(" " + ShortDeviceName(device, MostCells));
    }
    // The list always has at least one row, so the drop-down is never empty.
    if (labels.empty())
        labels.push_back(" No serial devices found");
    const int w = 60;
    std::vector<MenuItem> items;
    std::vector<const char *> help;
    for (const std::string &label : labels) {
        // Rows are type 'r' with no callback: choosing one only closes the list, and each gets the
        // same help text.
        items.push_back(SetupItem(label.c_str(), w, 0, 0, 'r', nullptr, nullptr, '\x01'));
        help.push_back("\xB1 ESC=last menu \xB1 ARROWS=move \xB1 -D NAME or VR_COMn=NAME opens a device");
    }
    items.push_back(SetupEnd());
    // The box grows with the rows: border at row 9, items from row 10, bottom border at 10 + n;
    // three devices put it at row 13.
    const int top = 9, bottom = top + static_cast<int>(labels.size()) + 1;
    // leftRightLeave is left out, so it takes the member's default.
    RunDropDown({14, top, 14 + w + 3, bottom, 15, 14 + w + 1, items.data(), help.data(), help.data()});
}

void ModemCommandsMenu(void *)
{
    // One help text per item position, separators included as empty strings, so the index of a
    // text is the index of its item; edit below follows the same layout.
    static const char *const help[] = {
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change modem initialization string",
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change modem dial prefix",
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change modem dial postfix",
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change modem hangup string",
        "",
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change message modem returns upon connect",
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change unable to connect message #1",
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change unable to connect message #2",
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change unable to connect message #3",
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change unable to connect message #4",
        "",
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change modem error message",
    };
    static const char *const edit[] = {
        "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit modem initialization string",
        "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit modem dial prefix string",
        "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit modem dial postfix string",
        "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit modem hangup string",
        "",
        "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit modem returns upon connecting",
        "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit unable to connect message #1",
        "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit unable to connect message #2",
        "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit unable to connect message #3",
        "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit unable to connect message #4",
        "",
        "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit modem error message",
    };
    const int w = 25;
    // Each string item edits its Config buffer in place, showing 30 cells and taking up to 60
    // characters for the init string and 30 for the others. The CONNECT item passes no hot key, so
    // its first capital letter, 'C', is used.
    MenuItem items[] = {
        SetupItem(" Modem Initialization", w, 30, 60, 's', nullptr, Config.ModemInit, 'I'),
        SetupItem(" Modem Dial Prefix", w, 30, 30, 's', nullptr, Config.DialPrefix, 'P'),
        SetupItem(" Modem Dial Postfix", w, 30, 30, 's', nullptr, Config.DialPostfix, 'o'),
        SetupItem(" Modem Hangup Command", w, 30, 30, 's', nullptr, Config.ModemHangup, 'H'),
        SetupSeparator(w),
        SetupItem(" CONNECT message     ", w, 30, 30, 's', nullptr, Config.ConnectString),
        SetupItem(" Unable to connect #1", w, 30, 30, 's', nullptr, Config.NoConnect1, '1'),
        SetupItem(" Unable to connect #2", w, 30, 30, 's', nullptr, Config.NoConnect2, '2'),
        SetupItem(" Unable to connect #3", w, 30, 30, 's', nullptr, Config.NoConnect3, '3'),
        SetupItem(" Unable to connect #4", w, 30, 30, 's', nullptr, Config.NoConnect4, '4'),
        SetupSeparator(w),
        SetupItem(" Modem error message ", w, 30, 30, 's', nullptr, Config.ModemErrorString, 'e'),
        SetupEnd(),
    };
    RunDropDown({10, 5, 68, 18, 11, 66, items, help, edit});
}

}  // namespace

void PortMenu()
{
    // Nine texts for nine items, the separator's entry empty.
    static const char *const help[] = {
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change communications port",
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change baud rate (speed)",
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change data bits",
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change parity - NONE, EVEN, or ODD",
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change number of stop bits (1 or 2)",
        "",
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Toggle locked baud rate on or off",
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Change the named pipe of a network modem",
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=List the serial devices found here",
    };
    // Only Baud Rate and Named pipe open a text editor and get their own lines; the other entries
    // reuse help.
    static const char *const edit[] = {
        help[0],
        "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit baud rate(speed) COMMON RATES:300,1200,2400,9600",
        help[2],
        help[3],
        help[4],
        "",
        help[6],
        "ARROWS=move \xB1 INS \xB1 DEL \xB1 Edit the pipe name (port Pipe), e.g. \\PIPE\\MODEM",
        help[8],
    };
    // Must run before the items are built so the four text buffers hold the current values.
    ShowPortChoices();
    const int w = 20;
    // 'f' items call their Step function on Enter to cycle the value. Baud Rate edits Config.Speed
    // as a number, the field ConfigNumberRange matches without a member pointer; Devices here...
    // opens the list of found devices.
    MenuItem items[] = {
        SetupItem(" Comm device", w, 5, 5, 'f', StepPort, PortText),
        SetupItem(" Baud Rate", w, 6, 6, 'l', nullptr, &Config.Speed),
        SetupItem(" Data Bits", w, 1, 1, 'f', StepDataBits, DataBitsText),
        SetupItem(" Parity", w, 4, 4, 'f', StepParity, ParityText),
        SetupItem(" StopBits", w, 1, 1, 'f', StepStopBits, StopBitsText),
        SetupSeparator(w),
        SetupItem(" Locked Port", w, 3, 3, 'o', nullptr, &Config.LockedPort),
        SetupItem(" Named pipe", w, 10, 60, 's', nullptr, Config.PipeName),
        SetupItem(" Devices here...", w, 0, 0, 'f', DeviceListMenu, nullptr, 'v'),
        SetupEnd(),
    };
    // No leftRightLeave is passed, so arrows do not close this menu when it is opened from the
    // Modem drop-down or on its own.
    RunDropDown({10, 4, 45, 14, 11, 42, items, help, edit});
}

int ModemDropDown(bool leftRightLeave)
{
    static const char *const help[] = {
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Port configuration menu",
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Modem commands menu",
    };
    static const char *const edit[] = {
        "ARROWS=move \xB1 ENTER=Port configuration menu",
        "ARROWS=move \xB1 ENTER=Modem commands menu",
    };
    // Both items only open submenus; nothing is edited in this drop-down itself.
    MenuItem items[] = {
        SetupItem(" Port Configuration...", 23, 0, 0, 'f', OpenPortMenu, nullptr),
        SetupItem(" Modem Commands...", 23, 0, 0, 'f', ModemCommandsMenu, nullptr),
        SetupEnd(),
    };
    // The result goes back to OpenDropDown, so an arrow that closes this drop-down reaches
    // SetupMenu.
    return RunDropDown({2, 2, 26, 5, 3, 25, items, help, edit, leftRightLeave});
}
