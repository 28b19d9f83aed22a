/*
 * Picks one of three ways to run vrmodem from its arguments: the SSH helper when the first
 * argument is --ssh-call, the demo board on standard input and output with --board, and otherwise
 * the modem server on its pipe or pty. The helper is checked before ParseModemOptions, so its
 * positional arguments are never read as modem options.
 */
#include "vrmodem/run_modem.h"

#include <cstdio>
#include <cstdlib>

#include "platform/process/server_process.h"
#include "config/version.h"
#include "platform/process/server_process.h"
#include "vrmodem/board/demo_board.h"
#include "vrmodem/modem_options.h"
#include "vrmodem/modem_server.h"
#include "vrmodem/ssh_call.h"

namespace {

int RunBoard(const ModemOptions &options)
{
    IgnoreBrokenPipes();
    BoardOptions board;
    board.directory = options.boardDir;
    board.rows = options.rows;
    board.guestPassword = options.guestPassword;
    board.caller = options.caller;
    return RunDemoBoard(0, 1, board);
}

int Serve(const ModemOptions &options)
{
    if (options.exitWithParent) {
        // If the tie to the parent cannot be made, the program exits with 0 without serving.
        if (EndWithParent() != 0)
            return 0;
        // The parent's interrupt is its own business; the modem goes when the parent goes.
        LeaveKeyboardSignalsToParent();
    }
    IgnoreBrokenPipes();
    MakeFilesPrivate();
    // End signals become a readable byte on stopFd, which Run polls beside its other descriptors.
    int stopFd = CatchEndSignals();
    if (stopFd < 0) {
        std::fprintf(stderr, "vrmodem: cannot set up its signals\n");
        return 1;
    }
    ModemServer server(options);
    std::string error = server.Open();
    if (!error.empty()) {
        std::fprintf(stderr, "vrmodem: %s\n", error.c_str());
        return 1;
    }
    // With a pty, the slave's path is printed on standard output and flushed at once, so the
    // program that started vrmodem can read it and open the pty.
    if (server.Line().IsPty()) {
        std::printf("%s\n", server.Line().SlavePath().c_str());
        std::fflush(stdout);
    }
    server.Run(stopFd);
    server.Close();
    return 0;
}

// The helper process of an SSH call: its line on standard input and output, the connected
// socket on descriptor 3.
int RunSshHelper(int argc, const char *const argv[])
{
    IgnoreBrokenPipes();
    SshCallOptions options;
    std::string error = ParseSshCallArguments(argc, argv, options);
    if (!error.empty()) {
        std::fprintf(stderr, "vrmodem: %s\n", error.c_str());
        return 2;
    }
    return RunSshCall(options, 0, 1, 3);
}

}

int RunModemProgram(int argc, const char *const argv[])
{
    if (argc >= 2 && std::string(argv[1]) == "--ssh-call")
        return RunSshHelper(argc, argv);
    ModemOptions options;
    std::string error = ParseModemOptions(argc, argv, options);
    if (!error.empty()) {
        std::fprintf(stderr, "vrmodem: %s\nTry 'vrmodem --help' for more information.\n", error.c_str());
        return 2;
    }
    // Read once: nothing this program starts (ssh helpers, lrzsz) needs to see it.
    unsetenv(GuestPasswordVariable);
    // Version and help answer before --board or serving, and the password variable is already gone
    // by then.
    if (options.version) {
        std::printf("vrmodem (Vantorel) %s\n", VersionText);
        return 0;
    }
    if (options.help) {
        std::fputs(ModemUsage(), stdout);
        return 0;
    }
    return options.board ? RunBoard(options) : Serve(options);
}
