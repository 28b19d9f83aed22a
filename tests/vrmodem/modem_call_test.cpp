// The built modem dialing TCP servers on loopback: the results a real modem gives, data both
// ways, the escape, hang-ups from every side, and carrier in the lines file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "modem_fixture.h"
#include "platform/serial/serial.h"

namespace {

// Short guard times keep the escapes quick.
const char FastGuard[] = "ATS12=10";  // 200 ms
// Escape pauses this plus 200 ms before sending "+++" and waits this plus 5 s for OK, so it has to
// agree with the guard that FastGuard sets or the escapes fail. S12 counts fiftieths of a second,
// so 10 gives these 200 ms.
constexpr int FastGuardMs = 200;

TEST(ModemCall, DataGoesBothWaysUntilTheEscapeAndHangUp)
{
    LoopbackServer server;
    ModemProcess modem(RawEntry(server));
    ModemClient client(modem.SocketPath());
    ASSERT_TRUE(client.Connected());
    // LinesBecome polls the lines file for up to 10 s and returns the last value it read, so a
    // mismatch prints the real bits instead of hanging the test.
    EXPECT_EQ(modem.LinesBecome(MODEM_CTS | MODEM_DSR), MODEM_CTS | MODEM_DSR);

    // On failure this prints everything the client has read so far.
    ASSERT_TRUE(client.Command("ATDT 100", "CONNECT 38400")) << client.Received().Seen();
    // Accept polls the listener, so it only succeeds once the modem has opened the TCP connection
    // behind the CONNECT.
    ASSERT_TRUE(server.Accept());
    EXPECT_EQ(modem.LinesBecome(MODEM_CTS | MODEM_DSR | MODEM_DCD), MODEM_CTS | MODEM_DSR | MODEM_DCD);

    // Every byte value, both ways, untouched.
    std::string all;
    // All 256 values, NUL, CR and 0xFF among them, show that a raw entry passes every byte
    // unchanged.
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    client.Send(all + "from the client");
    ASSERT_TRUE(server.Received().WaitFor(all + "from the client"));
    server.Send(all + "from the server");
    ASSERT_TRUE(client.Received().WaitFor(all + "from the server"));

    // S12 is left at its default here, so Escape pauses 1.2 s, sends "+++" and waits up to 6 s for
    // OK.
    ASSERT_TRUE(client.Escape());
    EXPECT_EQ(modem.LinesBecome(MODEM_CTS | MODEM_DSR | MODEM_DCD), MODEM_CTS | MODEM_DSR | MODEM_DCD) << "the call is held";
    ASSERT_TRUE(client.Command("ATH0", "NO CARRIER"));
    EXPECT_TRUE(server.Received().WaitClosed()) << "the server sees the call end";
    EXPECT_EQ(modem.LinesBecome(MODEM_CTS | MODEM_DSR), MODEM_CTS | MODEM_DSR);
    // Unconsumed returns what follows the last WaitFor match. Equality with "+++" also shows that
    // nothing typed after the escape, such as the ATH0 line, reached the server.
    EXPECT_EQ(server.Received().Unconsumed(), "+++") << "the escape characters went on as data";
    // An OK to a plain AT shows that the modem is back in command mode after the hang-up.
    EXPECT_TRUE(client.Command("AT", "OK"));
}

TEST(ModemCall, AHeldCallGoesOnlineAgain)
{
    LoopbackServer server;
    ModemProcess modem(RawEntry(server));
    ModemClient client(modem.SocketPath());
    ASSERT_TRUE(client.Command(FastGuard, "OK"));
    ASSERT_TRUE(client.Command("ATD100", "CONNECT"));
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(client.Escape(FastGuardMs));
    // This is sent while the call is held in command mode, before ATO.
    server.Send("while held");
    ASSERT_TRUE(client.Command("ATO", "CONNECT 38400"));
    // WaitFor only searches past the CONNECT match, so the held text must arrive after the result
    // of ATO.
    EXPECT_TRUE(client.Received().WaitFor("while held")) << "held back, not lost";
    client.Send("online again");
    // The server's reader is new for this connection, so its stream starts with the forwarded
    // "+++" followed by the new text.
    EXPECT_TRUE(server.Received().WaitFor("+++online again"));
}

TEST(ModemCall, DialResultsAreThoseOfARealModem)
{
    // A port nobody listens on: refused.
    int closedPort;
    {
        // The server is destroyed when this block ends, and its listener closes with it, so a dial
        // to this port is refused.
        LoopbackServer gone;
        closedPort = gone.Port();
    }
    // A server whose queue is full drops the modem's SYNs: no answer.
    LoopbackServer silent(0);
    int filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(silent.Port()));
    // silent never accepts filler, and filler stays open to the end of the test.
    ASSERT_EQ(connect(filler, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);

    // There are three entries: 200 is the refused port, 300 the silent server, and 400 a name in
    // the reserved .invalid domain.
    ModemProcess modem("200 127.0.0.1:" + std::to_string(closedPort) + " raw\n" +
                       "300 " + "127.0.0.1:" + std::to_string(silent.Port()) + " raw\n" +
                       "400 no-such-host.invalid raw\n");
    ModemClient client(modem.SocketPath());
    // A name that does not resolve, with time for a slow resolver.
    ASSERT_TRUE(client.Command("ATDT400", "NO CARRIER", 60000)) << client.Received().Seen();
    // With S7 at 2 s the NO ANSWER case stays short, and the loop checks that the dial waited at
    // least 1.9 s.
    ASSERT_TRUE(client.Command("ATS7=2", "OK"));
    struct Case {
        const char *dial;
        const char *result;
    };
    const Case cases[] = {
        {"ATDT200", "BUSY"},
        {"ATDT300", "NO ANSWER"},
        {"ATDT 555 1234", "NO CARRIER"},          // not in the directory, no host
        {"ATDTbad_host!:23", "NO CARRIER"},         // not a host name
    };
    for (const Case &c : cases) {
        auto start = std::chrono::steady_clock::now();
        // The 8 s limit covers the 2 s S7 wait with room to spare.
        ASSERT_TRUE(client.Command(c.dial, c.result, 8000)) << c.dial << ": " << client.Received().Seen();
        auto took = std::chrono::steady_clock::now() - start;
        // Only NO ANSWER has a lower bound on its time; a refusal or a bad host may come back at
        // once.
        if (std::string(c.result) == "NO ANSWER") {
            EXPECT_GE(took, std::chrono::milliseconds(1900)) << "S7 is the time it waits";
        }
        // No failed dial may leave DCD raised.
        EXPECT_EQ(modem.LinesBecome(MODEM_CTS | MODEM_DSR), MODEM_CTS | MODEM_DSR) << c.dial;
    }
    EXPECT_TRUE(client.Command("AT", "OK")) << "still in command mode";
    // filler is closed last, so silent's queue stays full through the NO ANSWER case.
    close(filler);
}

TEST(ModemCall, TheRemoteClosingDropsCarrier)
{
    LoopbackServer server;
    ModemProcess modem(RawEntry(server));
    ModemClient client(modem.SocketPath());
    ASSERT_TRUE(client.Command("ATD100", "CONNECT"));
    ASSERT_TRUE(server.Accept());
    server.Send("last words");
    // The close comes right after the send, so data still on its way must reach the client before
    // the modem reports the loss.
    server.CloseConnection();
    ASSERT_TRUE(client.Received().WaitFor("last words"));
    // The search starts after "last words", so NO CARRIER has to follow the data.
    ASSERT_TRUE(client.Received().WaitFor("NO CARRIER"));
    EXPECT_EQ(modem.LinesBecome(MODEM_CTS | MODEM_DSR), MODEM_CTS | MODEM_DSR);
    EXPECT_TRUE(client.Command("AT", "OK")) << "back in command mode";
}

TEST(ModemCall, TheRemoteClosingDuringAHeldCallDropsCarrier)
{
    LoopbackServer server;
    ModemProcess modem(RawEntry(server));
    ModemClient client(modem.SocketPath());
    ASSERT_TRUE(client.Command(FastGuard, "OK"));
    ASSERT_TRUE(client.Command("ATD100", "CONNECT"));
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(client.Escape(FastGuardMs));
    // The call is held in command mode, yet the close must still be noticed and reported without
    // any prompt.
    server.CloseConnection();
    ASSERT_TRUE(client.Received().WaitFor("NO CARRIER"));
    EXPECT_EQ(modem.LinesBecome(MODEM_CTS | MODEM_DSR), MODEM_CTS | MODEM_DSR);
}

TEST(ModemCall, AClientThatGoesHangsUpItsCall)
{
    LoopbackServer server;
    ModemProcess modem(RawEntry(server));
    {
        // The client's destructor closes its Unix socket at the end of this block, while the call
        // is still up.
        ModemClient client(modem.SocketPath());
        ASSERT_TRUE(client.Command("ATD100", "CONNECT"));
        ASSERT_TRUE(server.Accept());
    }
    // The modem must close its TCP side once its client is gone, and the server's reader sees this
    // as end of stream.
    EXPECT_TRUE(server.Received().WaitClosed());
    EXPECT_EQ(modem.LinesBecome(MODEM_CTS | MODEM_DSR), MODEM_CTS | MODEM_DSR);
    // The next client finds the modem free.
    ModemClient next(modem.SocketPath());
    EXPECT_TRUE(next.Command("AT", "OK"));
}

TEST(ModemCall, ManyCallsInOneRun)
{
    LoopbackServer server;
    ModemProcess modem(RawEntry(server));
    ModemClient client(modem.SocketPath());
    ASSERT_TRUE(client.Command(FastGuard, "OK"));
    // Twelve calls, four ending each way, check that one call leaves nothing behind for the next.
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(client.Command("ATD100", "CONNECT")) << i;
        // Accept closes the last call's socket and builds a new Reader, so each round's server
        // checks start fresh.
        ASSERT_TRUE(server.Accept()) << i;
        std::string text = "call " + std::to_string(i) + ";";
        client.Send(text);
        ASSERT_TRUE(server.Received().WaitFor(text)) << i;
        // i % 3 picks how the call ends: 0, 3, 6 and 9 are hung up by the remote, 1, 4, 7 and 10
        // by the escape and ATH, and 2, 5, 8 and 11 by the escape and ATZ.
        switch (i % 3) {
        case 0:  // the remote hangs up
            server.CloseConnection();
            ASSERT_TRUE(client.Received().WaitFor("NO CARRIER")) << i;
            break;
        case 1:  // the escape and ATH
            ASSERT_TRUE(client.Escape(FastGuardMs)) << i;
            ASSERT_TRUE(client.Command("ATH", "NO CARRIER")) << i;
            ASSERT_TRUE(server.Received().WaitClosed()) << i;
            break;
        default:  // the escape and a reset
            ASSERT_TRUE(client.Escape(FastGuardMs)) << i;
            ASSERT_TRUE(client.Command("ATZ", "OK")) << i;
            ASSERT_TRUE(server.Received().WaitClosed()) << i;
            // The short guard is set again after the reset, since Escape(FastGuardMs) pauses only
            // 400 ms, too little for a longer guard.
            ASSERT_TRUE(client.Command(FastGuard, "OK"));
            break;
        }
        EXPECT_EQ(modem.LinesBecome(MODEM_CTS | MODEM_DSR), MODEM_CTS | MODEM_DSR) << i;
    }
}

TEST(ModemCall, PlusSignsInsideDataNeverEscape)
{
    LoopbackServer server;
    ModemProcess modem(RawEntry(server));
    ModemClient client(modem.SocketPath());
    ASSERT_TRUE(client.Command(FastGuard, "OK"));
    ASSERT_TRUE(client.Command("ATD100", "CONNECT"));
    ASSERT_TRUE(server.Accept());
    // Plus signs between letters and a run of 20000 of them, neither with a guard of silence on
    // both sides.
    const std::string data = "a+++b" + std::string(20000, '+') + "c";
    client.Send(data);
    // Three guard times of silence before the second "+++".
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * FastGuardMs));
    client.Send("+++x");  // silence before, but data right after
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * FastGuardMs));
    client.Send("end");
    // The server must get every byte in order, the final "+++x" included.
    ASSERT_TRUE(server.Received().WaitFor(data + "+++xend"));
    // No OK in the client's unread input means that no escape was acknowledged.
    EXPECT_EQ(client.Received().Unconsumed().find("OK"), std::string::npos) << "still online";
    server.Send("still online");
    EXPECT_TRUE(client.Received().WaitFor("still online"));
}

// A client that dials, closes its socket and connects again at once (as vr2os2's hang-up and
// a redial do) is served at once, never told the modem is busy with its old connection.
TEST(ModemCall, AnImmediateReconnectAfterADialIsNeverBusy)
{
    LoopbackServer server;
    ModemProcess modem(RawEntry(server));
    // Each client is destroyed at the end of its round with its call up, and the next one connects
    // at once.
    for (int i = 0; i < 40; ++i) {
        ModemClient client(modem.SocketPath());
        ASSERT_TRUE(client.Command("ATD100", "CONNECT")) << i << ": " << client.Received().Seen();
        // Seen holds everything read, so this also catches a busy notice that came before the
        // CONNECT.
        EXPECT_EQ(client.Received().Seen().find("busy"), std::string::npos) << i;
        ASSERT_TRUE(server.Accept()) << i;
    }
    ModemClient last(modem.SocketPath());
    EXPECT_TRUE(last.Command("AT", "OK")) << last.Received().Seen();
}

TEST(ModemCall, ASecondClientIsToldTheModemIsBusy)
{
    // With no directory text, no directory file is written; this test uses command mode only.
    ModemProcess modem;
    ModemClient first(modem.SocketPath());
    // The first client is served before the second one connects.
    ASSERT_TRUE(first.Command("AT", "OK"));
    ModemClient second(modem.SocketPath());
    ASSERT_TRUE(second.Connected());
    // The modem closes the second connection itself.
    EXPECT_TRUE(second.Received().WaitClosed());
    EXPECT_NE(second.Received().Seen().find("busy"), std::string::npos) << second.Received().Seen();
    // Exactly one newline: the busy notice is a single line, and nothing more comes before the
    // close.
    EXPECT_EQ(std::count(second.Received().Seen().begin(), second.Received().Seen().end(), '\n'), 1);
    EXPECT_TRUE(first.Command("AT", "OK")) << "the first is served on";
}

// The server sends far more than the client reads for a while: nothing is lost, and the modem
// stays responsive meanwhile.
TEST(ModemCall, ASlowClientHoldsTheRemoteBackWithoutLosingData)
{
    LoopbackServer server;
    ModemProcess modem(RawEntry(server));
    ModemClient client(modem.SocketPath());
    ASSERT_TRUE(client.Command("ATD100", "CONNECT"));
    ASSERT_TRUE(server.Accept());
    std::string big;
    // A fixed-seed linear congruential generator gives 8 MiB of repeatable bytes. Taking the top
    // byte avoids the short cycles of the low bits.
    uint32_t x = 12345;
    for (int i = 0; i < 8 * 1024 * 1024; ++i) {
        x = x * 1103515245u + 12345u;
        big += static_cast<char>(x >> 24);
    }
    // The send runs on its own thread because SendAll keeps trying until every byte is taken,
    // which stalls while the client reads nothing.
    std::thread sender([&] { server.Send(big); });
    // The client reads nothing for half a second, so the buffers along the way fill up.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ModemClient other(modem.SocketPath());
    // A second client must still be refused and closed within 2 s while the first is full, which
    // shows the modem keeps serving.
    EXPECT_TRUE(other.Received().WaitClosed(2000)) << "the loop goes on while the client is full";
    // The limit of 30 s covers reading all 8 MiB in chunks of 64 KiB.
    ASSERT_TRUE(client.Received().WaitFor(big, 30000));
    sender.join();
    // The data must end exactly where everything read ends, so no stray bytes followed it.
    EXPECT_EQ(client.Received().Seen().size(), client.Received().Seen().find(big) + big.size());
}

TEST(ModemCall, CommandModeSurvivesGarbage)
{
    ModemProcess modem;
    ModemClient client(modem.SocketPath());
    std::string garbage;
    uint32_t x = 7;
    // 300000 pseudo-random bytes from seed 7, followed by 100000 'A's and a CR, give the command
    // parser arbitrary and overlong input.
    for (int i = 0; i < 300000; ++i) {
        x = x * 1103515245u + 12345u;
        garbage += static_cast<char>(x >> 24);
    }
    // Sent while the echo is read, as a terminal program would.
    std::atomic<bool> sent{false};
    // Sending on another thread while this one reads keeps the echo from filling the socket and
    // blocking both ends.
    std::thread sender([&] {
        client.Send(garbage);
        client.Send(std::string(100000, 'A'));
        client.Send("\r");
        sent = true;
    });
    for (int i = 0; i < 3000 && !sent; ++i)
        client.Received().WaitFor("\x01never\x02", 10);
    sender.join();
    // After the CR ends the long line, a fresh AT must still get OK; 10 s allows for echo still in
    // flight.
    EXPECT_TRUE(client.Command("AT", "OK", 10000));
    EXPECT_TRUE(modem.Running());
}

// What vr2os2's port layer reads as the modem status of its pipe link follows the call.
TEST(ModemCall, ThePipeLinkSeesCarrierWhileTheCallIsUp)
{
    LoopbackServer server;
    ModemProcess modem(RawEntry(server));
    SerialDevice dev;
    dev.ops = &PipeSerial;
    // This is the same pipe name that ModemProcess passes with --pipe.
    ASSERT_EQ(PipeSerial.open(dev, "\\PIPE\\TESTMODEM"), 0);
    auto say = [&](const std::string &s) {
        PipeSerial.write(dev, reinterpret_cast<const uint8_t *>(s.data()), s.size());
    };
    // The Reader reads the device's fd directly, next to PipeSerial's own calls.
    Reader reader(dev.fd);
    // DCD must be clear before the dial.
    EXPECT_EQ(PipeSerial.modemStatus(dev) & MODEM_DCD, 0);
    say("ATD100\r");
    ASSERT_TRUE(reader.WaitFor("CONNECT"));
    ASSERT_TRUE(server.Accept());
    EXPECT_EQ(PipeSerial.modemStatus(dev), MODEM_CTS | MODEM_DSR | MODEM_DCD);
    server.CloseConnection();
    ASSERT_TRUE(reader.WaitFor("NO CARRIER"));
    EXPECT_EQ(PipeSerial.modemStatus(dev), MODEM_CTS | MODEM_DSR);
    PipeSerial.close(dev);
}

}
