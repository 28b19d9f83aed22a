// Wrong passwords on the demo board: a growing wait per user name and caller, kept across
// calls, and a user name locked for a while after ten misses in ten minutes. The board runs as
// in a call, with its clock and its waits in the test's hands.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <dirent.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "board_caller.h"
#include "vrmodem/board/login_guard.h"
#include "vrmodem/modem_call.h"
#include "vrmodem/modem_options.h"

namespace {

struct BoardLogins : ::testing::Test {
    ScratchDir scratch{"vr-logins-"};
    BoardOptions options;
    std::atomic<int64_t> now{1'800'000'000};
    std::mutex mutex;
    std::vector<int> pauses;
    std::vector<std::string> log;
    int64_t loggedAt = 0;

    void SetUp() override
    {
        ASSERT_FALSE(scratch.Path().empty());
        options.directory = scratch.Path() + "/board";
        options.clock = [this] { return now.load(); };
        options.pause = [this](int seconds) {
            std::lock_guard<std::mutex> hold(mutex);
            pauses.push_back(seconds);
            now += seconds;
        };
        options.log = [this](const std::string &line) {
            std::lock_guard<std::mutex> hold(mutex);
            log.push_back(line);
            loggedAt = now;
        };
    }

    enum Outcome { IN, WRONG, LOCKED };
    struct Try {
        Outcome outcome;
        std::vector<int> pauses;  // the waits the board made for this try
    };

    // One call from caller with one try; the caller hangs up once the board has answered.
    Try Call(const std::string &caller, const std::string &user, const std::string &password)
    {
        {
            std::lock_guard<std::mutex> hold(mutex);
            pauses.clear();
        }
        BoardOptions o = options;
        o.caller = caller;
        BoardCaller call(o);
        EXPECT_TRUE(call.WaitFor("User name: "));
        call.Type(user + "\r" + password + "\r");
        Try t{WRONG, {}};
        if (call.WaitFor("Your choice:"))
            t.outcome = IN;
        else
            ADD_FAILURE() << "not logged in: " << call.Tail();
        call.HangUp();
        std::lock_guard<std::mutex> hold(mutex);
        t.pauses = pauses;
        return t;
    }

    // The same for a try that fails: the board's verdict shows once it asks again.
    Try CallExpectingNo(const std::string &caller, const std::string &user, const std::string &password)
    {
        {
            std::lock_guard<std::mutex> hold(mutex);
            pauses.clear();
        }
        BoardOptions o = options;
        o.caller = caller;
        BoardCaller call(o);
        EXPECT_TRUE(call.WaitFor("User name: "));
        call.Type(user + "\r" + password + "\r");
        Try t{IN, {}};
        EXPECT_TRUE(call.WaitFor("User name: ")) << call.Tail();
        const std::string said = call.Last();
        if (said.find("is locked for") != std::string::npos)
            t.outcome = LOCKED;
        else if (said.find("Wrong user name or password") != std::string::npos)
            t.outcome = WRONG;
        call.HangUp();
        std::lock_guard<std::mutex> hold(mutex);
        t.pauses = pauses;
        return t;
    }

    // Three wrong tries in one call: the board hangs up after them.
    void ThreeMisses(const std::string &caller, const std::string &user)
    {
        BoardOptions o = options;
        o.caller = caller;
        BoardCaller call(o);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(call.WaitFor("User name: "));
            call.Type(user + "\rwrong\r");
        }
        EXPECT_TRUE(call.WaitFor("Three wrong tries")) << call.Tail();
    }
};

TEST_F(BoardLogins, TheWaitDoublesPerMissForThatUserAndCallerUpTo16Seconds)
{
    struct Row {
        const char *caller, *user, *password;
        Outcome outcome;
        std::vector<int> pauses;
        const char *what;
    } rows[] = {
        {"uid 1", "guest", "x", WRONG, {1}, "first miss: 1 s"},
        {"uid 1", "guest", "x", WRONG, {2}, "a new call does not start afresh"},
        {"uid 1", "GUEST", "x", WRONG, {4}, "the name in any case is the same"},
        {"uid 1", "guest", "x", WRONG, {8}, ""},
        {"uid 1", "guest", "x", WRONG, {16}, ""},
        {"uid 1", "guest", "x", WRONG, {16}, "at most 16 s"},
        {"uid 2", "guest", "x", WRONG, {1}, "another caller has a wait of its own"},
        {"uid 1", "nobody", "demo", WRONG, {1}, "another user name too"},
        {"uid 1", "guest", "demo", IN, {}, "the right password, the wait over"},
        {"uid 1", "guest", "x", WRONG, {1}, "after a login the wait starts afresh"},
        {"uid 2", "guest", "x", WRONG, {2}, "but not for the other caller"},
    };
    for (const Row &row : rows) {
        Try t = row.outcome == IN ? Call(row.caller, row.user, row.password)
                                  : CallExpectingNo(row.caller, row.user, row.password);
        EXPECT_EQ(t.outcome, row.outcome) << row.what;
        EXPECT_EQ(t.pauses, row.pauses) << row.what;
        now += 1;
    }
    EXPECT_TRUE(log.empty());
}

TEST_F(BoardLogins, ACallerWhoHangsUpDuringTheWaitWaitsTheRestNextTime)
{
    // The board is told the miss, then the caller leaves before the wait is over.
    LoginGuard guard(options.directory + "/logins.txt");
    ASSERT_EQ(mkdir(options.directory.c_str(), 0700), 0);
    bool locked = false;
    for (int i = 0; i < 4; ++i)
        guard.Failed("guest", "uid 1", now, locked);
    EXPECT_EQ(guard.WaitBeforeTry("guest", "uid 1", now), 8);
    now += 3;
    Try t = Call("uid 1", "guest", "demo");
    EXPECT_EQ(t.outcome, IN);
    EXPECT_EQ(t.pauses, std::vector<int>{5});
}

TEST_F(BoardLogins, TenMissesInTenMinutesLockTheNameForTenMinutes)
{
    // Nine misses from three callers, then the window moves past them: no lock yet.
    const char *callers[] = {"uid 1", "uid 2", "uid 3"};
    for (const char *caller : callers)
        ThreeMisses(caller, "guest");
    now += 601;
    EXPECT_EQ(CallExpectingNo("uid 1", "guest", "wrong").outcome, WRONG);
    EXPECT_TRUE(log.empty()) << "misses older than ten minutes do not count";

    // Nine more within the window: the tenth locks the name.
    for (const char *caller : callers)
        ThreeMisses(caller, "guest");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(LogTime(loggedAt)), std::string::npos) << log[0];
    EXPECT_LE(now - loggedAt, 16);
    EXPECT_NE(log[0].find("'guest'"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("locks"), std::string::npos) << log[0];

    // Locked: even the right password does not open it, from any caller.
    EXPECT_EQ(CallExpectingNo("uid 4", "guest", "demo").outcome, LOCKED);
    EXPECT_EQ(CallExpectingNo("uid 1", "Guest", "demo").outcome, LOCKED);
    now += 5 * 60;
    EXPECT_EQ(CallExpectingNo("uid 1", "guest", "demo").outcome, LOCKED);
    // Other names are not locked.
    EXPECT_EQ(CallExpectingNo("uid 1", "nobody", "demo").outcome, WRONG);

    // Once the lock is over the right password works at once.
    now += 5 * 60 + 1;
    Try t = Call("uid 1", "guest", "demo");
    EXPECT_EQ(t.outcome, IN);
    EXPECT_TRUE(t.pauses.empty());
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(BoardLogins, AWrongTryInTheCallWaitsBeforeTheNextPrompt)
{
    BoardCaller call(options);
    ASSERT_TRUE(call.WaitFor("User name: "));
    call.Type("guest\rx\r");
    ASSERT_TRUE(call.WaitFor("2 more tries."));
    call.Type("guest\ry\r");
    ASSERT_TRUE(call.WaitFor("1 more try."));
    call.Type("guest\rz\r");
    ASSERT_TRUE(call.WaitFor("Thanks for calling"));
    EXPECT_EQ(pauses, (std::vector<int>{1, 2, 4}));
}

// The guest password given other than on the command line, where any user could read it.
TEST(GuestPassword, FromAFileOrTheEnvironmentAndNeverOnTheBoardsCommandLine)
{
    ScratchDir scratch{"vr-guestpw-"};
    const std::string file = scratch.Path() + "/pw";
    WriteFileBytes(file, "from-file\n");
    unsetenv(GuestPasswordVariable);
    auto parse = [](std::vector<const char *> args, ModemOptions &options) {
        args.insert(args.begin(), "vrmodem");
        return ParseModemOptions(static_cast<int>(args.size()), args.data(), options);
    };
    {
        ModemOptions o;
        EXPECT_EQ(parse({"--guest-password-file", file.c_str()}, o), "");
        EXPECT_EQ(o.guestPassword, "from-file");
    }
    {
        ModemOptions o;
        EXPECT_NE(parse({"--guest-password-file", (file + "-missing").c_str()}, o), "");
        EXPECT_NE(parse({"--guest-password", "a", "--guest-password-file", file.c_str()}, o), "");
        WriteFileBytes(file + "-empty", "\n");
        EXPECT_NE(parse({"--guest-password-file", (file + "-empty").c_str()}, o), "");
    }
    setenv(GuestPasswordVariable, "from-env", 1);
    {
        ModemOptions o;
        EXPECT_EQ(parse({}, o), "");
        EXPECT_EQ(o.guestPassword, "from-env");
        ModemOptions p;
        EXPECT_EQ(parse({"--guest-password", "given"}, p), "");
        EXPECT_EQ(p.guestPassword, "given") << "the command line wins";
    }
    unsetenv(GuestPasswordVariable);
    EXPECT_NE(std::string(ModemUsage()).find("--guest-password-file FILE"), std::string::npos);
    EXPECT_NE(std::string(ModemUsage()).find("(ps)"), std::string::npos);

    // The modem hands the board its password on a pipe: no process shows it.
    CallSettings settings;
    settings.program = VR_BINARY_DIR "/vrmodem";
    settings.boardDir = scratch.Path() + "/board";
    settings.guestPassword = "unseen-7Qx2";
    ModemCall call;
    const std::string welcome = DialBoardUntilUserName(call, settings);
    EXPECT_NE(welcome.find("unseen-7Qx2"), std::string::npos) << "the board has it";
    DIR *proc = opendir("/proc");
    ASSERT_NE(proc, nullptr);
    while (dirent *e = readdir(proc)) {
        std::string cmdline = FileBytes(std::string("/proc/") + e->d_name + "/cmdline");
        EXPECT_EQ(cmdline.find("unseen-7Qx2"), std::string::npos) << "pid " << e->d_name;
    }
    closedir(proc);
}

}  // namespace
