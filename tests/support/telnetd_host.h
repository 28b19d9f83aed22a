// A Linux host on loopback: inetutils telnetd, started for each connection on the accepted
// socket the way inetd starts it, runs a shell script of the test's instead of a login.
#pragma once
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

class TelnetdHost {
public:
    static constexpr const char *Telnetd = "/usr/sbin/telnetd";

    // shellScript is what telnetd runs after negotiating; TERM is the type the client named.
    explicit TelnetdHost(const std::string &shellScript)
    {
        int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            listen(listener, 4) != 0 || getsockname(listener, reinterpret_cast<sockaddr *>(&a), &length) != 0) {
            if (listener >= 0)
                close(listener);
            return;
        }
        port_ = ntohs(a.sin_port);
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            for (;;) {
                int connection = accept(listener, nullptr, nullptr);
                if (connection < 0)
                    continue;
                if (fork() == 0) {
                    dup2(connection, 0);
                    dup2(connection, 1);
                    dup2(connection, 2);
                    execl(Telnetd, Telnetd, "-h", "-E", shellScript.c_str(), static_cast<char *>(nullptr));
                    _exit(127);
                }
                close(connection);
                while (waitpid(-1, nullptr, WNOHANG) > 0) {
                }
            }
        }
        close(listener);
    }
    ~TelnetdHost()
    {
        if (pid_ > 0) {
            kill(-pid_, SIGTERM);
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Ready() const { return pid_ > 0 && port_ > 0; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int port_ = 0;
    pid_t pid_ = -1;
};
