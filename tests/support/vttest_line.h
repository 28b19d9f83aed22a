// vttest on a pty of its own, which the program under test opens as a serial line.
#pragma once
#include <filesystem>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// vttest on a pty of its own; socat joins it to a second pty the program opens as COM2.
class VttestLine {
public:
    explicit VttestLine(const std::string &dir) : link_(dir + "/line" + std::to_string(getpid())) {
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            std::string pty = "PTY,link=" + link_ + ",raw,echo=0";
            execlp("socat", "socat", pty.c_str(), "EXEC:vttest,pty,setsid,ctty,stderr,sane",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 100 && !std::filesystem::exists(link_); ++i) usleep(50000);
    }
    ~VttestLine() {
        if (pid_ > 0) {
            kill(-pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string &Path() const { return link_; }
    bool Ready() const { return std::filesystem::exists(link_); }

private:
    std::string link_;
    pid_t pid_ = -1;
};

