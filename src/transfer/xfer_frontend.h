// Everything that starts a transfer ends here: the receive and send menus, a run with one
// protocol row (built-in engine, ASCII and message transfers, or the row's external programs),
// and the automatic download a remote sender starts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the front-end needs from the session above it: running a command through the shell
// (0 when it could be started, -1 otherwise) and the "Shell Error" window. Set by the wiring.
struct FrontEndSeams {
    int (*runCommand)(const char *command) = nullptr;
    void (*shellError)() = nullptr;
};
extern FrontEndSeams XferFrontEndSeams;

void ReceiveMenu();
void SendMenu();
// A run with row 0-19. 0 success; -1 when nothing ran (Escape, no such row); else failure.
int ReceiveWithRow(int row);
int SendWithRow(int row);

// Received-character hook: a row's auto-receive text in a received line starts its receive.
int AutoReceiveCheck(int c);
// Its cheaper forms: whether any row has an auto-receive text; the hook over a run of characters
// without CR or LF; how many such characters the run may take before one must be checked alone.
bool AutoReceiveArmed();
void AutoReceiveRun(const uint8_t *chars, size_t n);
size_t AutoReceiveQuiet();
// Runs the receive AutoReceiveCheck noted, if any: called by the receive thread after each
// byte it has shown, so the transfer runs there as the remote side asked.
void RunPendingAutoDownload();
// Whether AutoReceiveCheck noted a receive that RunPendingAutoDownload is yet to run.
bool AutoDownloadPending();

// The file names a script gives for one transfer; empty: none, the prompts are asked.
void SetScriptFileList(const char *list);

// The last name with a three-letter extension on the screen, bottom row first (rows are the
// screen's rows top to bottom, each its 80 characters). Empty when there is none.
std::string DefaultNameFromRows(const std::vector<std::string> &rows);
// The same read from the console; kept as the default file name of the prompts.
void RefreshDefaultName();
std::string DefaultFileName();

// The tune that ends a transfer when Music is on.
void PlayEndTune();

// The built-in protocol a command names by its marker: TransferType 0-5, or one of these.
enum : int { MARKER_ASCII = 100, MARKER_MESSAGE = 101, MARKER_NONE = -1 };
int MarkerOf(const char *command);
