#include "vrmodem/board/board_call.h"
#include "vrmodem/board/board_canvas.h"
#include "vrmodem/board/board_screens.h"
#include "vrmodem/board/board_users.h"
#include "vrmodem/board/board_directory.h"

namespace {

const int LoginTries = 3;

}

ScreenEnd EndForKey(int key)
{
    return key == KEY_GONE ? ScreenEnd::HungUp : key == KEY_IDLE ? ScreenEnd::Idle : ScreenEnd::Back;
}

ScreenEnd RunLogin(BoardCall &call)
{
    BoardLine &line = call.line;
    std::vector<BoardUser> users;
    LoadUsers(BoardUsersFile(call.options), users);
    for (int attempt = 0; attempt < LoginTries; attempt++) {
        line.Send(CursorTo(LOGIN_ROW, 1) + "\x1b[0m\x1b[J");
        if (attempt > 0)
            line.Send(AnsiAttr(Attr(LIGHT_RED, BLACK)) + "Wrong user name or password. " +
                      std::to_string(LoginTries - attempt) + " more " +
                      (LoginTries - attempt == 1 ? "try." : "tries.") + "\x1b[0m");
        line.Send(CursorTo(LOGIN_ROW + 1, 1) + AnsiAttr(Attr(WHITE, BLACK)) + "User name: " +
                  AnsiAttr(Attr(YELLOW, BLACK)));
        std::string name, password;
        int r = line.ReadText(name, 30, false);
        if (r == 0) {
            line.Send(AnsiAttr(Attr(WHITE, BLACK)) + "Password: " + AnsiAttr(Attr(YELLOW, BLACK)));
            r = line.ReadText(password, 40, true);
        }
        line.Send("\x1b[0m");
        if (r != 0)
            return EndForKey(r);
        const BoardUser *user = FindUser(users, name);
        if (user && PasswordMatches(password, user->hash)) {
            call.user = user->name;
            return ScreenEnd::Back;
        }
    }
    call.goodbyeReason = "Three wrong tries: the board hangs up.";
    return ScreenEnd::Goodbye;
}

ScreenEnd RunMainMenu(BoardCall &call)
{
    for (;;) {
        call.line.Send(MainMenuScreen(call.user));
        ScreenEnd end = ScreenEnd::Back;
        int key = call.line.ReadChoice("VAFG");
        switch (key) {
        case 'V': end = RunVt100Demo(call); break;
        case 'A': end = RunGallery(call); break;
        case 'F': end = RunFileArea(call); break;
        case 'G': return ScreenEnd::Goodbye;
        default: return EndForKey(key);
        }
        if (end != ScreenEnd::Back)
            return end;
    }
}

ScreenEnd RunVt100Demo(BoardCall &call)
{
    call.line.Send(Vt100DemoScreen());
    return EndForKey(call.line.ReadKey());
}

ScreenEnd RunGallery(BoardCall &call)
{
    int piece = 0;
    const int count = GalleryPieceCount();
    for (;;) {
        call.line.Send(GalleryPiece(piece));
        int key = call.line.ReadKey();
        if (key == 'n' || key == 'N' || key == ' ' || key == KEY_RIGHT || key == KEY_DOWN)
            piece = (piece + 1) % count;
        else if (key == 'p' || key == 'P' || key == KEY_LEFT || key == KEY_UP)
            piece = (piece + count - 1) % count;
        else
            return EndForKey(key);
    }
}
