// What the delivered and idle benchmarks share: a pty line whose slave side a terminal program
// opens as its serial device, the terminal programs compared (vr2os2, minicom, cat) started in an
// 80 x 25 pane of a private tmux server, and the figures read from /proc for one process.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "load_average.h"

namespace peers {

inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

inline std::string Output(const std::string &cmd) {
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
    return out;
}

inline int Run(const std::string &cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

// The far end of the line. The slave side stays raw: no translation, no echo.
class PtyLine {
public:
    PtyLine() {
        char name[128] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
        path_ = name;
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        fcntl(slave_, F_SETFD, FD_CLOEXEC);
        // Whatever the terminal sends back is read and dropped so that it never blocks on us.
        drain_ = std::thread([this] {
            char buf[4096];
            while (!stop_) {
                pollfd p{master_, POLLIN, 0};
                if (poll(&p, 1, 100) > 0 && (p.revents & POLLIN) && read(master_, buf, sizeof buf) < 0)
                    SleepMs(100);
            }
        });
    }
    ~PtyLine() {
        stop_ = true;
        if (drain_.joinable()) drain_.join();
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    const std::string &Path() const { return path_; }
    bool Ok() const { return master_ >= 0; }
    // Writes all of s; blocks while the terminal does not read.
    void Send(const std::string &s) {
        size_t done = 0;
        while (done < s.size()) {
            size_t chunk = std::min<size_t>(65536, s.size() - done);
            ssize_t n = write(master_, s.data() + done, chunk);
            if (n <= 0) return;
            done += size_t(n);
        }
    }

private:
    int master_ = -1, slave_ = -1;
    std::string path_;
    std::thread drain_;
    std::atomic<bool> stop_{false};
};

// The figures of one process from /proc: CPU in clock ticks (all threads), bytes and calls of
// write, peak and current resident memory, context switches of all its threads.
struct ProcFigures {
    long cpuTicks = 0;
    long long bytesWritten = 0, writeCalls = 0;
    long peakRssKb = 0, rssKb = 0;
    long long switches = 0;
    bool ok = false;
};

inline long StatusField(const std::string &file, const std::string &key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
    return 0;
}

inline ProcFigures ReadFigures(int pid) {
    ProcFigures f;
    std::string dir = "/proc/" + std::to_string(pid);
    std::ifstream stat(dir + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return f;
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    f.cpuTicks = utime + stime;
    std::ifstream io(dir + "/io");
    while (std::getline(io, line)) {
        if (line.rfind("wchar:", 0) == 0) f.bytesWritten = std::atoll(line.c_str() + 6);
        if (line.rfind("syscw:", 0) == 0) f.writeCalls = std::atoll(line.c_str() + 6);
    }
    f.peakRssKb = StatusField(dir + "/status", "VmHWM:");
    f.rssKb = StatusField(dir + "/status", "VmRSS:");
    if (DIR *d = opendir((dir + "/task").c_str())) {
        while (dirent *e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::string task = dir + "/task/" + e->d_name + "/status";
            f.switches += StatusField(task, "voluntary_ctxt_switches:") +
                          StatusField(task, "nonvoluntary_ctxt_switches:");
        }
        closedir(d);
    }
    f.ok = true;
    return f;
}

inline bool Alive(int pid) { return pid > 0 && kill(pid, 0) == 0; }

// The terminal programs compared.
enum Peer { PEER_VR, PEER_MINICOM, PEER_PICOCOM, PEER_CAT };
inline const char *PeerName(Peer p) {
    switch (p) {
    case PEER_VR: return "vr2os2";
    case PEER_MINICOM: return "minicom";
    case PEER_PICOCOM: return "picocom";
    default: return "cat";
    }
}


// One terminal program in an 80 x 25 pane of its own tmux server, its device the line's slave.
class PeerPane {
public:
    PeerPane(Peer peer, const std::string &vrBinary, const PtyLine &line, const std::string &dir)
        : dir_(dir) {
        static int counter = 0;
        socket_ = "vrbench" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        std::ofstream(dir + "/tmux.conf") << "set -g status off\nset -g escape-time 0\n";
        std::string command;
        if (peer == PEER_VR) {
            command = "exec env VR_NO_FIRST_RUN=1 VR_DIR=" + dir + " VR_COM2=" + line.Path() + " " + vrBinary;
        } else if (peer == PEER_MINICOM) {
            // Its own configuration in a scratch home: the line, no modem strings, colours, wrap,
            // and the remote side's characters taken as CP437 like ours.
            std::ofstream(dir + "/.minirc.dfl")
                << "pu port             " << line.Path() << "\n"
                << "pu baudrate         115200\npu bits             8\npu parity           N\n"
                << "pu stopbits         1\npu rtscts           No\npu minit            \n"
                << "pu mreset           \npu mhangup          \n";
            command = "exec env HOME=" + dir + " minicom -o -w -c on -R CP437 -D " + line.Path();
        } else if (peer == PEER_PICOCOM) {
            command = "exec picocom -b 115200 " + line.Path();
        } else {
            command = "exec cat " + line.Path();
        }
        Run("tmux -L " + socket_ + " -f " + dir + "/tmux.conf new-session -d -x 80 -y 25 -c " + dir +
            " -e TERM=tmux-256color 'TERM=tmux-256color " + command + "'");
        pid_ = std::atoi(Output("tmux -L " + socket_ + " display -p -t 0 '#{pane_pid}'").c_str());
    }
    ~PeerPane() {
        Run("tmux -L " + socket_ + " kill-server");
        for (int i = 0; i < 100 && Alive(pid_); ++i) SleepMs(20);
        if (Alive(pid_)) kill(pid_, SIGKILL);
    }
    int Pid() const { return pid_; }
    std::string Screen() const { return Output("tmux -L " + socket_ + " capture-pane -p -t 0"); }
    void Keys(const std::string &keys) { Run("tmux -L " + socket_ + " send-keys -t 0 " + keys); }
    bool WaitFor(const std::string &text, int ms) const {
        for (int waited = 0; waited < ms; waited += 20) {
            if (Screen().find(text) != std::string::npos) return true;
            SleepMs(20);
        }
        return false;
    }
    // Waits until the program listens on the line with nothing more to do at start.
    bool Ready(Peer peer) {
        if (peer == PEER_VR) {
            if (!WaitFor("Send initialization string?", 15000)) return false;
            Keys("n");
            if (!WaitFor("for menu command screen", 15000)) return false;
        } else if (peer == PEER_MINICOM) {
            if (!WaitFor("CTRL-A Z for help", 15000)) return false;
        } else if (peer == PEER_PICOCOM) {
            if (!WaitFor("Terminal ready", 15000)) return false;
        }
        SleepMs(500);
        return Alive(pid_);
    }

private:
    std::string dir_;
    std::string socket_;
    int pid_ = 0;
};

inline std::string ScratchDir(const char *stem) {
    std::string tmpl = std::string("/tmp/") + stem + "XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double Min(const std::vector<double> &v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

}  // namespace peers
