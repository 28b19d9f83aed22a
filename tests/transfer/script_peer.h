// The other end of a ZMODEM line played by a test script: a socket pair, header reading and
// sending through the engine's own framing, and our sender run in a child process.
#pragma once
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "harness.h"
#include "socket_pair.h"
#include "transfer/engine.h"
#include "transfer/xfer_run.h"
#include "transfer/xfer_state.h"
#include "transfer/zframe.h"

// Reads headers until one of the wanted type; false on anything the peer would not send.
inline bool Expect(int type, uint8_t h[4])
{
    for (int i = 0; i < 10; ++i) {
        int r = ReceiveHeader(h);
        if (r == type)
            return true;
        if (r == ZTIMEOUT || r == ZCAN)
            return false;
    }
    return false;
}

inline void SendHex(int type, long pos)
{
    uint8_t h[4];
    StoreHeaderPos(h, pos);
    SendHexHeader(type, h);
}

struct SendArgs {
    int fd;
    std::string list;
};

inline int SendInChild(void *p)
{
    auto *a = static_cast<SendArgs *>(p);
    EngineOnFd engine(a->fd, "/nonexistent");
    return XferRecoveryPoint(EngineSend, XFER_ZMODEM, a->list.c_str());
}

// Answers the sender's offer as rz does (its ZRINIT with its buffer length, then ZRPOS 0) until
// the data starts; false when it does not. A sender that offers again (as one does that takes
// a ZRPOS arriving behind the ZRINIT for line noise) gets another ZRPOS, as rz gives it.
inline bool AnswerOfferUntilData(const uint8_t init[4], uint8_t h[4])
{
    uint8_t info[RX_BUFFER_SIZE + 1];
    SendHexHeader(ZRINIT, init);
    for (int offers = 0; offers < 5; ++offers) {
        SendHex(ZRPOS, 0);
        int r;
        do {
            r = ReceiveHeader(h);
        } while (r == ZERROR);
        if (r == ZDATA)
            return Xs.rxPos == 0;
        if (r != ZFILE || ReceiveSubpacket(info, 1024) != GOTCRCW)
            return false;
    }
    return false;
}

// Our sender with one file, f.bin holding the given bytes, run in a child process; this
// process plays the receiver on line.fd[0].
struct ScriptedSend {
    TempDir dir;
    Pair line;
    SendArgs args;
    pid_t child;
    explicit ScriptedSend(const std::string &bytes) : args{line.fd[1], ""}
    {
        WriteFile(dir / "f.bin", bytes);
        args.list = "\"" + (dir / "f.bin") + "\"";
        child = RunInChild(SendInChild, &args);
    }
};

// Starts this process's side of the line and reads the sender's offer; false when it does
// not come.
inline bool ReadOffer(uint8_t h[4])
{
    XferResetState();
    Xs.rxTimeout = 100;
    uint8_t info[RX_BUFFER_SIZE + 1];
    return Expect(ZFILE, h) && ReceiveSubpacket(info, 1024) == GOTCRCW;
}
