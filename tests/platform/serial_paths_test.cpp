// Where pipe names and COM port numbers lead on this system.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/fs/paths.h"
#include "platform/serial/serial.h"

namespace {

// Points XDG_RUNTIME_DIR at a fresh directory for each test, then puts the old value back and
// removes the directory.
class RuntimeDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vr-paths-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        const char *old = std::getenv("XDG_RUNTIME_DIR");
        // Records whether the variable was set at all, so TearDown can unset it instead of leaving
        // an empty value.
        hadOld_ = old != nullptr;
        if (old)
            old_ = old;
        setenv("XDG_RUNTIME_DIR", tmpl, 1);
    }
    void TearDown() override
    {
        if (hadOld_)
            setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::remove_all(dir_);
    }
    std::string dir_, old_;
    bool hadOld_ = false;
};

TEST_F(RuntimeDirTest, PipeNamesMapIntoThePerUserDirectory)
{
    const std::string d = dir_ + "/vantorel/";
    struct Case { const char *name; std::string path; };
    const Case cases[] = {
        { "\\PIPE\\VRXFER", d + "VRXFER" },
        { "\\pipe\\Modem", d + "Modem" },
        { "/PIPE/LINK", "/PIPE/LINK" },                 // absolute POSIX path
        { "\\\\SERVER\\PIPE\\NETMODEM", d + "NETMODEM" },
        { "PLAIN", d + "PLAIN" },
        { "\\PIPE\\A\\..\\B", d + "A_.._B" },       // cannot climb out of the directory
        { "\\PIPE\\../../etc/x", d + ".._.._etc_x" },
        { "/run/user/modem.sock", "/run/user/modem.sock" },
        { "", "" },
        { "\\PIPE\\", "" },
        { "\\PIPE\\..", "" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(PipePath(c.name), c.path) << c.name;
    EXPECT_EQ(PipePath(nullptr), "");
}

TEST_F(RuntimeDirTest, PipeDirectoryIsCreatedPrivate)
{
    // The directory is made with mode 0700, and a later call narrows a 0755 directory back to
    // 0700.
    ASSERT_EQ(EnsurePipeDirectory(), 0);
    struct stat st;
    ASSERT_EQ(stat((dir_ + "/vantorel").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A directory left readable by others is closed up again.
    chmod((dir_ + "/vantorel").c_str(), 0755);
    ASSERT_EQ(EnsurePipeDirectory(), 0);
    ASSERT_EQ(stat((dir_ + "/vantorel").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(RuntimeDirTest, ASymlinkInPlaceOfTheDirectoryIsRefused)
{
    std::filesystem::create_directory(dir_ + "/elsewhere");
    std::filesystem::create_directory_symlink(dir_ + "/elsewhere", dir_ + "/vantorel");
    // A symlink standing in the directory's place makes EnsurePipeDirectory return -1.
    EXPECT_EQ(EnsurePipeDirectory(), -1);
}

TEST(PipeDirectory, FallsBackToTmpWithoutARuntimeDirectory)
{
    const char *old = std::getenv("XDG_RUNTIME_DIR");
    std::string saved = old ? old : "";
    // Unset, empty, relative and nonexistent values all fall back to /tmp/vantorel- followed by
    // the user id.
    for (const char *value : { static_cast<const char *>(nullptr), "", "relative/dir", "/no/such/dir" }) {
        if (value)
            setenv("XDG_RUNTIME_DIR", value, 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(PipeDirectory(), "/tmp/vantorel-" + std::to_string(getuid())) << (value ? value : "unset");
    }
    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

TEST(SerialDevicePath, ComPortsMapToTtySUnlessTheEnvironmentSaysOtherwise)
{
    // COM n maps to /dev/ttyS(n-1), so COM1 is ttyS0 and COM8 ttyS7. A non-empty VR_COMn replaces
    // it and an empty one is ignored, and ports 0 and 9 give "".
    char buf[64];
    unsetenv("VR_COM1");
    unsetenv("VR_COM8");
    EXPECT_STREQ(SerialDevicePath(1, buf, sizeof buf), "/dev/ttyS0");
    EXPECT_STREQ(SerialDevicePath(8, buf, sizeof buf), "/dev/ttyS7");
    setenv("VR_COM8", "/dev/ttyUSB1", 1);
    EXPECT_STREQ(SerialDevicePath(8, buf, sizeof buf), "/dev/ttyUSB1");
    setenv("VR_COM8", "", 1);
    EXPECT_STREQ(SerialDevicePath(8, buf, sizeof buf), "/dev/ttyS7");
    unsetenv("VR_COM8");
    EXPECT_STREQ(SerialDevicePath(0, buf, sizeof buf), "");
    EXPECT_STREQ(SerialDevicePath(9, buf, sizeof buf), "");
}

}
