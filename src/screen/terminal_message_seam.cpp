#include "screen/terminal_message_seam.h"

#if __has_include("emulation/emulation.h")
#include "emulation/emulation.h"

void EmulateMessageText(const char *text)
{
    EmulateText(text);
    EmulationOps.Refresh();
}
#else
#include "screen/console.h"

// Without the emulations the text goes straight to the console.
void EmulateMessageText(const char *text)
{
    ConsolePuts(text);
}
#endif
