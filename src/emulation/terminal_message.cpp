/*
 * Draws a program message through the active emulation in the message colours, then puts the
 * console attribute back as it was.
 */
#include "emulation/terminal_message.h"

#include "config/config_record.h"
#include "emulation/emulation.h"
#include "screen/console.h"
#include "screen/term_screen.h"

void ShowTerminalMessage(const char *text)
{
    // The current attribute is read first so that it can be restored after the message changes the
    // colours.
    TextInfo info;
    GetTextInfo(info);
    SetTextColor(Config.MessageFg);
    SetTextBackground(Config.TerminalBg);
    // The hold object lives until the end of the function, so it covers the whole EmulateMessage
    // call.
    TermWriterHold hold;
    EmulateMessage(text ? text : "", Config.MessageFg, Config.TerminalBg);
    SetTextAttr(info.attribute);
}
