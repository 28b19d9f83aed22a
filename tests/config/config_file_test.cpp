/*
 * Tests the configuration defaults and the loading and saving of the configuration file through
 * the global Config. The defaults tests compare encoded bytes of SetConfigDefaults' record, the
 * editor taken from VISUAL and EDITOR, and the colour schemes. The file tests each run in a fresh
 * temporary directory. They cover round trips, files shorter or longer than CFG_FILE_SIZE,
 * reserved bytes kept as read, another spelling of the name, failed saves, links, fifos, range
 * mending, and the removal of temporary files left by saves that died.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "config/byte_codec.h"
#include "config/config_defaults.h"
#include "config/config_file.h"
#include "config/config_ranges.h"
#include "config/file_names.h"
#include "temp_dir.h"

namespace {

// size is handed to EncodeConfig as the length of the buffer.
std::vector<uint8_t> Image(const ConfigRecord &cfg, size_t size = CFG_FILE_SIZE)
{
    std::vector<uint8_t> v(size);
    EncodeConfig(cfg, v.data(), size);
    return v;
}

} // namespace

TEST(ConfigDefaults, NewConfigurationFileBytes)
{
    struct Row { const char *field; size_t offset; std::vector<uint8_t> bytes; };
    // Row 19's hot key sits at 2774 + 19 * 329 + 21 = 9046, just after its 21-byte Name; row 0's
    // check starts at 2794, the last byte of its Name.
    const Row rows[] = {
        {"WinRight, WinBottom", 2, {80, 25}},
        {"ScreenHeight, ScreenWidth", 7, {25, 80}},
        {"TerminalFg", 11, {7, 0}},
        {"MenuHighlightBg (Cool Cyan)", 29, {3, 0}},
        {"StatusFg, StatusBg (Cool Cyan)", 45, {0, 0, 3, 0}},
        {"StatusRow = ScreenHeight", 177, {25, 0}},
        {"StatusClock..StatusPortInfo", 179, {1, 0, 1, 0, 1, 0}},
        {"ScreenRows, ExtendedRows, StatusLine", 185, {25, 0, 0, 0, 1, 0}},
        {"DataBits, Parity, StopBits", 201, {8, 0, 0, 0, 1, 0}},
        {"PortAddress", 207, {0xF8, 3, 0xF8, 2, 0xE8, 3, 0xE8, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"PortIrq", 223, {4, 0, 3, 0, 4, 0, 3, 0, 4, 0, 4, 0, 4, 0, 4, 0}},
        {"RtsCts", 239, {1, 0}},
        {"PipeName empty", 241, {0}},
        {"PhoneFile", 430, {'V', 'R', 'F', 'O', 'N', 0}},
        {"UploadDir empty", 491, {0}},
        {"ProtocolDir", 613, {'C', ':', '\\', 'P', 'R', 'O', 'T', 'O', 'C', 'O', 'L', 0}},
        {"Emulation ANSI, LogEnabled off", 796, {1, 0, 0, 0}},
        {"CaptureFile", 861, {'C', 'A', 'P', 'T', 'U', 'R', 'E', '.', 'F', 'I', 'L', 0}},
        {"Echo..BiosVideo", 1105, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"ScrollBack, ConnectTimeout, RedialDelay, Pacing", 1113, {1, 0, 45, 0, 5, 0, 5, 0}},
        {"Doorway, DefaultProtocol, NormalCursor, BackspaceIsDel, reserved", 1121, {0, 0, 1, 0, 1, 0, 0, 0, 0, 0}},
        {"QuotePrefix", 1131, {'>', 0}},
        {"IgnoreCarrier, reserved word 1", 1142, {0, 0, 1, 0}},
        {"DialerOnStartup, Music, ConnectPopup", 1146, {0, 0, 1, 0, 0, 0}},
        {"ModemInit", 1652, {'A', 'T', 'Z', '^', 'M', 0}},
        {"DialPostfix", 1774, {'^', 'M', 0}},
        {"NoConnect2", 2018, {'N', 'O', ' ', 'D', 'I', 'A', 'L', ' ', 'T', 'O', 'N', 'E', 0}},
        {"row 0: name, hot key, prompt flag", 2794, {0, 0, 1, 0}},
        {"row 19: hot key, prompt flag", 2774 + 19 * 329 + 21, {0, 1, 0}},
    };
    ConfigRecord cfg;
    // Filling with 0xCC before the defaults makes any byte SetConfigDefaults leaves unset show up
    // in the checks, above all in the reserved spans checked at the end.
    std::memset(&cfg, 0xCC, sizeof cfg);
    SetConfigDefaults(cfg);
    const std::vector<uint8_t> image = Image(cfg);
    for (const Row &r : rows)
        for (size_t i = 0; i < r.bytes.size(); i++)
            EXPECT_EQ(image[r.offset + i], r.bytes[i]) << r.field << " byte " << i;
    // ModemHangup is compared as a string on the record, not at a file offset.
    EXPECT_STREQ(cfg.ModemHangup, "^~^~+++^~^~^~ATH0^M");
    // These reserved colour bytes must be zero after the defaults, not the 0xCC fill.
    for (size_t i = CFG_COLOR_SET + 38; i < CFG_COLOR_SET + 166; i++)
        ASSERT_EQ(image[i], 0) << "reserved colour byte " << i;
    // Likewise the reserved general bytes up to the start of the modem strings.
    for (size_t i = CFG_GENERAL_SETTINGS + 783; i < CFG_MODEM_STRINGS; i++)
        ASSERT_EQ(image[i], 0) << "reserved general byte " << i;
}

// A new configuration names the user's own editor, as a Linux program finds it.
TEST(ConfigDefaults, NewConfigurationNamesTheUsersEditor)
{
    struct Case { const char *visual, *editor, *expected, *what; };
    // One character more than the 61-byte field holds before its terminator, so the default falls
    // back to vi rather than a cut command.
    const std::string tooLong(61, 'x');
    const Case cases[] = {
        {"emacs -nw", "nano", "emacs -nw", "VISUAL first"},
        {nullptr, "nano", "nano", "EDITOR without VISUAL"},
        {"", "nano", "nano", "an empty VISUAL counts as unset"},
        {nullptr, nullptr, "vi", "neither: vi"},
        {tooLong.c_str(), nullptr, "vi", "a command longer than the field is not cut short"},
    };
    const char *oldVisual = std::getenv("VISUAL"), *oldEditor = std::getenv("EDITOR");
    // Pointers from getenv need not survive setenv, so the old values are copied before the cases
    // change them and are restored afterwards, leaving the environment as the other tests found
    // it.
    const std::string keepVisual = oldVisual ? oldVisual : "", keepEditor = oldEditor ? oldEditor : "";
    for (const Case &c : cases) {
        // A null in the case means the variable is unset.
        c.visual ? setenv("VISUAL", c.visual, 1) : unsetenv("VISUAL");
        c.editor ? setenv("EDITOR", c.editor, 1) : unsetenv("EDITOR");
        ConfigRecord cfg;
        SetConfigDefaults(cfg);
        EXPECT_STREQ(cfg.EditorCommand, c.expected) << c.what;
    }
    oldVisual ? setenv("VISUAL", keepVisual.c_str(), 1) : unsetenv("VISUAL");
    oldEditor ? setenv("EDITOR", keepEditor.c_str(), 1) : unsetenv("EDITOR");
}

TEST(ConfigDefaults, ColourSchemes)
{
    struct Scheme { int scheme; int16_t v[12]; };
    // TerminalFg, TerminalBg, MessageFg, MenuTextFg, MenuBg, MenuSecondaryFg, MenuBorderFg,
    // MenuBorderBg, MenuHighlightFg, MenuHighlightBg, StatusFg, StatusBg
    const Scheme schemes[] = {
        {CoolCyan, {7, 0, 15, 15, 7, 14, 15, 7, 14, 3, 0, 3}},
        {MoronicMonochrome, {7, 0, 15, 7, 0, 15, 15, 0, 0, 7, 0, 7}},
        {BigBlue, {7, 0, 15, 1, 7, 15, 15, 7, 15, 1, 14, 1}},
        {NeatoNeon, {7, 0, 15, 14, 2, 10, 12, 2, 15, 5, 12, 0}},
    };
    for (const Scheme &s : schemes) {
        ConfigRecord c{};
        SetConfigDefaults(c, s.scheme);
        const int16_t got[12] = {c.TerminalFg, c.TerminalBg, c.MessageFg, c.MenuTextFg,
                                 c.MenuBg, c.MenuSecondaryFg, c.MenuBorderFg, c.MenuBorderBg,
                                 c.MenuHighlightFg, c.MenuHighlightBg, c.StatusFg, c.StatusBg};
        for (int i = 0; i < 12; i++)
            EXPECT_EQ(got[i], s.v[i]) << "scheme " << s.scheme << " colour " << i;
    }
}

TEST(ConfigFile, SaveThenLoadGivesTheSameRecord)
{
    InTempDir tmp;
    SetConfigDefaults(Config, BigBlue);
    Config.Echo = 1;
    Config.Speed = 57600;
    SetSlot(Config.PipeName, "/tmp/modem.sock");
    SetSlot(Config.ProtocolTable[4].Name, "Zmodem batch");
    // A reserved block filled with 0xAB must also survive the save and the load.
    std::memset(Config.ModemReserved, 0xAB, sizeof Config.ModemReserved);
    const std::vector<uint8_t> saved = Image(Config);
    ASSERT_EQ(SaveConfig(), 0) << ConfigError();
    EXPECT_EQ(ReadBytes("VR.CFG"), saved);

    // Zeroing Config first means a passing comparison can only come from the loaded bytes.
    std::memset(&Config, 0, sizeof Config);
    ASSERT_EQ(LoadConfig(), 0) << ConfigError();
    EXPECT_EQ(Image(Config), saved);
}

TEST(ConfigFile, FirstRunFileIsBlocksOneToSixThenGrowsAtTheNextSave)
{
    InTempDir tmp;
    std::memset(&Config, 0, sizeof Config);
    EXPECT_FALSE(ConfigExists());
    ASSERT_EQ(CreateDefaultConfig(), 0) << ConfigError();
    EXPECT_TRUE(ConfigExists());
    // The first-run file stops where the protocol rows begin; the next save writes them as well:
    // 2774 + 20 * 329 = 9354.
    EXPECT_EQ(ReadBytes("VR.CFG").size(), 2774u);
    ASSERT_EQ(SaveConfig(), 0);
    EXPECT_EQ(ReadBytes("VR.CFG").size(), 9354u);
}

TEST(ConfigFile, WrongSizedFiles)
{
    // The file holds one record, memory another; what the file lacks stays as in memory.
    ConfigRecord inFile, inMemory;
    SetConfigDefaults(inFile, NeatoNeon);
    inFile.Port = 3;
    SetSlot(inFile.ProtocolTable[0].Name, "From file");
    SetConfigDefaults(inMemory, CoolCyan);
    SetSlot(inMemory.ProtocolTable[0].Name, "From memory");
    SetSlot(inMemory.ProtocolTable[19].Name, "Last in memory");
    const std::vector<uint8_t> fileImage = Image(inFile);
    const std::vector<uint8_t> memImage = Image(inMemory);

    struct Case { size_t size; const char *what; };
    const Case cases[] = {
        {0, "empty file"},
        {11, "ScreenInfo only"},
        {2774, "written by the first-run dialog"},
        {2774 + 329 + 5, "one protocol row and a bit"},
        {9354, "exact"},
        {9354 + 1000, "long"},
    };
    for (const Case &c : cases) {
        InTempDir tmp;
        std::vector<uint8_t> bytes(fileImage);
        // resize cuts the image to the case's size, or for the long case pads it with 0xEE.
        bytes.resize(c.size, 0xEE);
        WriteBytes("VR.CFG", bytes);
        // Config starts as the memory record, so bytes the file lacks can be told apart from the
        // file's bytes.
        Config = inMemory;
        ASSERT_EQ(LoadConfig(), 0) << c.what;
        const std::vector<uint8_t> got = Image(Config);
        // For 2774 + 329 + 5 bytes, the first protocol row and five bytes of the second row's Name
        // come from the file and the rest from memory; at 10354 bytes everything comes from the
        // file and the 0xEE tail is ignored.
        for (size_t i = 0; i < CFG_FILE_SIZE; i++)
            ASSERT_EQ(got[i], i < c.size ? fileImage[i] : memImage[i]) << c.what << ", byte " << i;
    }
}

TEST(ConfigFile, ReservedAndTrailingSlotBytesAreWrittenBackAsRead)
{
    InTempDir tmp;
    SetConfigDefaults(Config);
    SetSlot(Config.EditorCommand, "E");
    std::vector<uint8_t> bytes = Image(Config);
    const size_t reservedRanges[][2] = {{31, 45}, {49, 177}, {1129, 1131}, {1144, 1146}, {1152, 1652}, {2262, 2774}};
    // Each reserved byte gets i * 7 + 1 cut to eight bits, so neighbouring bytes differ and a
    // shifted or zeroed byte shows.
    for (const auto &r : reservedRanges)
        for (size_t i = r[0]; i < r[1]; i++)
            bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    // Garbage behind the terminator of EditorCommand ("E").
    bytes[369 + 2] = 'Q';
    // 369 + 60 is the last byte of the 61-byte EditorCommand slot.
    bytes[369 + 60] = 'Z';
    WriteBytes("VR.CFG", bytes);

    std::memset(&Config, 0, sizeof Config);
    ASSERT_EQ(LoadConfig(), 0);
    EXPECT_STREQ(Config.EditorCommand, "E");
    Config.Echo = 1;
    // Offset 1105 is Echo, so the expected file differs from the one written only by this change.
    bytes[369 + 736] = 1;
    ASSERT_EQ(SaveConfig(), 0);
    // The whole file, reserved bytes and bytes behind terminators included, must be written back
    // as read.
    EXPECT_EQ(ReadBytes("VR.CFG"), bytes);
}

TEST(ConfigFile, AnotherSpellingOfTheNameIsTheSameFile)
{
    InTempDir tmp;
    SetConfigDefaults(Config);
    Config.Port = 4;
    // Written under a lowercase name, which ConfigExists, LoadConfig and SaveConfig must all find
    // and use.
    WriteBytes("vr.cfg", Image(Config));
    std::memset(&Config, 0, sizeof Config);
    EXPECT_TRUE(ConfigExists());
    ASSERT_EQ(LoadConfig(), 0);
    EXPECT_EQ(Config.Port, 4);
    Config.Port = 5;
    ASSERT_EQ(SaveConfig(), 0);
    EXPECT_FALSE(std::filesystem::exists("VR.CFG")) << "no second file beside vr.cfg";
    ConfigRecord again{};
    std::string err;
    ASSERT_EQ(LoadConfigFile(again, "vr.cfg", err), 0);
    EXPECT_EQ(again.Port, 5);
}

TEST(ConfigFile, FailedSaveKeepsTheOldFileAndTheRecord)
{
    InTempDir tmp;
    SetConfigDefaults(Config);
    ASSERT_EQ(SaveConfig(), 0);
    const std::vector<uint8_t> old = ReadBytes("VR.CFG");

    Config.Echo = 1;
    {
        // The limit object is scoped so that only this save runs under it, and the full file does
        // not fit in 1000 bytes.
        FileSizeLimit limit(1000);
        EXPECT_EQ(SaveConfig(), -1);
    }
    EXPECT_NE(ConfigError().find("VR.CFG"), std::string::npos) << ConfigError();
    // The old file is intact, the record keeps its unsaved change, and the directory holds nothing
    // but VR.CFG.
    EXPECT_EQ(ReadBytes("VR.CFG"), old);
    EXPECT_EQ(Config.Echo, 1);
    size_t files = 0;
    for (const auto &e : std::filesystem::directory_iterator(tmp.Dir().Path())) {
        (void)e;
        files++;
    }
    EXPECT_EQ(files, 1u) << "the temporary file is removed";
}

TEST(ConfigFile, UnreadableOrUnwritablePlacesAreReported)
{
    InTempDir tmp;
    SetConfigDefaults(Config);
    const std::vector<uint8_t> before = Image(Config);

    // With no file, LoadConfig fails, names the file in its error and leaves Config as it was.
    EXPECT_EQ(LoadConfig(), -1) << "no file";
    EXPECT_NE(ConfigError().find("VR.CFG"), std::string::npos);
    EXPECT_EQ(Image(Config), before);

    std::string err;
    EXPECT_EQ(SaveConfigFile(Config, "no-such-dir/VR.CFG", CFG_FILE_SIZE, err), -1);
    EXPECT_FALSE(err.empty());

    // A directory called VR.CFG makes both load and save fail, still without touching the record.
    std::filesystem::create_directory("VR.CFG");
    EXPECT_EQ(LoadConfig(), -1) << "a directory of that name";
    EXPECT_EQ(SaveConfig(), -1);
    EXPECT_EQ(Image(Config), before);
}

TEST(ConfigFile, LinkedFileIsUpdatedThroughTheLink)
{
    InTempDir tmp;
    std::filesystem::create_directory("real");
    SetConfigDefaults(Config);
    std::string err0;
    // The shared file is first written directly, then reached through a link named VR.CFG.
    ASSERT_EQ(SaveConfigFile(Config, "real/shared.cfg", CFG_FILE_SIZE, err0), 0);
    std::filesystem::create_symlink("real/shared.cfg", "VR.CFG");
    // Music is 1 after the defaults, so 0 shows that the save reached the target.
    Config.Music = 0;
    ASSERT_EQ(SaveConfig(), 0) << ConfigError();
    // The save keeps the link rather than putting a plain file in its place.
    EXPECT_TRUE(std::filesystem::is_symlink("VR.CFG"));
    ConfigRecord back{};
    std::string err;
    ASSERT_EQ(LoadConfigFile(back, "real/shared.cfg", err), 0);
    EXPECT_EQ(back.Music, 0);
}

TEST(ConfigFile, FifoOfThatNameDoesNotHang)
{
    InTempDir tmp;
    ASSERT_EQ(::mkfifo("VR.CFG", 0600), 0);
    SetConfigDefaults(Config);
    // Loading must fail rather than wait on the fifo; Music still holding its default 1 shows that
    // the record was left alone.
    EXPECT_EQ(LoadConfig(), -1);
    EXPECT_EQ(Config.Music, 1);
}

TEST(ConfigFile, FieldsOutOfTheMenuRangesTakeTheirDefaultsAndAreNamed)
{
    struct Case {
        const char *what;
        void (*damage)(ConfigRecord &);
        const char *named;   // empty: nothing reset
    };
    // named is the expected JoinNames text; the last two cases sit on the edges of the ranges and
    // must reset nothing.
    const Case cases[] = {
        {"pacing of a foreign file", [](ConfigRecord &c) { c.Pacing = 23906; }, "Pacing"},
        {"negative timeout", [](ConfigRecord &c) { c.ConnectTimeout = -1; }, "ConnectTimeout"},
        {"no such port", [](ConfigRecord &c) { c.Port = 12; }, "Port"},
        {"speed zero", [](ConfigRecord &c) { c.Speed = 0; }, "Speed"},
        {"speed of seven digits", [](ConfigRecord &c) { c.Speed = 1000000; }, "Speed"},
        {"colour 16 and parity 3",
         [](ConfigRecord &c) { c.StatusBg = 16; c.Parity = 3; }, "StatusBg, Parity"},
        {"emulation 4", [](ConfigRecord &c) { c.Emulation = 4; }, "Emulation"},
        {"highest values allowed",
         [](ConfigRecord &c) { c.Pacing = 999; c.Port = 9; c.Speed = 999999; c.StatusBg = 15; }, ""},
        {"lowest values allowed",
         [](ConfigRecord &c) { c.Pacing = 0; c.Port = 1; c.Speed = 50; c.DataBits = 7; }, ""},
    };
    ConfigRecord defaults;
    SetConfigDefaults(defaults);
    for (const Case &c : cases) {
        InTempDir tmp;
        ConfigRecord inFile;
        SetConfigDefaults(inFile, BigBlue);
        inFile.Echo = 1;
        c.damage(inFile);
        // Each case writes a BigBlue record with Echo set and only the damaged fields changed.
        WriteBytes("VR.CFG", Image(inFile));
        ASSERT_EQ(LoadConfig(), 0) << c.what;
        EXPECT_EQ(JoinNames(ConfigMended()), c.named) << c.what;

        // The reset fields hold the defaults, everything else what the file said.
        ConfigRecord expected = inFile;
        // The expected record is the file's record mended with the same defaults, so the fields
        // named are the only ones that differ from the file.
        MendConfigRanges(expected, defaults);
        EXPECT_EQ(Image(Config), Image(expected)) << c.what;
        EXPECT_EQ(Config.Echo, 1) << c.what;
        if (std::string(c.named) == "Pacing") {
            // An out-of-range Pacing goes back to 5, and Speed to 2400.
            EXPECT_EQ(Config.Pacing, 5);
        }
        if (std::string(c.named) == "Speed") {
            EXPECT_EQ(Config.Speed, 2400);
        }
        // With nothing named, the loaded record must be exactly what the file held.
        if (*c.named == '\0') {
            EXPECT_EQ(Image(Config), Image(inFile)) << c.what;
        }
    }
}

TEST(ConfigFile, SavesLeftHalfDoneByAKilledCopyAreRemovedAndNothingElse)
{
    TempDir dir;
    // The child exits at once and is reaped, so its pid names a process that has ended; names
    // built from it stand for saves left half done by a killed copy.
    pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child);
    const std::string me = std::to_string(getpid());
    const std::string parent = std::to_string(getppid());

    struct Case { std::string name; bool removed; };
    // Only names of the form VR.CFG.tmp, a pid that has ended, a dash and digits count; our own
    // pid, our parent's pid, other base names and malformed suffixes stay.
    const Case cases[] = {
        {"VR.CFG.tmp" + dead + "-0", true},
        {"VR.CFG.tmp" + dead + "-17", true},
        {"VR.CFG.tmp" + me + "-0", false},        // a save of ours under way
        {"VR.CFG.tmp" + parent + "-0", false},    // its program still runs
        {"VRFON.tmp" + dead + "-0", false},       // another file's: not asked about
        {"VR.CFG.tmp" + dead, false},
        {"VR.CFG.tmp" + dead + "-", false},
        {"VR.CFG.tmp" + dead + "-1x", false},
        {"VR.CFG.tmp+" + dead + "-1", false},
        {"VR.CFG.tmpx-0", false},
        {"VR.CFG.bak", false},
    };
    for (const Case &c : cases)
        WriteBytes(dir.File(c.name), {1, 2, 3});
    // A directory with a matching name must be left alone as well.
    std::filesystem::create_directory(dir.File("VR.CFG.tmp" + dead + "-5"));

    // Returns the number removed: the two files of the ended pid.
    EXPECT_EQ(RemoveStaleReplacements(dir.File("VR.CFG")), 2);
    for (const Case &c : cases)
        EXPECT_EQ(std::filesystem::exists(dir.File(c.name)), !c.removed) << c.name;
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("VR.CFG.tmp" + dead + "-5")));

    // Every file's leftovers in the directory at once.
    const Case every[] = {
        {"VR.MAC.tmp" + dead + "-0", true},
        {"VT100.EMU.tmp" + dead + "-3", true},
        {"VRFON.tmp" + dead + "-0", true},
        {"VR.MAC.tmp" + me + "-0", false},
        {".tmp" + dead + "-0", false},
        {"notes.tmp", false},
        {"VR.MAC.tmp" + dead + "-x", false},
    };
    for (const Case &c : every)
        WriteBytes(dir.File(c.name), {1, 2, 3});
    // Across every base name in the directory, the three leftovers of the ended pid are removed,
    // VRFON's among them this time; a name with nothing before .tmp does not count.
    EXPECT_EQ(RemoveStaleReplacementsIn(dir.Path()), 3);
    for (const Case &c : every)
        EXPECT_EQ(std::filesystem::exists(dir.File(c.name)), !c.removed) << c.name;
}
