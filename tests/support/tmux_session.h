// Runs a program in a private tmux server with an 80 x 25 pane, types into it and reads the
// screen back: the way a user sees the program.
#pragma once
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// The first 24 lines of a capture, trailing blanks gone: the terminal area without
// vr2os2's status line, the 25th.
inline std::vector<std::string> TerminalLines(const std::string &capture)
{
    std::vector<std::string> lines;
    std::istringstream in(capture);
    for (std::string line; std::getline(in, line);) {
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    lines.resize(24);
    return lines;
}

class TmuxSession {
public:
    // command runs in directory dir under the given TERM, with the first-run questions off
    // (VR_NO_FIRST_RUN=1; a test of them unsets it in its command) and dir as vr2os2's
    // directory (VR_DIR) even before it holds VR.CFG. The pane's shell, not the
    // one that starts tmux, expands the exit status. The program's pipes live in dir too (its
    // runtime directory), so that tests running side by side do not meet there and nothing is left.
    TmuxSession(const std::string &command, const std::string &dir,
                const std::string &term = "tmux-256color", int cols = 80, int rows = 25)
    {
        socket_ = "vrtest" + std::to_string(getpid()) + "_" + std::to_string(counter()++);
        Run("tmux -L " + socket_ + " -f /dev/null new-session -d -x " + std::to_string(cols) +
            " -y " + std::to_string(rows) + " -c '" + dir + "' -e TERM=" + term + " \"" +
            "TERM=" + term + " VR_NO_FIRST_RUN=1 VR_DIR='" + dir + "' XDG_RUNTIME_DIR='" + dir + "' " + command +
            "; echo EXITED=\\$? ; sleep 30\"");
        Run("tmux -L " + socket_ + " set-option -g status off");
        Run("tmux -L " + socket_ + " set-option -g escape-time 0");
    }
    ~TmuxSession() { Run("tmux -L " + socket_ + " kill-server 2>/dev/null"); }

    // Keys in tmux send-keys notation ("C-\\\\", "Enter", "Escape", "M-x") or literal text with -l.
    void Keys(const std::string &keys) { Run("tmux -L " + socket_ + " send-keys -t 0 " + keys); }
    void Literal(const std::string &text) { Run("tmux -L " + socket_ + " send-keys -t 0 -l '" + text + "'"); }

    std::string Screen() const { return Output("tmux -L " + socket_ + " capture-pane -p -t 0"); }
    std::string ScreenWithColours() const { return Output("tmux -L " + socket_ + " capture-pane -e -p -t 0"); }

    // The process the pane runs (the program itself when the command starts it with exec).
    int PanePid() const
    {
        return std::atoi(Output("tmux -L " + socket_ + " display -p -t 0 '#{pane_pid}'").c_str());
    }

    // Waits until text appears on the screen; false after the time-out.
    bool WaitFor(const std::string &text, int ms = 10000) const
    {
        for (int waited = 0; waited < ms; waited += 50) {
            if (Screen().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Waits until text is no longer on the screen; false after the time-out.
    bool WaitGone(const std::string &text, int ms = 10000) const
    {
        for (int waited = 0; waited < ms; waited += 50) {
            if (Screen().find(text) == std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // From now on, everything the program writes to its terminal is appended to path as it is.
    void CopyOutputTo(const std::string &path)
    {
        Run("tmux -L " + socket_ + " pipe-pane -o -t 0 'cat >> " + path + "'");
    }

    static int Run(const std::string &cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }
    static std::string Output(const std::string &cmd)
    {
        std::string out;
        FILE *p = popen(cmd.c_str(), "r");
        if (!p)
            return out;
        std::array<char, 4096> buf;
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
            out.append(buf.data(), n);
        pclose(p);
        return out;
    }

private:
    static int &counter()
    {
        static int n = 0;
        return n;
    }
    std::string socket_;
};
