// The phone-book prompts on the real screen.
#include "config/config_record.h"
#include "dialer/phone_book.h"
#include "screen/console.h"
#include "screen/message_box.h"
#include "screen/prompts.h"

namespace {

void ScreenStatus(const char *text)
{
    ShowStatusText(text, Config.StatusRow);
}

int ScreenAskLine(const char *title, char *text, size_t size, int row)
{
    return PromptLine(text, size, title, row);
}

void ScreenNotice(const char *title, const char *const *lines, size_t count)
{
    // The box is sized to the number of lines and is 66 columns wide.
    OpenMessageBox(title, static_cast<int>(count), 66);
    for (size_t i = 0; i < count; i++)
        ConsolePrintf(i == 0 ? "%s" : "\n\r%s", lines[i]);
    WaitKeyCode();
    CloseMessageBox();
}

} // namespace

void UsePhoneBookScreenUi()
{
    // Replaces all three hooks together, so every later prompt and notice uses the screen.
    PhoneUi = {ScreenStatus, ScreenAskLine, ScreenNotice};
}
