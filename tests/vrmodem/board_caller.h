// A caller of the demo board for tests: the board runs in a thread on one end of a socket
// pair, the test types and reads on the other, and lrzsz can take over the caller's end.
#pragma once
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "../support/scratch_dir.h"
#include "platform/process/child_on_descriptors.h"
#include "platform/net/descriptor_io.h"
#include "vrmodem/board/demo_board.h"
#include "vrmodem/modem_call.h"

class BoardCaller {
public:
    explicit BoardCaller(const BoardOptions &options)
    {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return;
        fd_ = fds[0];
        board_ = std::thread([this, options, boardFd = fds[1]] {
            result_ = RunDemoBoard(boardFd, boardFd, options);
            close(boardFd);
        });
    }
    // The built program serves the call as the modem starts it: "vrmodem --board".
    BoardCaller(const std::string &boardDir, const char *program)
    {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return;
        fd_ = fds[0];
        const char *argv[] = {program, "--board", "--board-dir", boardDir.c_str(), nullptr};
        int pid = StartChildOnDescriptors(argv, fds[1], fds[1], nullptr);
        close(fds[1]);
        board_ = std::thread([this, pid] {
            // Bounded: a board that never ends fails the test instead of hanging it.
            for (int i = 0; i < 1200 && pid > 0; i++) {
                if (ChildHasEnded(pid, &result_) != 0)
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            KillChild(pid);
            result_ = -3;
        });
    }
    ~BoardCaller()
    {
        HangUp();
        if (board_.joinable())
            board_.join();
    }

    void Type(const std::string &keys) { WriteAllQuietly(fd_, keys.data(), keys.size()); }

    // Reads until marker has arrived (true) or the board has gone quiet for a long while or
    // hung up (false). Everything read is kept in Seen(); a byte at a time, so nothing meant
    // for a transfer program started next is taken.
    bool WaitFor(const std::string &marker)
    {
        size_t from = seen_.size();
        while (seen_.find(marker, from) == std::string::npos) {
            char c;
            if (WaitForInput(fd_, 20000) != 1 || ReadUpTo(fd_, &c, 1) != 1)
                return false;
            seen_ += c;
        }
        last_ = seen_.substr(from);
        return true;
    }
    const std::string &Seen() const { return seen_; }
    // The end of what came, for failure messages.
    std::string Tail() const { return seen_.substr(seen_.size() > 300 ? seen_.size() - 300 : 0); }
    // What the last WaitFor read.
    const std::string &Last() const { return last_; }

    // Runs an lrzsz program on the caller's end in dir until it ends; its exit status.
    int RunPeer(std::initializer_list<const char *> args, const std::string &dir)
    {
        std::vector<const char *> argv(args);
        argv.push_back(nullptr);
        int pid = StartChildOnDescriptors(argv.data(), fd_, fd_, dir.c_str());
        if (pid < 0)
            return -1;
        int status = -1;
        for (int i = 0; i < 1200 && ChildHasEnded(pid, &status) == 0; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (ChildHasEnded(pid, &status) == 0) {
            KillChild(pid);
            return -2;
        }
        return status;
    }

    // The caller hangs up; the board's result once it has ended.
    int HangUp()
    {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
        if (board_.joinable())
            board_.join();
        return result_;
    }
    // The board's result after it ended by itself (the caller's end stays open till then).
    int Result()
    {
        if (board_.joinable())
            board_.join();
        return result_;
    }

    bool LogIn(const std::string &name = "guest", const std::string &password = "demo")
    {
        return WaitFor("User name: ") && (Type(name + "\r"), WaitFor("Password: ")) &&
               (Type(password + "\r"), WaitFor("Your choice:"));
    }

private:
    int fd_ = -1;
    std::thread board_;
    int result_ = -99;
    std::string seen_, last_;
};

inline std::string FileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Dials the board through the modem program, as the terminal does, and reads until its
// "User name: " prompt: what the board showed before it.
inline std::string DialBoardUntilUserName(ModemCall &call, const CallSettings &settings)
{
    DialTarget board;
    board.kind = CallKind::Board;
    call.Dial(board, settings, 0, 1000);
    std::string welcome;
    if (call.Advance(0) != ModemCall::Progress::Up) {
        ADD_FAILURE() << "the call did not come up";
        return welcome;
    }
    for (int i = 0; i < 1000 && welcome.find("User name: ") == std::string::npos; ++i) {
        WaitForInput(call.PollFd(), 20);
        if (!call.Receive(welcome, 4096)) {
            ADD_FAILURE() << "the call ended before the board asked for a user name";
            break;
        }
    }
    return welcome;
}
