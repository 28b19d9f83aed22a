// A real OpenSSH server on loopback for one test: its own host key, configuration and
// authorized key in a scratch directory. For password logins it runs under a PAM service of
// its own (PAM takes the service name from the program's name) whose only password is
// TestPassword, checked by a script in the scratch directory.
#pragma once
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The process environment, passed to posix_spawn so sshd inherits it.
extern char **environ;

class OpenSshServer {
public:
    // The only password the PAM service accepts; InstallPamService writes it into the check
    // script.
    static constexpr const char *TestPassword = "open sesame 7";

    // withPassword: keyboard-interactive and password logins through PAM, no public keys.
    OpenSshServer(const std::string &directory, bool withPassword) : dir_(directory), password_(withPassword)
    {
        // A missing sshd or ssh-keygen leaves a reason in why_ and returns early, so tests can
        // skip by checking WhyNot().
        if (access("/usr/sbin/sshd", X_OK) != 0 || access("/usr/bin/ssh-keygen", X_OK) != 0) {
            why_ = "openssh-server is not installed";
            return;
        }
        // Writing to /etc/pam.d and /run/sshd, and logging in as root, need root.
        if (geteuid() != 0) {
            why_ = "sshd with its own host key and PAM service needs root";
            return;
        }
        std::filesystem::create_directories(dir_);
        mkdir("/run/sshd", 0755);  // sshd's privilege separation directory
        if (!NewHostKey())
            return;
        // The port is reserved now so that it can go into the configuration file before sshd
        // starts.
        port_ = FreePort();
        // StrictModes no lets sshd accept files in the scratch directory; in password mode public
        // keys are turned off, so only PAM can log the user in.
        std::ofstream(dir_ + "/sshd_config")
            << "Port " << port_ << "\nListenAddress 127.0.0.1\nHostKey " << dir_ << "/host_key\n"
            << "PidFile " << dir_ << "/sshd.pid\nAuthorizedKeysFile " << dir_ << "/authorized_keys\n"
            << "StrictModes no\nPermitRootLogin yes\nLogLevel ERROR\nPrintMotd no\nPrintLastLog no\n"
            << (withPassword ? "UsePAM yes\nKbdInteractiveAuthentication yes\nPasswordAuthentication yes\n"
                               "PubkeyAuthentication no\n"
                             : "UsePAM no\nKbdInteractiveAuthentication no\nPasswordAuthentication no\n");
        if (withPassword && !InstallPamService())
            return;
        Start();
    }
    ~OpenSshServer()
    {
        Stop();
        // The PAM service file is outside the scratch directory and has to be removed here.
        if (!pamService_.empty())
            std::filesystem::remove("/etc/pam.d/" + pamService_);
    }
    const std::string &WhyNot() const { return why_; }
    int Port() const { return port_; }
    // What ssh-keygen -l says of the host key: "SHA256:...".
    std::string Fingerprint() const
    {
        std::string out = Run("ssh-keygen -l -E sha256 -f '" + dir_ + "/host_key.pub'");
        // Takes the token from "SHA256:" up to the next space; with no match the result is an
        // empty string.
        size_t at = out.find("SHA256:");
        return at == std::string::npos ? "" : out.substr(at, out.find(' ', at) - at);
    }
    // Lets the public key of the user's key pair log in.
    void Authorize(const std::string &publicKeyFile)
    {
        // Overwrites any previous authorized_keys, so only the last key passed in is authorized.
        std::filesystem::copy_file(publicKeyFile, dir_ + "/authorized_keys",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The server starts again with a new host key, as a host that was replaced.
    bool ReplaceHostKey()
    {
        // Stops the running sshd first so that the new one can bind the same port.
        Stop();
        if (!NewHostKey())
            return false;
        Start();
        return why_.empty();
    }

    static std::string Run(const std::string &command)
    {
        std::string out;
        // Reads all of the command's stdout in 512-byte chunks; a failed popen gives an empty
        // string.
        if (FILE *p = popen(command.c_str(), "r")) {
            char buffer[512];
            while (size_t n = fread(buffer, 1, sizeof buffer, p))
                out.append(buffer, n);
            pclose(p);
        }
        return out;
    }
    static bool MakeKeyPair(const std::string &path)
    {
        // Old files are deleted first so ssh-keygen does not stop to ask about overwriting them;
        // -N '' gives the key an empty passphrase.
        std::filesystem::remove(path);
        std::filesystem::remove(path + ".pub");
        return system(("ssh-keygen -q -t ed25519 -N '' -f '" + path + "' >/dev/null 2>&1").c_str()) == 0;
    }

private:
    bool NewHostKey()
    {
        if (MakeKeyPair(dir_ + "/host_key"))
            return true;
        why_ = "ssh-keygen failed";
        return false;
    }
    static int FreePort()
    {
        // Binds to port 0 on loopback so the kernel picks a free port, reads the chosen number
        // back and closes the socket; 0 means the bind or the lookup failed.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        int port = 0;
        if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length) == 0)
            port = ntohs(a.sin_port);
        close(fd);
        return port;
    }
    bool InstallPamService()
    {
        // The pid makes the service name unique per test process.
        pamService_ = "vrtest-sshd-" + std::to_string(getpid());
        // pam_exec with expose_authtok passes the typed password on the script's stdin; the
        // script's exit status is the verdict.
        std::ofstream(dir_ + "/check-password")
            << "#!/bin/sh\nIFS= read -r password\n[ \"$password\" = '" << TestPassword << "' ]\n";
        chmod((dir_ + "/check-password").c_str(), 0700);
        std::ofstream("/etc/pam.d/" + pamService_)
            << "auth required pam_exec.so type=auth expose_authtok quiet " << dir_ << "/check-password\n"
            << "auth optional pam_permit.so\naccount required pam_permit.so\nsession required pam_permit.so\n";
        std::error_code error;
        // The symlink gives sshd a program name equal to the service name.
        std::filesystem::create_symlink("/usr/sbin/sshd", dir_ + "/" + pamService_, error);
        if (error)
            why_ = "cannot name sshd for its PAM service";
        return !error;
    }
    void Start()
    {
        std::string program = pamService_.empty() ? "/usr/sbin/sshd" : dir_ + "/" + pamService_;
        std::string config = dir_ + "/sshd_config";
        // -D keeps sshd in the foreground so pid_ is sshd itself, -e sends its log to stderr, and
        // -f selects the scratch configuration.
        char *argv[] = {program.data(), const_cast<char *>("-D"), const_cast<char *>("-e"),
                        const_cast<char *>("-f"), config.data(), nullptr};
        pid_t pid = -1;
        pid_ = posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) == 0 ? pid : -1;
        // Retries a connection to the port up to 500 times, 20 ms apart; it stops early if the
        // spawn failed or sshd has already exited, and then records the failure.
        for (int i = 0; i < 500; ++i) {
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(port_));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bool up = connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
            close(fd);
            if (up)
                return;
            if (pid_ <= 0 || waitpid(pid_, nullptr, WNOHANG) != 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        why_ = "sshd did not start";
    }
    void Stop()
    {
        // SIGTERM and then reaping, so no zombie is left and the port is free for a restart.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

    std::string dir_, why_, pamService_;
    bool password_;
    int port_ = 0;
    int pid_ = -1;
};
