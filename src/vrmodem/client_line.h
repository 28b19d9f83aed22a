// The modem's side towards the terminal program: a named pipe (a Unix-domain socket that takes
// one client at a time and tells any other that the modem is busy) or a pty whose slave the
// terminal program opens as its serial port.
#pragma once
#include <string>

class ClientLine {
public:
    ClientLine() = default;
    ClientLine(const ClientLine &) = delete;
    ClientLine &operator=(const ClientLine &) = delete;
    ~ClientLine() { Close(); }

    // Serves the socket at path; "" or a message for the user.
    std::string ServePipe(const std::string &path);
    // Serves a new pty and points link at its slave; "" or a message.
    std::string ServePty(const std::string &link);
    void Close();

    bool IsPty() const { return master_ >= 0; }
    const std::string &SlavePath() const { return slavePath_; }
    // The client's descriptor, -1 while there is none.
    int Fd() const;
    // The descriptor that shows a new client (pipe only), -1 otherwise.
    int ListenFd() const { return listener_; }

    // Takes a waiting client (pipe). A client while another is served is told the modem is
    // busy and sent away. True when a new client is now served.
    bool Accept();
    // Looks whether a program has the pty open now. True when one just came.
    bool CheckPty();
    // The client has gone (or is sent away).
    void Drop();

private:
    std::string path_, link_, slavePath_;
    int listener_ = -1;
    int lock_ = -1;
    int client_ = -1;
    int master_ = -1;
    bool ptyInUse_ = false;
};
