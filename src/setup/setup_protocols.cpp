// The transfer protocol list of the Files drop-down and the editor of one row.
#include <cstdio>
#include <cstring>
#include <vector>

#include "config/config_record.h"
#include "screen/menus.h"
#include "setup/setup_frame.h"
#include "setup/setup_items.h"
#include "transfer/protocol_table.h"

namespace {

// Edits the row's fields in place through the item data pointers; nothing is copied back
// afterwards.
void EditProtocol(ProtocolEntry &row)
{
#define MOVE "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 "
#define EDIT "\xB1 INS \xB1 DEL \xB1 ARROWS \xB1 "
    static const char *const help[] = {
        MOVE "ENTER=Change protocol name",       MOVE "ENTER=Change protocol hotkey",
        MOVE "ENTER=Change ask for filename prompt", MOVE "ENTER=Change auto-download string",
        MOVE "ENTER=Change receive command #1",  MOVE "ENTER=Change receive command #2",
        MOVE "ENTER=Change send command #1",     MOVE "ENTER=Change send command #2",
    };
    // The third entry is empty: Prompt filename is a 'y' item with no text editor. Entries must
    // stay in item order.
    static const char *const edit[] = {
        EDIT "Edit protocol name",        EDIT "Edit protocol hotkey", "",
        EDIT "Edit auto-download string", EDIT "Edit receive DOS command #1",
        EDIT "Edit receive DOS command #2", EDIT "Edit send DOS command #1",
        EDIT "Edit send DOS command #2",
    };
#undef MOVE
#undef EDIT
    const int w = 22;
    MenuItem items[] = {
        SetupItem("Name", w, 20, 20, 's', nullptr, row.Name),
        SetupItem("Hotkey", w, 1, 1, 'c', nullptr, &row.HotKey),
        SetupItem("Prompt filename", w, 3, 3, 'y', nullptr, &row.PromptFlag),
        SetupItem("Auto-receive string", w, 50, 50, 's', nullptr, row.AutoReceive),
        SetupItem("Receive command 1", w, 50, 50, 's', nullptr, row.ReceiveCommand1),
        SetupItem("Receive command 2", w, 50, 50, 's', nullptr, row.ReceiveCommand2),
        SetupItem("Send command 1", w, 50, 50, 's', nullptr, row.SendCommand1),
        SetupItem("Send command 2", w, 50, 50, 's', nullptr, row.SendCommand2),
        SetupEnd(),
    };
    // Opens on item 1, the Name field.
    MenuSelect(ConfiguredMenu(1, 4, 76, 13, 74, items, help, edit, "Edit Protocol", 1));
}

}  // namespace

void ProtocolMenu()
{
    static const char *autoHelp =
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Automatically find protocols on the disk \xB1";
    static const char *editHelp =
        "\xB1 ESC=last menu \xB1 ARROWS=move \xB1 ENTER=Edit protocol                            \xB1";
    // Remembers the chosen entry so the list reopens on it; 1 is the auto-find item.
    int last = 1;
    for (;;) {
        std::vector<MenuItem> items;
        std::vector<const char *> help;
        // The list is rebuilt each pass so labels show names changed by the previous edit or by
        // RegisterProtocols.
        items.push_back(SetupItem("   auto-find protocols", 25, 0, 0, 'g', nullptr, nullptr, 'a'));
        help.push_back(autoHelp);
        for (size_t i = 0; i < ProtocolRows; i++) {
            const ProtocolEntry &row = Config.ProtocolTable[i];
            char label[40];
            // Row numbers are 1-based and padded to two cells, e.g. " 3 - Xmodem"; snprintf cuts a
            // long name to fit the 40-byte label.
            std::snprintf(label, sizeof label, "%2d - %s", static_cast<int>(i + 1), row.Name);
            items.push_back(SetupItem(label, 25, 0, 0, 'g', nullptr, nullptr, ' '));
            const char *hot = row.HotKey ? std::strchr(label, row.HotKey) : nullptr;
            // hotkeyPos is the 1-based position of the row's hot key in the label, 0 when the key
            // is 0 or absent: " 3 - Xmodem" with HotKey 'X' finds index 5 and sets 6. It replaces
            // the placeholder ' ' hot key given to SetupItem.
            items.back().hotkeyPos = hot ? static_cast<int>(hot - label) + 1 : 0;
            help.push_back(editHelp);
        }
        items.push_back(SetupEnd());
        const int chosen = MenuSelect(ConfiguredMenu(47, 1, 75, 23, 25, items.data(), help.data(), help.data(),
                                                     "Transfer Protocols", last));
        // Zero or less means the list was left.
        if (chosen <= 0)
            return;
        last = chosen;
        // Position 1 is auto-find; position n from 2 on edits row n - 2, so choosing 4 edits
        // ProtocolTable[2], labelled " 3 - ...".
        if (chosen == 1)
            RegisterProtocols();
        else
            EditProtocol(Config.ProtocolTable[chosen - 2]);
    }
}
