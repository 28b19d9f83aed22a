/*
 * Drives the demo board end to end through BoardCaller, which types keys and waits for text in
 * what the board sends, and checks what it does: the welcome and login, the menus, idle and
 * hang-up endings, the directory it creates on first start, and downloads and uploads run against
 * lrzsz's senders and receivers. Each BoardTest works in its own scratch directory, with the
 * board's directory beneath it and the waits after wrong passwords made instant. The result codes
 * the tests expect are 0 after the board said goodbye, 1 after the caller hung up and 2 when the
 * board could not start. A few plain tests call the upload-name and password-hash helpers
 * directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "board_caller.h"
#include "vrmodem/board/board_directory.h"
#include "vrmodem/board/board_transfer.h"
#include "vrmodem/board/board_users.h"
#include "vrmodem/modem_call.h"

namespace fs = std::filesystem;

namespace {

// The board directory sits one level below the scratch directory and does not exist yet, so every
// test starts as a first start unless it runs the board twice.
struct BoardTest : ::testing::Test {
    ScratchDir scratch{"vr-board-"};
    BoardOptions options;
    void SetUp() override
    {
        // An empty scratch path would turn options.directory into "/board" at the filesystem root,
        // so the test stops here instead.
        ASSERT_FALSE(scratch.Path().empty());
        options.directory = scratch.Path() + "/board";
        // The waits after wrong passwords are the login tests' business.
        options.pause = [](int) {};
    }
    // Received is the caller's own folder, outside the board, where receivers write and senders
    // read; Uploads is where the board is expected to store uploads.
    std::string Received() const { return scratch.Path() + "/received"; }
    std::string Uploads() const { return options.directory + "/uploads"; }
};

// The welcome text must show the guest password from the options and send its block characters as
// the single CP437 byte 0xdb, not as UTF-8 sequences that begin with e2 96; hanging up at the
// login prompt gives 1.
TEST_F(BoardTest, WelcomeShowsTheBoardAndTheGuestAccount)
{
    options.guestPassword = "sesame";
    BoardCaller caller(options);
    ASSERT_TRUE(caller.WaitFor("User name: "));
    EXPECT_NE(caller.Seen().find("Vantorel Demo Board"), std::string::npos);
    EXPECT_NE(caller.Seen().find("sesame"), std::string::npos);
    EXPECT_NE(caller.Seen().find("\xdb\xdb"), std::string::npos) << "block characters in CP437";
    EXPECT_EQ(caller.Seen().find("\xe2\x96"), std::string::npos) << "no UTF-8 on the line";
    EXPECT_EQ(caller.HangUp(), 1);
}

// The first run only reaches the login prompt; that is enough for the board to create users.txt,
// files/allbytes.bin and uploads/.
TEST_F(BoardTest, FirstStartMakesTheDirectoryWithHashedGuest)
{
    {
        BoardCaller caller(options);
        ASSERT_TRUE(caller.WaitFor("User name: "));
        EXPECT_EQ(caller.HangUp(), 1);
    }
    std::string users = FileBytes(options.directory + "/users.txt");
    // The guest's entry must carry a field starting with '$', as crypt-style hashes do, and never
    // the password after a colon.
    EXPECT_NE(users.find("guest:$"), std::string::npos) << users;
    EXPECT_EQ(users.find(":demo"), std::string::npos) << "no password in the clear";
    EXPECT_EQ(FileBytes(options.directory + "/files/allbytes.bin"), SampleBinaryBytes());
    EXPECT_TRUE(fs::is_directory(Uploads()));

    // A changed guest password takes over the account; the old one no longer opens it.
    options.guestPassword = "other";
    // This second start reuses the directory with options.guestPassword now "other"; the test also
    // expects "GUEST" to log in as guest, so user names are not matched by case.
    BoardCaller caller(options);
    ASSERT_TRUE(caller.WaitFor("User name: "));
    caller.Type("guest\rdemo\r");
    ASSERT_TRUE(caller.WaitFor("Wrong user name or password"));
    caller.Type("GUEST\rother\r");
    EXPECT_TRUE(caller.WaitFor("Logged in as guest"));
}

// Three failures of different kinds: a wrong password, an unknown user and an empty password. The
// third ends the call with result 0, and the typed password is echoed only as stars.
TEST_F(BoardTest, ThreeWrongPasswordsSayGoodbye)
{
    BoardCaller caller(options);
    for (const char *typed : {"guest\rnope\r", "nobody\rdemo\r", "guest\r\r"}) {
        ASSERT_TRUE(caller.WaitFor("User name: "));
        caller.Type(typed);
    }
    ASSERT_TRUE(caller.WaitFor("Thanks for calling"));
    EXPECT_NE(caller.Seen().find("Three wrong tries"), std::string::npos);
    EXPECT_NE(caller.Seen().find("****"), std::string::npos) << "password echoed as stars";
    EXPECT_EQ(caller.Seen().find("nope"), std::string::npos);
    EXPECT_EQ(caller.Result(), 0);
}

// The steps check that any key leaves the 'v' screen, that the right arrow "\x1b[C" moves on like
// 'n', that 'n' after piece 3 wraps to piece 1 and 'p' from piece 1 wraps to piece 3, and that
// upper-case F and Q work like the lower-case keys.
TEST_F(BoardTest, EveryMenuScreenIsReachable)
{
    struct Step {
        const char *keys, *expect;
    };
    static const Step steps[] = {
        {"v", "Press any key to return to the menu"},
        {"x", "Your choice:"},
        {"a", "Piece 1 of 3"},
        {"n", "Piece 2 of 3"},
        {"\x1b[C", "Piece 3 of 3"},
        {"n", "Piece 1 of 3"},
        {"p", "Piece 3 of 3"},
        {"q", "Your choice:"},
        {"F", "File Area"},
        {"Q", "Your choice:"},
        {"g", "Thanks for calling"},
    };
    BoardCaller caller(options);
    ASSERT_TRUE(caller.LogIn()) << caller.Tail();
    for (const Step &s : steps) {
        caller.Type(s.keys);
        ASSERT_TRUE(caller.WaitFor(s.expect)) << "after " << s.keys;
    }
    EXPECT_EQ(caller.Result(), 0);
}

TEST_F(BoardTest, LineNoiseInTheMenuDrawsNothing)
{
    // 37 is odd, so every 256 consecutive values of i*37%256 cover each byte value once; the 3000
    // bytes hold each value eleven or twelve times, minus the letters that would open a screen or
    // end the call.
    std::string noise;
    for (int i = 0; i < 3000; i++) {
        char c = static_cast<char>(i * 37 % 256);
        if (std::string("vafgVAFG").find(c) == std::string::npos)
            noise += c;
    }
    BoardCaller caller(options);
    ASSERT_TRUE(caller.LogIn()) << caller.Tail();
    // Only output after the login is searched: if any noise byte or the up and left arrows redrew
    // the menu, "Main Menu" would appear after this offset.
    size_t before = caller.Seen().size();
    caller.Type(noise + "\x1b[A\x1b[Dg");
    ASSERT_TRUE(caller.WaitFor("Thanks for calling"));
    EXPECT_EQ(caller.Seen().find("Main Menu", before), std::string::npos);
    EXPECT_EQ(caller.Result(), 0);
}

// Hanging up while a gallery piece is on screen, rather than at a menu prompt, must still end the
// board with 1.
TEST_F(BoardTest, HangingUpInTheMenuEndsTheBoard)
{
    BoardCaller caller(options);
    ASSERT_TRUE(caller.LogIn()) << caller.Tail();
    caller.Type("a");
    ASSERT_TRUE(caller.WaitFor("Piece 1 of 3"));
    EXPECT_EQ(caller.HangUp(), 1);
}

TEST_F(BoardTest, IdleCallerIsToldGoodbye)
{
    // With a one-second idle limit the board ends the call by itself, and its message uses the
    // singular "1 second".
    options.idleSeconds = 1;
    BoardCaller caller(options);
    ASSERT_TRUE(caller.LogIn()) << caller.Tail();
    ASSERT_TRUE(caller.WaitFor("Thanks for calling"));
    EXPECT_NE(caller.Seen().find("No key for 1 second:"), std::string::npos);
    EXPECT_EQ(caller.Result(), 0);
}

TEST_F(BoardTest, UnusableDirectoryRefusesToStart)
{
    // A directory under a plain file cannot be made, whoever runs the test.
    WriteFileBytes(scratch.Path() + "/plain", "x");
    options.directory = scratch.Path() + "/plain/board";
    // Capturing stderr spans both the start and Result, so the board's complaint about the
    // directory is in errors when it is checked.
    testing::internal::CaptureStderr();
    BoardCaller caller(options);
    int result = caller.Result();
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 2);
    EXPECT_NE(errors.find("demo board cannot start"), std::string::npos) << errors;
    EXPECT_NE(errors.find("plain/board"), std::string::npos) << errors;
}

// The link is made after LogIn, once the board has created files/. Each name is refused: one
// leaving the board, the number 9, a path inside the board, a name in other case and the link. A
// space dismisses the message and q goes back to the main menu.
TEST_F(BoardTest, DownloadNamesMustBeOnTheList)
{
    BoardCaller caller(options);
    ASSERT_TRUE(caller.LogIn()) << caller.Tail();
    // A link in the file area leads outside the board: it is neither listed nor sent.
    fs::create_symlink("/etc/passwd", options.directory + "/files/passwd");
    for (const char *name : {"../users.txt", "9", "files/welcome.txt", "WELCOME.TXT", "passwd"}) {
        caller.Type("f");
        ASSERT_TRUE(caller.WaitFor("File Area"));
        caller.Type(std::string("d") + name + "\r");
        ASSERT_TRUE(caller.WaitFor("There is no such file here.")) << name;
        caller.Type(" q");
        ASSERT_TRUE(caller.WaitFor("Main Menu"));
    }
}

// The vrmodem program serves the same directory twice: the first call creates it and ends with a
// goodbye (0), the second finds it in place and ends with a hang-up (1).
TEST_F(BoardTest, TheModemProgramServesTheBoard)
{
    {
        BoardCaller caller(options.directory, VR_BINARY_DIR "/vrmodem");
        ASSERT_TRUE(caller.LogIn()) << caller.Tail();
        caller.Type("g");
        ASSERT_TRUE(caller.WaitFor("Thanks for calling"));
        EXPECT_EQ(caller.Result(), 0);
    }
    BoardCaller caller(options.directory, VR_BINARY_DIR "/vrmodem");
    ASSERT_TRUE(caller.LogIn()) << caller.Tail();
    EXPECT_EQ(caller.HangUp(), 1);
}

// The guest password is given only to the modem program, which must pass it on: it appears on the
// welcome screen and the single stored user's hash matches "sesame".
TEST_F(BoardTest, TheModemStartsTheBoardWithItsGuestPassword)
{
    CallSettings settings;
    settings.program = VR_BINARY_DIR "/vrmodem";
    settings.boardDir = options.directory;
    settings.guestPassword = "sesame";
    ModemCall call;
    const std::string welcome = DialBoardUntilUserName(call, settings);
    EXPECT_NE(welcome.find("sesame"), std::string::npos) << "shown on the welcome screen";
    std::vector<BoardUser> users;
    ASSERT_TRUE(LoadUsers(options.directory + "/users.txt", users));
    ASSERT_EQ(users.size(), 1u);
    EXPECT_TRUE(PasswordMatches("sesame", users[0].hash));
}

// Plain names of letters, digits, dots and dashes pass; separators, a leading dot or dash, "..",
// spaces, a backslash and the empty name fail.
TEST(BoardUploadNames, OnlyPlainNamesInsideTheFolder)
{
    struct Case {
        const char *name;
        bool safe;
    };
    static const Case cases[] = {
        {"photo.jpg", true},  {"READ-ME.1st", true}, {"../escape", false}, {"a/b", false},
        {"..", false},        {".profile", false},   {"-rf", false},       {"", false},
        {"two words", false}, {"back\\slash", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SafeUploadName(c.name), c.safe) << c.name;
}

// Two hashes of the same password differ by their salt and use the crypt formats that begin "$y$"
// or "$6$"; an empty hash or the plain password in its place never matches.
TEST(BoardUsers, HashesAreSaltedAndChecked)
{
    std::string a = HashPassword("demo"), b = HashPassword("demo");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b) << "salted";
    EXPECT_TRUE(a.rfind("$y$", 0) == 0 || a.rfind("$6$", 0) == 0) << a;
    EXPECT_TRUE(PasswordMatches("demo", a));
    EXPECT_FALSE(PasswordMatches("Demo", a));
    EXPECT_FALSE(PasswordMatches("demo", ""));
    EXPECT_FALSE(PasswordMatches("demo", "demo"));
}

// Downloads with lrzsz's receivers on the caller's side arrive identical.
TEST_F(BoardTest, DownloadsArriveIdentical)
{
    // protocol is the key typed after the file name; a bare CR is expected to start ZMODEM like
    // "z". rx is given the file name because XMODEM sends none.
    struct Case {
        const char *protocol;
        std::initializer_list<const char *> receiver;
        const char *file;
    };
    const Case cases[] = {
        {"z", {"rz", "-q", "-b", "-E"}, "allbytes.bin"},
        {"\r", {"rz", "-q", "-b", "-E"}, "welcome.txt"},
        {"y", {"rb", "-q", "-b"}, "allbytes.bin"},
        {"x", {"rx", "-q", "-b", "-c", "allbytes.bin"}, "allbytes.bin"},
    };
    BoardCaller caller(options);
    ASSERT_TRUE(caller.LogIn()) << caller.Tail();
    for (const Case &c : cases) {
        // Emptying Received for each case makes sure the compared file came from this transfer.
        fs::remove_all(Received());
        fs::create_directories(Received());
        caller.Type("fd");
        ASSERT_TRUE(caller.WaitFor("File number or name: "));
        caller.Type(std::string(c.file) + "\r" + c.protocol);
        // Waiting for the whole cancel line, CR LF included, before starting the receiver keeps
        // the board's text apart from the transfer.
        ASSERT_TRUE(caller.WaitFor("(Ctrl-X five times cancels.)\r\n")) << c.file;
        EXPECT_EQ(caller.RunPeer(c.receiver, Received()), 0) << *c.receiver.begin();
        ASSERT_TRUE(caller.WaitFor("Press any key.")) << c.file;
        EXPECT_NE(caller.Last().find("Download complete."), std::string::npos) << caller.Last();
        EXPECT_EQ(FileBytes(Received() + "/" + c.file),
                  FileBytes(options.directory + "/files/" + c.file))
            << *c.receiver.begin() << " " << c.file;
        caller.Type(" q");
        ASSERT_TRUE(caller.WaitFor("Main Menu"));
    }
}

// Uploads with lrzsz's senders land in uploads/, a second one beside the first.
TEST_F(BoardTest, UploadsLandInUploadsNeverOverwriting)
{
    // keys are the protocol letter, followed for XMODEM by the name to store under, since XMODEM
    // sends no name; landsAs is nullptr where the board picks the name.
    struct Case {
        const char *keys;
        std::initializer_list<const char *> sender;
        const char *landsAs;
    };
    const Case cases[] = {
        {"z", {"sz", "-q", "-b", "song.mod"}, "song.mod"},
        {"z", {"sz", "-q", "-b", "song.mod"}, nullptr},  // renamed, not overwritten
        {"y", {"sb", "-q", "-b", "song.mod"}, nullptr},
        {"xnotes.bin\r", {"sx", "-q", "-b", "song.mod"}, "notes.bin"},
    };
    fs::create_directories(Received());
    // XMODEM pads to 128 bytes: a file of whole blocks arrives as it is.
    std::string bytes = SampleBinaryBytes().substr(0, 128 * 300);
    WriteFileBytes(Received() + "/song.mod", bytes);
    BoardCaller caller(options);
    ASSERT_TRUE(caller.LogIn()) << caller.Tail();
    // Each upload must add one file and never replace one, so after the four cases uploads/ holds
    // four identical files.
    size_t count = 0;
    for (const Case &c : cases) {
        caller.Type("fu");
        ASSERT_TRUE(caller.WaitFor("[X]MODEM? "));
        caller.Type(c.keys);
        ASSERT_TRUE(caller.WaitFor("(Ctrl-X five times cancels.)\r\n")) << c.keys;
        EXPECT_EQ(caller.RunPeer(c.sender, Received()), 0) << *c.sender.begin();
        ASSERT_TRUE(caller.WaitFor("Press any key."));
        EXPECT_NE(caller.Last().find("Upload complete."), std::string::npos) << caller.Last();
        std::vector<BoardFile> landed = ListPlainFiles(Uploads());
        ASSERT_EQ(landed.size(), ++count) << c.keys;
        for (const BoardFile &f : landed)
            EXPECT_EQ(FileBytes(Uploads() + "/" + f.name), bytes) << f.name;
        if (c.landsAs) {
            EXPECT_TRUE(fs::exists(Uploads() + "/" + c.landsAs)) << c.landsAs;
        }
        caller.Type(" q");
        ASSERT_TRUE(caller.WaitFor("Main Menu"));
    }
    // Apart from uploads/, the board directory's top level must hold only users.txt.
    std::vector<BoardFile> beside = ListPlainFiles(options.directory);
    ASSERT_EQ(beside.size(), 1u) << "nothing written beside uploads/";
    EXPECT_EQ(beside[0].name, "users.txt");
}

// With --full-path sz sends the whole path as the name; the board refuses it, the sender exits
// non-zero, uploads/ stays empty and Received still holds only song.mod.
TEST_F(BoardTest, UploadNamingAPathIsRefused)
{
    fs::create_directories(Received());
    WriteFileBytes(Received() + "/song.mod", "not for elsewhere");
    BoardCaller caller(options);
    ASSERT_TRUE(caller.LogIn()) << caller.Tail();
    caller.Type("fuz");
    ASSERT_TRUE(caller.WaitFor("(Ctrl-X five times cancels.)\r\n"));
    std::string path = Received() + "/song.mod";
    EXPECT_NE(caller.RunPeer({"sz", "-q", "-b", "--full-path", path.c_str()}, Received()), 0);
    ASSERT_TRUE(caller.WaitFor("Press any key."));
    EXPECT_NE(caller.Last().find("Upload failed"), std::string::npos) << caller.Last();
    EXPECT_TRUE(ListPlainFiles(Uploads()).empty());
    EXPECT_EQ(ListPlainFiles(Received()).size(), 1u) << "nothing written beside the sender's file";
}

// "fd1\rz" asks for file number 1 by ZMODEM; the call is cut while the board waits for a receiver.
TEST_F(BoardTest, HangingUpDuringATransferEndsTheBoard)
{
    BoardCaller caller(options);
    ASSERT_TRUE(caller.LogIn()) << caller.Tail();
    caller.Type("fd1\rz");
    ASSERT_TRUE(caller.WaitFor("(Ctrl-X five times cancels.)\r\n"));
    EXPECT_EQ(caller.HangUp(), 1);
}

TEST_F(BoardTest, UploadOverTheLimitIsRefusedAndRemoved)
{
    // The limit is 20 KiB while big is 160 copies of the sample, so the board must stop the sender
    // midway, remove the partial file and stay in the file area.
    options.uploadLimit = 20 * 1024;
    fs::create_directories(Received());
    // Big enough that the sender is still busy when the board stops it.
    std::string big;
    for (int i = 0; i < 160; i++)
        big += SampleBinaryBytes();
    WriteFileBytes(Received() + "/big.bin", big);
    BoardCaller caller(options);
    ASSERT_TRUE(caller.LogIn()) << caller.Tail();
    caller.Type("fuz");
    ASSERT_TRUE(caller.WaitFor("(Ctrl-X five times cancels.)\r\n"));
    EXPECT_NE(caller.RunPeer({"sz", "-q", "-b", "big.bin"}, Received()), 0);
    ASSERT_TRUE(caller.WaitFor("Press any key."));
    EXPECT_NE(caller.Last().find("Upload refused"), std::string::npos) << caller.Last();
    EXPECT_TRUE(ListPlainFiles(Uploads()).empty());
    // The board is still there for the caller.
    caller.Type(" ");
    EXPECT_TRUE(caller.WaitFor("File Area"));
}

TEST_F(BoardTest, WithoutLrzszTheFileAreaSaysSo)
{
    // PATH without lrzsz for this test only.
    struct PathWithout {
        // PATH is read before the constructor body replaces it; an unset PATH comes back as an
        // empty one.
        std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
        explicit PathWithout(const std::string &path) { setenv("PATH", path.c_str(), 1); }
        ~PathWithout() { setenv("PATH", saved.c_str(), 1); }
    } path(scratch.Path() + "/empty");
    BoardCaller caller(options);
    ASSERT_TRUE(caller.LogIn()) << caller.Tail();
    caller.Type("f");
    ASSERT_TRUE(caller.WaitFor("File transfers need lrzsz"));
    caller.Type(" ");
    EXPECT_TRUE(caller.WaitFor("Main Menu"));
}

}
