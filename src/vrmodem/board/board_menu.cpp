/*
 * Runs the login and the menus of a call. Each screen function returns a ScreenEnd: Back returns
 * control to the menu that called it, while HungUp, Idle and Goodbye pass straight out. RunLogin
 * checks typed names against the users file and a LoginGuard kept in the logins file, allowing
 * LoginTries attempts. Time and waits go through options.clock and options.pause when these are
 * set, otherwise the system clock and a drain of input.
 */
#include "vrmodem/board/board_call.h"
#include "vrmodem/board/board_canvas.h"
#include "vrmodem/board/board_screens.h"
#include "vrmodem/board/board_users.h"
#include "vrmodem/board/board_directory.h"
#include "vrmodem/board/login_guard.h"

#include <cstdio>
#include <ctime>

namespace {

const int LoginTries = 3;

}

ScreenEnd EndForKey(int key)
{
    // Any key that is not KEY_GONE or KEY_IDLE gives Back.
    return key == KEY_GONE ? ScreenEnd::HungUp : key == KEY_IDLE ? ScreenEnd::Idle : ScreenEnd::Back;
}

namespace {

int64_t Now(const BoardOptions &options)
{
    return options.clock ? options.clock() : static_cast<int64_t>(time(nullptr));
}

void Pause(BoardCall &call, int64_t seconds)
{
    if (seconds <= 0)
        return;
    if (call.options.pause)
        call.options.pause(static_cast<int>(seconds));
    else
        call.line.DrainInput(static_cast<int>(seconds) * 1000, static_cast<int>(seconds) * 1000);
}

void Log(const BoardOptions &options, const std::string &text)
{
    if (options.log)
        options.log(text);
    else
        std::fprintf(stderr, "vrmodem: %s\n", text.c_str());
}

std::string Minutes(int64_t seconds)
{
    // Rounds up, so 60 s gives "1 minute" and 61 s gives "2 minutes".
    int64_t minutes = (seconds + 59) / 60;
    return std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
}

}

ScreenEnd RunLogin(BoardCall &call)
{
    BoardLine &line = call.line;
    const BoardOptions &options = call.options;
    LoginGuard guard(BoardLoginsFile(options));
    std::vector<BoardUser> users;
    LoadUsers(BoardUsersFile(options), users);
    std::string refusal;
    // Every try clears the rows from LOGIN_ROW down and shows the previous refusal with the number
    // of tries left.
    for (int attempt = 0; attempt < LoginTries; attempt++) {
        line.Send(CursorTo(LOGIN_ROW, 1) + "\x1b[0m\x1b[J");
        if (attempt > 0)
            line.Send(AnsiAttr(Attr(LIGHT_RED, BLACK)) + refusal + " " +
                      std::to_string(LoginTries - attempt) + " more " +
                      (LoginTries - attempt == 1 ? "try." : "tries.") + "\x1b[0m");
        line.Send(CursorTo(LOGIN_ROW + 1, 1) + AnsiAttr(Attr(WHITE, BLACK)) + "User name: " +
                  AnsiAttr(Attr(YELLOW, BLACK)));
        std::string name, password;
        // The password is asked for only when the name ended with Enter.
        int r = line.ReadText(name, 30, false);
        if (r == 0) {
            line.Send(AnsiAttr(Attr(WHITE, BLACK)) + "Password: " + AnsiAttr(Attr(YELLOW, BLACK)));
            r = line.ReadText(password, 40, true);
        }
        line.Send("\x1b[0m");
        if (r != 0)
            return EndForKey(r);
        // A locked name gets no password check and no new failure recorded, but still uses one of
        // the tries.
        if (int64_t locked = guard.LockedFor(name, Now(options))) {
            refusal = "Too many wrong passwords: this user name is locked for " + Minutes(locked) + ".";
            continue;
        }
        // A caller who hung up during the wait after a miss waits the rest before the next try.
        Pause(call, guard.WaitBeforeTry(name, options.caller, Now(options)));
        const BoardUser *user = FindUser(users, name);
        if (user && PasswordMatches(password, user->hash)) {
            guard.Succeeded(name, options.caller, Now(options));
            call.user = user->name;
            return ScreenEnd::Back;
        }
        bool lockedNow = false;
        const int64_t now = Now(options);
        // Failed returns the delay before the next try and sets lockedNow when this failure locked
        // the name, which is logged once here.
        const int64_t delay = guard.Failed(name, options.caller, now, lockedNow);
        if (lockedNow)
            Log(options, LogTime(now) + " the demo board locks the user name '" +
                             PrintableAscii(name, 30) + "' for " + Minutes(LoginGuard::LockSeconds) +
                             " after " + std::to_string(LoginGuard::LockAfter) +
                             " wrong passwords within " + Minutes(LoginGuard::WindowSeconds) +
                             " (the last from " + options.caller + ")");
        refusal = "Wrong user name or password.";
        Pause(call, delay);
    }
    call.goodbyeReason = "Three wrong tries: the board hangs up.";
    return ScreenEnd::Goodbye;
}

ScreenEnd RunMainMenu(BoardCall &call)
{
    for (;;) {
        call.line.Send(MainMenuScreen(call.user));
        ScreenEnd end = ScreenEnd::Back;
        // The lower-case letters are accepted too, because ReadChoice raises them. Any negative
        // key falls to EndForKey.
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
        // Adding count before the modulo keeps the previous-piece step from going negative: from
        // piece 0 with three pieces it gives 2.
        if (key == 'n' || key == 'N' || key == ' ' || key == KEY_RIGHT || key == KEY_DOWN)
            piece = (piece + 1) % count;
        else if (key == 'p' || key == 'P' || key == KEY_LEFT || key == KEY_UP)
            piece = (piece + count - 1) % count;
        else
            return EndForKey(key);
    }
}
