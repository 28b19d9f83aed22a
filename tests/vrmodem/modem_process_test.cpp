// vrmodem as a process: its command line, one modem per pipe, what it leaves behind, the pty
// it can serve instead of the pipe, and the board's child process.
#include <gtest/gtest.h>

#include <termios.h>

#include "modem_fixture.h"
#include "platform/fd_io.h"
#include "platform/serial.h"
#include "vrmodem/modem_call.h"

namespace {

namespace fs = std::filesystem;

// Runs vrmodem with args to its end; its exit status and what it wrote.
int RunToEnd(const std::vector<std::string> &args, std::string &output, const std::string &scratch)
{
    // The file sits in the caller's scratch directory; O_TRUNC empties what an earlier run left
    // there, so the output read back belongs to this run alone.
    std::string file = scratch + "/output";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Duplicates the new stdout onto descriptor 2, so usage errors written to stderr land in the
    // same file as help text written to stdout.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<std::string> all = {ModemBinary()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (const std::string &a : all)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    // argv[0] is the full path from ModemBinary(), because posix_spawn does no PATH search; a
    // failed spawn is reported as -1, which is a status the modem itself never returns.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        return -1;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(file);
    output.assign(std::istreambuf_iterator<char>(in), {});
    // A modem ended by a signal also gives -1, so it can never match an expected status of 0, 1 or
    // 2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Polls every 10 ms for up to ms milliseconds (500 checks by default) until nothing exists at
// path, and returns false if something is still there at the end.
bool WaitGone(const std::string &path, int ms = 5000)
{
    for (int i = 0; i < ms / 10; ++i) {
        std::error_code ignored;
        // symlink_status does not follow links, so a dangling symlink still counts as present; the
        // error_code overload turns a missing path into a not-found status instead of throwing.
        if (!fs::exists(fs::symlink_status(path, ignored)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(ModemProcess, CommandLinesItRefusesAndItsHelp)
{
    ScratchDir scratch("vr-modem-");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    // Bad usage (a malformed option or a missing value) ends with 2; an option that parses but
    // cannot be carried out ends with 1; --help ends with 0.
    const Case cases[] = {
        {{"--help"}, 0, "no modem lines"},
        {{"--speed", "fast"}, 2, "vrmodem: --speed needs a number"},
        {{"--frobnicate"}, 2, "vrmodem: unknown option '--frobnicate'"},
        {{"--pipe"}, 2, "vrmodem: --pipe needs a value"},
        {{"--pipe", "\\PIPE\\"}, 1, "is not a usable pipe name"},
        {{"--pty", scratch.Path() + "/no/such/dir/link"}, 1, "/no/such/dir/link: No such file or directory"},
    };
    for (const Case &c : cases) {
        std::string output;
        // The argument and the captured output are streamed into the failure message, so a failing
        // case can be told apart from the rest of the table.
        EXPECT_EQ(RunToEnd(c.args, output, scratch.Path()), c.status) << c.args[0] << ": " << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
    // A file of the user's where the pty's link should go is left as it is.
    std::string file = scratch.Path() + "/notes.txt";
    // The temporary stream is destroyed at the end of this statement, which flushes "mine" to disk
    // before the modem runs.
    std::ofstream(file) << "mine";
    std::string output;
    EXPECT_EQ(RunToEnd({"--pty", file}, output, scratch.Path()), 1);
    EXPECT_NE(output.find("exists and is not a symbolic link"), std::string::npos) << output;
    std::ifstream in(file);
    // Reading the file back proves the modem refused the path without truncating it or replacing
    // it with its link.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "mine");
}

TEST(ModemProcess, OnePipeOneModem)
{
    ModemProcess modem;
    ASSERT_TRUE(fs::is_socket(modem.SocketPath()));
    std::string output;
    // Asks for the same pipe name the fixture's modem already serves; the output file goes in that
    // modem's scratch directory.
    EXPECT_EQ(RunToEnd({"--pipe", "\\PIPE\\TESTMODEM"}, output, modem.Scratch()), 1);
    EXPECT_NE(output.find("vrmodem: " + modem.SocketPath() + " is already in use"), std::string::npos) << output;
    ModemClient client(modem.SocketPath());
    // The refused second process must not have disturbed the first, which still answers on the
    // shared socket.
    EXPECT_TRUE(client.Command("AT", "OK")) << "the first modem still serves its pipe";
}

TEST(ModemProcess, ASocketLeftByAKilledModemIsReplaced)
{
    ModemProcess killed;
    // 128 plus the signal number is how Stop reports a modem killed by a signal, so SIGKILL gives
    // 137; a killed process gets no chance to unlink its socket.
    ASSERT_EQ(killed.Stop(SIGKILL), 128 + SIGKILL);
    ASSERT_TRUE(fs::is_socket(killed.SocketPath()));
    // The new modem must take over the stale socket path rather than refuse it as in use, as
    // happened in OnePipeOneModem.
    int next = ModemProcess::Start({ModemBinary(), "--pipe", "\\PIPE\\TESTMODEM"});
    ASSERT_GT(next, 0);
    int fd = -1;
    // Retries the connection every 10 ms for up to about 5 s, because the new modem has to remove
    // the old socket and bind a new one first.
    for (int i = 0; i < 500 && fd < 0; ++i) {
        fd = UnixConnect(killed.SocketPath().c_str());
        if (fd < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(fd, 0);
    Reader reader(fd);
    SendAll(fd, "AT\r");
    EXPECT_TRUE(reader.WaitFor("OK"));
    close(fd);
    kill(next, SIGTERM);
    int status = 0;
    waitpid(next, &status, 0);
    // An exit status of 0 shows that SIGTERM ended the replacement in order.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ModemProcess, EndSignalsLeaveNothingBehind)
{
    // Each pass builds a fresh server and modem, so every signal is tested on a live call.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        LoopbackServer server;
        ModemProcess modem(RawEntry(server));
        ModemClient client(modem.SocketPath());
        ASSERT_TRUE(client.Command("ATD100", "CONNECT")) << signal;
        ASSERT_TRUE(server.Accept()) << signal;
        // Stop returning 0 means the modem caught the signal and exited normally instead of dying
        // of it.
        EXPECT_EQ(modem.Stop(signal), 0) << signal;
        EXPECT_TRUE(server.Received().WaitClosed()) << signal;
        EXPECT_TRUE(client.Received().WaitClosed()) << signal;
        // Checks for the socket, the lines file and the lock file next to the socket; any one of
        // them left behind fails the test.
        for (const std::string &left : {modem.SocketPath(), ModemLinesPath(modem.SocketPath()),
                                        modem.SocketPath() + ".lock"})
            EXPECT_FALSE(fs::exists(left)) << left << " after signal " << signal;
    }
}

TEST(ModemProcess, ItEndsWithTheProgramThatStartedIt)
{
    ScratchDir scratch("vr-modem-");
    std::string runtime = scratch.Path() + "/run";
    mkdir(runtime.c_str(), 0700);
    // Set before PipePath and before the shell is started, so the test and the modem it launches
    // see the same runtime directory inside the scratch area.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    std::string socketPath = PipePath("\\PIPE\\ORPHAN");
    // The shell starts the modem and ends; the modem must not outlive it.
    std::string script = "'" + ModemBinary() + "' --exit-with-parent --pipe '\\PIPE\\ORPHAN' & sleep 1";
    int shell = ModemProcess::Start({"/bin/sh", "-c", script});
    ASSERT_GT(shell, 0);
    // Waits up to about 5 s, in 10 ms steps, for the modem to create its socket.
    for (int i = 0; i < 500 && !fs::is_socket(socketPath); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::is_socket(socketPath));
    // Reaping the shell here means the modem's parent is surely gone before the socket's removal
    // is checked.
    waitpid(shell, nullptr, 0);
    EXPECT_TRUE(WaitGone(socketPath)) << "the modem ended in order and removed its socket";
    unsetenv("XDG_RUNTIME_DIR");
}

// Ctrl-C on the terminal of the program that started the modem signals that program's whole
// process group (a script's modem started with & is in it). The modem is not the program's
// to interrupt: it stays up and answers, and still ends with its parent.
TEST(ModemProcess, TheParentsInterruptDoesNotEndTheModem)
{
    ScratchDir scratch("vr-modem-");
    std::string runtime = scratch.Path() + "/run";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    std::string socketPath = PipePath("\\PIPE\\INTERRUPTED");
    // The parent (as scripts/demo.sh) survives the interrupt and waits for its modem.
    std::string script = "trap : INT; '" + ModemBinary() +
                         "' --exit-with-parent --pipe '\\PIPE\\INTERRUPTED' & m=$!; "
                         "while kill -0 $m 2>/dev/null; do wait $m; done";
    pid_t shell = fork();
    ASSERT_GE(shell, 0);
    if (shell == 0) {
        // The child and the parent both set the group, so the group exists before the test signals
        // it, whichever process runs first.
        setpgid(0, 0);   // the group a terminal would signal
        execl("/bin/bash", "bash", "-c", script.c_str(), static_cast<char *>(nullptr));
        // Reached only if execl fails; _exit avoids running the test process's atexit handlers and
        // flushing its buffers from inside the child.
        _exit(127);
    }
    setpgid(shell, shell);
    for (int i = 0; i < 500 && !fs::is_socket(socketPath); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::is_socket(socketPath));
    {
        ModemClient client(socketPath);
        ASSERT_TRUE(client.Command("AT", "OK"));
        // A negative pid sends SIGINT to every process in the shell's group, which includes the
        // backgrounded modem, just as a terminal's Ctrl-C would.
        kill(-shell, SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));   // a wrongly ending modem goes now
        EXPECT_TRUE(client.Command("AT", "OK")) << "the modem ended on its parent's interrupt";
    }
    EXPECT_TRUE(fs::is_socket(socketPath));
    // SIGKILL cannot be trapped, so the shell ends at once and the modem is left without its
    // parent.
    kill(shell, SIGKILL);
    waitpid(shell, nullptr, 0);
    EXPECT_TRUE(WaitGone(socketPath)) << "the modem still ends with its parent";
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(ModemProcess, APtyServesTheModemToAnyTerminalProgram)
{
    LoopbackServer server;
    // The fixture's modem writes the directory file; the pty modem reads the same file through
    // --directory, so ATD100 reaches this server.
    ModemProcess modem(RawEntry(server));  // its directory; the pty modem is a second one
    std::string link = modem.Scratch() + "/ttyModem";
    int pid = ModemProcess::Start({ModemBinary(), "--pty", link, "--directory", modem.Scratch() + "/VRMODEM.DIR"});
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 500 && !fs::is_symlink(link); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::is_symlink(link));

    // Two rounds show that after one terminal program closes the pty, another can open it and
    // place a new call.
    for (int round = 0; round < 2; ++round) {
        int fd = open(link.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        termios t{};
        tcgetattr(fd, &t);
        // Raw mode stops the pty's line discipline from translating CR and echoing input, so the
        // bytes match what the modem sends.
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
        Reader reader(fd);
        auto command = [&](const std::string &line, const std::string &answer) {
            (void)!write(fd, (line + "\r").data(), line.size() + 1);
            return reader.WaitFor(answer);
        };
        ASSERT_TRUE(command("AT", "OK")) << round << ": " << reader.Seen();
        ASSERT_TRUE(command("ATD100", "CONNECT 38400")) << round;
        ASSERT_TRUE(server.Accept());
        server.Send("over the pty");
        EXPECT_TRUE(reader.WaitFor("over the pty"));
        // Closing the last descriptor on the pty is what hangs up the call, so the server sees its
        // connection close.
        close(fd);  // the terminal program goes: the call ends
        EXPECT_TRUE(server.Received().WaitClosed()) << round;
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link))) << "the link goes with the modem";
}

TEST(ModemProcess, ACallToTheBoardEndsWithItsProcess)
{
    ScratchDir scratch("vr-modem-");
    std::string script = scratch.Path() + "/board.sh";
    // The script exits with 9 unless its first argument is --board; otherwise it becomes cat and
    // echoes whatever the call sends it.
    std::ofstream(script) << "#!/bin/sh\n[ \"$1\" = --board ] || exit 9\nexec cat\n";
    chmod(script.c_str(), 0700);
    CallSettings settings;
    settings.program = script;
    DialTarget board;
    board.kind = CallKind::Board;

    ModemCall call;
    call.Dial(board, settings, 0, 1000);
    // A board call is expected to be Up after a single Advance.
    ASSERT_EQ(call.Advance(0), ModemCall::Progress::Up);
    int child = call.ChildPid();
    ASSERT_GT(child, 0);
    const std::string hello = "hello board";
    call.Send(reinterpret_cast<const uint8_t *>(hello.data()), hello.size());
    std::string back;
    // Each pass flushes what is waiting to be sent, waits up to 10 ms for input and appends up to
    // 1024 bytes; it gives up after 500 passes.
    for (int i = 0; i < 500 && back.size() < hello.size(); ++i) {
        call.Flush();
        pollfd p{call.PollFd(), POLLIN, 0};
        poll(&p, 1, 10);
        ASSERT_TRUE(call.Receive(back, 1024));
    }
    EXPECT_EQ(back, hello) << "the board talks on the call's descriptor";
    call.HangUp();
    // kill with signal 0 fails once the child has been reaped, so this confirms HangUp both ended
    // the board and collected it.
    EXPECT_NE(kill(child, 0), 0) << "hanging up ends the board and reaps it";

    // A board that ends on its own ends the call.
    std::ofstream(script) << "#!/bin/sh\nprintf goodbye\n";
    call.Dial(board, settings, 0, 1000);
    ASSERT_EQ(call.Advance(0), ModemCall::Progress::Up);
    back.clear();
    bool up = true;
    for (int i = 0; i < 500 && up; ++i) {
        pollfd p{call.PollFd(), POLLIN, 0};
        poll(&p, 1, 10);
        // Receive returns false once the board's end has been seen; the output it wrote before
        // exiting must still arrive in back.
        up = call.Receive(back, 1024);
    }
    EXPECT_FALSE(up);
    EXPECT_EQ(back, "goodbye");
}

TEST(ModemProcess, TheDemoBoardAnswersItsNumber)
{
    ModemProcess modem;  // no directory file: the board's number is built in
    ModemClient client(modem.SocketPath());
    ASSERT_TRUE(client.Command("ATDT555-0100", "CONNECT 38400"));
    EXPECT_EQ(modem.LinesBecome(MODEM_CTS | MODEM_DSR | MODEM_DCD), MODEM_CTS | MODEM_DSR | MODEM_DCD);
    client.Close();
    // The board's process goes with the caller.
    std::string children = "/proc/" + std::to_string(modem.Pid()) + "/task/" + std::to_string(modem.Pid()) + "/children";
    // Starts non-empty so that the loop runs at least once; it then polls for up to about 3 s.
    std::string list = "x";
    for (int i = 0; i < 300 && !list.empty(); ++i) {
        std::ifstream in(children);
        list.assign(std::istreambuf_iterator<char>(in), {});
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(list, "") << "no board left running";
}

}
