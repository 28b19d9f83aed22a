#include "platform/term/console_ncurses.h"
#include "platform/term/console_ncurses.h"
#include "platform/serial/uucp_lock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <curses.h>
#include <term.h>

#include "platform/term/cp437.h"
#include "platform/term/keymap.h"
#include "platform/thread/sync.h"

namespace {

constexpr int Columns = ConsoleBackend::Columns;
constexpr int EscDelayMs = 25;
constexpr int ContinuationMs = 15;  // wait for the rest of an escape sequence curses did not know

// State the signal handlers may touch.
struct termios g_savedModes;
char g_resetText[512];
size_t g_resetLength = 0;
volatile sig_atomic_t g_terminalTaken = 0;
volatile sig_atomic_t g_resizePending = 0;
int g_wakeWrite = -1;

std::string g_beginProblem;

// "TERM=dumb: " before what is wrong with it.
void SetBeginProblem(const char *text, bool aboutTerm = true)
{
    const char *term = std::getenv("TERM");
    g_beginProblem = aboutTerm ? std::string("TERM=") + (term ? term : "") + ": " + text : text;
}

void OnWindowChange(int)
{
    g_resizePending = 1;
    int saved = errno;
    if (g_wakeWrite >= 0) {
        char one = 'w';
        (void)!write(g_wakeWrite, &one, 1);
    }
    errno = saved;
}

void WriteAll(const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        done += size_t(n);
    }
}

std::string Capability(const char *name)
{
    const char *s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char *>(-1))
        return {};
    return s;
}

bool TermStartsWith(std::initializer_list<const char *> prefixes)
{
    const char *term = std::getenv("TERM");
    if (!term)
        return false;
    for (const char *p : prefixes)
        if (std::strncmp(term, p, std::strlen(p)) == 0)
            return true;
    return false;
}

// PC colour numbers (1 blue, 4 red) to curses ones (1 red, 4 blue).
constexpr short CursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

}  // namespace

std::atomic<int> ConsoleIceColours{0};

namespace {

// Pair 0 is the default pair, set to light grey on black, which is attribute 7; every other
// foreground/background combination gets its own pair.
short PairOf(int fg, int bg)
{
    return short((fg ^ 7) * 8 + bg);
}

// The bright backgrounds of iCE colours, on terminals with pairs to spare: 128 + fg * 8 + bg.
constexpr short BrightBackgroundPairs = 128;
short BrightPairOf(int fg, int bg) { return short(BrightBackgroundPairs + fg * 8 + (bg & 7)); }

class NcursesConsole : public ConsoleBackend {
public:
    int Begin() override;
    void End() override;
    void Suspend() override;
    void Resume() override;
    void SetRows(int rows) override;
    int TallRows() override;
    void PutCells(int row, int col, const uint8_t *cells, int count) override;
    void SetCursor(int row, int col) override;
    void SetCursorShape(int shape) override;
    void Flush() override;
    int ReadKey(int waitMs) override;
    int TerminalGone(int waitMs);
    void WakeReader() override;
    void SetKeyboardRaw() override;
    void SetInterruptKeySignal(bool on) override;
    bool HasColours() override { return hasColours_; }
    void Bell() override;
    void SetTitle(const char *text) override;

    // Restores the terminal if the lock can be had soon, else the signal-safe way.
    void RestoreAtExit();

private:
    bool Showing() const { return screen_ && !suspended_; }
    void SetUpColours();
    void PrepareResetText();
    void DrawCell(int row, int col);
    void DrawChangedRows();
    void DrawAll();
    void TakeNewSize();
    void ApplyCursor();
    void Refresh();
    void WriteCursorStyle(int shape);
    int ReadWaitingKey(bool &consumed);
    int ReadAfterEscape();
    void EndLocked();
    void ApplyInterruptKeySignal();

    TimedMutex mutex_;  // every curses call
    std::mutex shadowMutex_;  // cells_ and rowChanged_: PutCells never waits for a refresh
    std::condition_variable_any resumed_;
    SCREEN *screen_ = nullptr;
    bool suspended_ = false;
    int rows_ = 25;
    // The shadow: what the screen is to show. PutCells only copies into it and marks rows;
    // Flush hands the rows that changed to curses, cell by cell where they differ from drawn_
    // (what curses was last given), and curses sends the terminal only what changed.
    std::vector<uint8_t> cells_ = std::vector<uint8_t>(size_t(25) * Columns * 2, 0);
    std::vector<uint8_t> drawn_;
    std::vector<char> rowChanged_ = std::vector<char>(25, 1);
    bool drawnValid_ = false;
    int cursorRow_ = 0, cursorCol_ = 0;
    int cursorShape_ = 1;
    bool tooSmall_ = false;
    bool colours16_ = false;
    bool brightBackgrounds_ = false;
    std::string TitleText() const
    {
        return utf8_ ? Cp437ToUtf8(title_.c_str()) : Cp437ToAscii(title_.c_str());
    }
    bool utf8_ = true;    // the user's locale writes UTF-8; otherwise ACS and plain ASCII
    bool styleCursor_ = false;   // DECSCUSR through the Ss capability
    int shownStyle_ = -1;
    std::string styleSet_, styleReset_;
    std::string titleStart_, titleEnd_;
    bool titleStack_ = false;
    std::string title_;
    int wakePipe_[2] = {-1, -1};
    std::atomic<bool> woken_{false};
    std::atomic<bool> hasColours_{true};
    struct sigaction oldWinch_ {};
    bool interruptSignal_ = false;
    struct sigaction oldTstp_ {};
};

void NcursesConsole::SetUpColours()
{
    colours16_ = false;
    hasColours_ = has_colors();
    if (!has_colors())
        return;
    start_color();
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    colours16_ = COLORS >= 16 && COLOR_PAIRS >= 128;
    int foregrounds = colours16_ ? 16 : 8;
    for (int fg = 0; fg < foregrounds; ++fg)
        for (int bg = 0; bg < 8; ++bg) {
            short pair = PairOf(fg, bg);
            if (pair == 0 || pair >= COLOR_PAIRS)
                continue;
            short cursesFg = short(CursesColour[fg & 7] + (fg & 8 ? 8 : 0));
            init_pair(pair, cursesFg, CursesColour[bg]);
        }
    brightBackgrounds_ = colours16_ && COLOR_PAIRS >= 256;
    if (brightBackgrounds_)
        for (int fg = 0; fg < 16; ++fg)
            for (int bg = 0; bg < 8; ++bg)
                init_pair(BrightPairOf(fg, bg), short(CursesColour[fg & 7] + (fg & 8 ? 8 : 0)),
                          short(CursesColour[bg] + 8));
}

void NcursesConsole::PrepareResetText()
{
    std::string reset = Capability("sgr0") + Capability("cnorm") + Capability("rmkx") +
                        styleReset_ + Capability("rmcup");
    g_resetLength = std::min(reset.size(), sizeof g_resetText);
    std::memcpy(g_resetText, reset.data(), g_resetLength);
}

int NcursesConsole::Begin()
{
    std::lock_guard<TimedMutex> lock(mutex_);
    if (screen_)
        return 0;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        SetBeginProblem("standard input and output must be a terminal", false);
        return -1;
    }
    if (tcgetattr(STDIN_FILENO, &g_savedModes) != 0)
        return -1;

    // A UTF-8 locale shows cells through Unicode; any other keeps the user's locale and draws
    // through the terminal's line-drawing set and ASCII, never writing UTF-8 bytes.
    const char *locale = std::setlocale(LC_ALL, "");
    utf8_ = locale && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    std::setlocale(LC_NUMERIC, "C");  // printf keeps its decimal point

    if (wakePipe_[0] < 0 && pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    g_wakeWrite = wakePipe_[1];
    // Installed before curses starts so that curses leaves window changes to us.
    struct sigaction winch {};
    winch.sa_handler = OnWindowChange;
    sigemptyset(&winch.sa_mask);
    winch.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &winch, &oldWinch_);

    // Ctrl-Z is a key here. With SIGTSTP ignored before it starts, curses leaves the signal
    // alone instead of swapping its handler around every refresh.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGTSTP, &ignore, &oldTstp_);

    screen_ = newterm(nullptr, stdout, stdin);
    if (!screen_) {
        sigaction(SIGWINCH, &oldWinch_, nullptr);
        sigaction(SIGTSTP, &oldTstp_, nullptr);
        SetBeginProblem("not a terminal type known here (is TERM set?)");
        return -1;
    }
    set_term(screen_);
    // A full screen needs cursor addressing; TERM=dumb and the like have none.
    const char *cup = tigetstr("cup");
    if (cup == nullptr || cup == reinterpret_cast<const char *>(-1)) {
        endwin();
        delscreen(screen_);
        screen_ = nullptr;
        sigaction(SIGWINCH, &oldWinch_, nullptr);
        sigaction(SIGTSTP, &oldTstp_, nullptr);
        SetBeginProblem("cannot move the cursor; a full-screen terminal is needed");
        return -1;
    }
    typeahead(-1);  // a refresh never stops to look for keys between lines
    set_escdelay(EscDelayMs);
    raw();  // Ctrl-C, Ctrl-Z, Ctrl-\ and Ctrl-S are keys here, not signals or flow control
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    SetUpColours();

    styleSet_ = Capability("Ss");
    styleReset_ = Capability("Se");
    styleCursor_ = !styleSet_.empty();
    if (styleCursor_ && styleReset_.empty())
        styleReset_ = "\033[0 q";
    titleStart_ = Capability("tsl");
    titleEnd_ = Capability("fsl");
    if (titleStart_.empty() && TermStartsWith({"xterm", "rxvt", "screen", "tmux", "putty", "foot",
                                               "alacritty", "kitty", "st-", "vte", "gnome"})) {
        titleStart_ = "\033]2;";
        titleEnd_ = "\007";
    }
    titleStack_ = TermStartsWith({"xterm"});
    if (titleStack_)
        WriteAll("\033[22;0t");  // keep the user's title to give it back at the end
    PrepareResetText();
    shownStyle_ = -1;
    suspended_ = false;
    g_terminalTaken = 1;
    DrawAll();
    ApplyCursor();
    Refresh();
    ApplyInterruptKeySignal();  // the refresh put curses' own modes back
    if (!title_.empty())
        WriteAll(titleStart_ + TitleText() + titleEnd_);
    resumed_.notify_all();
    return 0;
}

void NcursesConsole::EndLocked()
{
    if (!screen_)
        return;
    if (!suspended_)
        endwin();
    if (styleCursor_)
        WriteAll(styleReset_);
    if (titleStack_)
        WriteAll("\033[23;0t");
    delscreen(screen_);
    screen_ = nullptr;
    suspended_ = false;
    g_terminalTaken = 0;
    sigaction(SIGWINCH, &oldWinch_, nullptr);
    sigaction(SIGTSTP, &oldTstp_, nullptr);
}

void NcursesConsole::End()
{
    std::lock_guard<TimedMutex> lock(mutex_);
    EndLocked();
}

void NcursesConsole::RestoreAtExit()
{
    std::unique_lock<TimedMutex> lock(mutex_, std::defer_lock);
    if (lock.try_lock_for(std::chrono::milliseconds(300)))
        EndLocked();
    else
        ConsoleRestoreTerminalFromSignal();  // a thread died holding the screen
}

void NcursesConsole::Suspend()
{
    std::lock_guard<TimedMutex> lock(mutex_);
    if (!screen_ || suspended_)
        return;
    endwin();
    if (styleCursor_)
        WriteAll(styleReset_);
    shownStyle_ = -1;
    suspended_ = true;
    g_terminalTaken = 0;
}

void NcursesConsole::Resume()
{
    std::lock_guard<TimedMutex> lock(mutex_);
    if (!screen_ || !suspended_)
        return;
    suspended_ = false;
    g_terminalTaken = 1;
    g_resizePending = 1;  // the child may have left the window another size
    clearok(curscr, TRUE);
    TakeNewSize();
    ApplyCursor();
    Refresh();
    if (!title_.empty())
        WriteAll(titleStart_ + TitleText() + titleEnd_);
    resumed_.notify_all();
}

void NcursesConsole::SetRows(int rows)
{
    std::lock_guard<TimedMutex> lock(mutex_);
    std::lock_guard<std::mutex> shadow(shadowMutex_);
    rows_ = ResizeCells(cells_, rows);
    rowChanged_.assign(size_t(rows_), 1);
    drawnValid_ = false;
    if (Showing())
        werase(stdscr);
}

int NcursesConsole::TallRows()
{
    std::lock_guard<TimedMutex> lock(mutex_);
    int height = screen_ ? LINES : 0;
    if (!screen_) {
        struct winsize size {};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0)
            height = size.ws_row;
    }
    return height >= 50 ? 50 : 43;
}

void NcursesConsole::DrawCell(int row, int col)
{
    const uint8_t *cell = &cells_[(size_t(row) * Columns + col) * 2];
    int fg = cell[1] & 0x0F, bg = (cell[1] >> 4) & 0x07;
    bool ice = (cell[1] & 0x80) && ConsoleIceColours.load(std::memory_order_relaxed);
    attr_t attrs = (cell[1] & 0x80) && !ice ? A_BLINK : A_NORMAL;
    short pair = 0;
    if (!has_colors()) {
        if (bg != 0)
            attrs |= A_REVERSE;
        if (fg & 8)
            attrs |= A_BOLD;
    } else if (colours16_) {
        pair = ice && brightBackgrounds_ ? BrightPairOf(fg, bg) : PairOf(fg, bg);
    } else {
        pair = PairOf(fg & 7, bg);
        if (fg & 8)
            attrs |= A_BOLD;  // eight colours: bright is bold
    }
    if (!utf8_) {
        // No UTF-8 on this terminal: its own line-drawing set, else an ASCII look-alike.
        Cp437Narrow narrow = Cp437ToNarrow(cell[0]);
        chtype ch = narrow.acs ? NCURSES_ACS(narrow.acs) : chtype(narrow.ascii);
        mvwaddch(stdscr, row, col, ch | attrs | COLOR_PAIR(pair));
        return;
    }
    wchar_t glyph[2] = {wchar_t(Cp437ToUnicode(cell[0])), 0};
    cchar_t c;
    setcchar(&c, glyph, attrs, pair, nullptr);
    mvwadd_wch(stdscr, row, col, &c);
}

void NcursesConsole::DrawAll()
{
    int height, width;
    getmaxyx(stdscr, height, width);
    bool small = height < rows_ || width < Columns;
    if (small) {
        werase(stdscr);
        wattrset(stdscr, A_NORMAL);
        char text[200];
        std::snprintf(text, sizeof text,
                      "This terminal is %d x %d. Vantorel needs at least 80 x %d: "
                      "please make the window larger.",
                      width, height, rows_);
        mvwaddstr(stdscr, 0, 0, text);
    } else {
        if (tooSmall_) {
            werase(stdscr);
            drawnValid_ = false;
        }
        DrawChangedRows();
    }
    tooSmall_ = small;
}

void NcursesConsole::DrawChangedRows()
{
    std::lock_guard<std::mutex> shadow(shadowMutex_);
    size_t rowBytes = size_t(Columns) * 2;
    if (!drawnValid_) {
        drawn_ = cells_;
        for (int row = 0; row < rows_; ++row)
            for (int col = 0; col < Columns; ++col)
                DrawCell(row, col);
        drawnValid_ = true;
    } else {
        for (int row = 0; row < rows_; ++row) {
            if (!rowChanged_[size_t(row)])
                continue;
            const uint8_t *now = &cells_[size_t(row) * rowBytes];
            uint8_t *was = &drawn_[size_t(row) * rowBytes];
            for (int col = 0; col < Columns; ++col) {
                if (now[2 * col] == was[2 * col] && now[2 * col + 1] == was[2 * col + 1])
                    continue;
                was[2 * col] = now[2 * col];
                was[2 * col + 1] = now[2 * col + 1];
                DrawCell(row, col);
            }
        }
    }
    std::fill(rowChanged_.begin(), rowChanged_.end(), 0);
}

void NcursesConsole::TakeNewSize()
{
    if (g_resizePending) {
        g_resizePending = 0;
        struct winsize size {};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
            resize_term(size.ws_row, size.ws_col);
        werase(stdscr);
        clearok(curscr, TRUE);
        tooSmall_ = true;  // forces a full redraw
    }
    DrawAll();
}


void NcursesConsole::ApplyCursor()
{
    if (tooSmall_ || cursorShape_ == 0) {
        curs_set(0);
        return;
    }
    curs_set(!styleCursor_ && cursorShape_ == 1 ? 2 : 1);
    wmove(stdscr, std::min(cursorRow_, rows_ - 1), std::min(cursorCol_, Columns - 1));
}

void NcursesConsole::Refresh()
{
    wrefresh(stdscr);
    if (styleCursor_ && !tooSmall_ && cursorShape_ != 0)
        WriteCursorStyle(cursorShape_);
}

void NcursesConsole::WriteCursorStyle(int shape)
{
    if (shape == shownStyle_)
        return;
    shownStyle_ = shape;
    WriteAll(tiparm(styleSet_.c_str(), shape == 1 ? 2 : 4));  // steady block, steady underline
}

void NcursesConsole::PutCells(int row, int col, const uint8_t *cells, int count)
{
    std::lock_guard<std::mutex> shadow(shadowMutex_);
    if (row < 0 || col < 0 || col >= Columns || count <= 0)
        return;
    size_t at = size_t(row) * Columns + col;
    size_t total = cells_.size() / 2;
    if (at >= total)
        return;
    size_t n = std::min(size_t(count), total - at);
    std::copy_n(cells, n * 2, cells_.begin() + at * 2);
    for (size_t r = at / Columns; r <= (at + n - 1) / Columns; ++r)
        rowChanged_[r] = 1;
}

void NcursesConsole::SetCursor(int row, int col)
{
    std::lock_guard<TimedMutex> lock(mutex_);
    cursorRow_ = std::clamp(row, 0, MaxRows - 1);
    cursorCol_ = std::clamp(col, 0, Columns - 1);
}

void NcursesConsole::SetCursorShape(int shape)
{
    std::lock_guard<TimedMutex> lock(mutex_);
    cursorShape_ = shape;
}

void NcursesConsole::Flush()
{
    std::lock_guard<TimedMutex> lock(mutex_);
    if (!Showing())
        return;
    if (g_resizePending)
        TakeNewSize();
    else
        DrawAll();
    ApplyCursor();
    Refresh();
}

// One key from what curses has waiting; consumed tells whether input was taken at all.
int NcursesConsole::ReadWaitingKey(bool &consumed)
{
    wint_t wch = 0;
    int rc = wget_wch(stdscr, &wch);
    consumed = rc != ERR;
    if (rc == ERR)
        return 0;
    if (rc == KEY_CODE_YES) {
        int code = CursesKeyCode(int(wch));
        if (code == 0)
            code = CursesNamedKeyCode(keyname(int(wch)));
        return code;
    }
    if (wch == 0x1B)
        return ReadAfterEscape();
    if (wch < 0x80)
        return DecodeKeyBytes(std::string(1, char(wch)), true).code;
    int c = UnicodeToCp437(char32_t(wch));
    return c < 0 ? 0 : CharKeyCode(c, 0);
}

// Curses gave a bare ESC: the rest of a sequence it does not know follows at once, or the
// user pressed Esc or an Alt key.
int NcursesConsole::ReadAfterEscape()
{
    std::string seq = "\033";
    KeyBytes k{KEYS_PARTIAL, 0, 0};
    while (true) {
        k = DecodeKeyBytes(seq, false);
        if (k.status != KEYS_PARTIAL)
            break;
        wint_t wch = 0;
        wtimeout(stdscr, ContinuationMs);
        int rc = wget_wch(stdscr, &wch);
        nodelay(stdscr, TRUE);
        if (rc == ERR) {
            k = DecodeKeyBytes(seq, true);
            break;
        }
        if (rc == KEY_CODE_YES) {
            if (seq.size() == 1) {  // ESC then a key curses knows: Alt held with it
                int code = CursesKeyCode(int(wch));
                if (code == 0)
                    code = CursesNamedKeyCode(keyname(int(wch)));
                return code ? WithAlt(code) : 0;
            }
            ungetch(int(wch));
            k = DecodeKeyBytes(seq, true);
            break;
        }
        if (wch >= 0x80) {
            unget_wch(wchar_t(wch));
            k = DecodeKeyBytes(seq, true);
            break;
        }
        seq += char(wch);
    }
    // Bytes after the key belong to the next one.
    for (size_t i = seq.size(); i > k.length; --i)
        ungetch(uint8_t(seq[i - 1]));
    return k.status == KEYS_COMPLETE ? k.code : 0;
}

int NcursesConsole::ReadKey(int waitMs)
{
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    while (true) {
        int wakeFd;
        {
            std::unique_lock<TimedMutex> lock(mutex_);
            // A child owns the keyboard, or the terminal was given back: wait, do not spin.
            while (!screen_ || suspended_) {
                if (woken_.exchange(false) || waitMs == 0)
                    return 0;
                if (waitMs < 0)
                    resumed_.wait(lock);
                else if (resumed_.wait_until(lock, deadline) == std::cv_status::timeout)
                    return 0;
            }
            if (g_resizePending) {
                TakeNewSize();
                ApplyCursor();
                Refresh();
            }
            bool consumed = true;
            while (consumed) {
                int code = ReadWaitingKey(consumed);
                if (code)
                    return code & 0xFFFF;
            }
            wakeFd = wakePipe_[0];
        }
        if (woken_.exchange(false))
            return 0;
        // Even a read that must not wait looks at the terminal once, to notice it has gone.
        int timeout = -1;
        bool lastLook = false;
        if (waitMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            lastLook = left.count() <= 0;
            timeout = lastLook ? 0 : int(left.count());
        }
        struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        int n = poll(fds, 2, timeout);
        if (n < 0 && errno != EINTR)
            return 0;
        if (n > 0 && (fds[1].revents & POLLIN)) {
            char drain[64];
            while (read(wakeFd, drain, sizeof drain) > 0) {
            }
        }
        if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)))
            return TerminalGone(waitMs);
        if (lastLook && !(n > 0 && (fds[0].revents & POLLIN)))
            return 0;
    }
}

// The terminal went away without a hang-up signal reaching us (or before it did): end the
// session as a hang-up would, once, and never spin on the dead descriptor afterwards.
int NcursesConsole::TerminalGone(int waitMs)
{
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true))
        kill(getpid(), SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs >= 0 ? waitMs : 1000));
    return 0;
}

void NcursesConsole::WakeReader()
{
    {
        // Under the lock, so that a reader between its check and its wait cannot miss it.
        std::lock_guard<TimedMutex> lock(mutex_);
        woken_ = true;
    }
    resumed_.notify_all();
    if (wakePipe_[1] >= 0) {
        char one = 'k';
        (void)!write(wakePipe_[1], &one, 1);
    }
}

void NcursesConsole::SetKeyboardRaw()
{
    std::lock_guard<TimedMutex> lock(mutex_);
    if (!Showing())
        return;
    raw();
    noecho();
}

void NcursesConsole::SetInterruptKeySignal(bool on)
{
    std::lock_guard<TimedMutex> lock(mutex_);
    interruptSignal_ = on;
    if (Showing())
        ApplyInterruptKeySignal();
}

// The driver raises SIGINT for Ctrl-C (VINTR) and nothing else: VQUIT and VSUSP are disabled,
// so Ctrl-\ and Ctrl-Z still arrive as keys.
void NcursesConsole::ApplyInterruptKeySignal()
{
    termios t{};
    if (tcgetattr(STDIN_FILENO, &t) != 0)
        return;
    if (interruptSignal_) {
        t.c_lflag |= ISIG;
        t.c_cc[VINTR] = 3;
        t.c_cc[VQUIT] = _POSIX_VDISABLE;
        t.c_cc[VSUSP] = _POSIX_VDISABLE;
    } else {
        t.c_lflag &= ~ISIG;
    }
    (void)tcsetattr(STDIN_FILENO, TCSANOW, &t);
}

void NcursesConsole::Bell()
{
    std::lock_guard<TimedMutex> lock(mutex_);
    if (Showing())
        beep();
}

void NcursesConsole::SetTitle(const char *text)
{
    std::lock_guard<TimedMutex> lock(mutex_);
    title_ = text ? text : "";
    if (!Showing() || titleStart_.empty())
        return;
    wrefresh(stdscr);  // curses' own output first
    WriteAll(titleStart_ + TitleText() + titleEnd_);
}

NcursesConsole &Instance()
{
    static NcursesConsole console;
    return console;
}

void CrashRestore(int sig)
{
    ConsoleRestoreTerminalFromSignal();
    RemoveUucpLocksFromSignal();
    raise(sig);  // the handler was reset: the default action ends the program
}

}  // namespace

ConsoleBackend &NcursesBackend()
{
    return Instance();
}

const char *ConsoleBeginProblem() { return g_beginProblem.c_str(); }

void ConsoleRestoreTerminal()
{
    Instance().RestoreAtExit();
}

void ConsoleRestoreTerminalFromSignal()
{
    if (!g_terminalTaken)
        return;
    g_terminalTaken = 0;
    size_t done = 0;
    while (done < g_resetLength) {
        ssize_t n = write(STDOUT_FILENO, g_resetText + done, g_resetLength - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &g_savedModes);
}

void InstallConsoleCrashRestore()
{
    struct sigaction action {};
    action.sa_handler = CrashRestore;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        sigaction(sig, &action, nullptr);
}
