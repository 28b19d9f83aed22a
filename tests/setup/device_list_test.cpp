// Port setup's list of the serial devices found here, read from a /dev tree the test makes.
#include <string>
#include <vector>

#include "fake_dev_tree.h"
#include "platform/serial/device_watch.h"
#include "setup/setup_menus.h"
#include "setup_fixture.h"

namespace {

// FakeDevTree makes every name under serial/by-id/ a symlink to ttyUSB0.
constexpr const char *ById = "serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

}  // namespace

TEST(SerialDeviceList, ByIdNamesFirstThenTheTtyDevicesInNumberOrder)
{
    // tty0, null and ttyprintk must be left out. ttyS2 before ttyS10 shows numeric rather than
    // text order, and the ttyS names come before ttyACM, which comes before ttyUSB.
    FakeDevTree tree({ById, "ttyUSB0", "ttyACM0", "ttyS10", "ttyS2", "tty0", "null", "ttyprintk"});
    EXPECT_EQ(ListSerialDevices(),
              (std::vector<std::string>{"/dev/" + std::string(ById), "/dev/ttyS2", "/dev/ttyS10",
                                        "/dev/ttyACM0", "/dev/ttyUSB0"}));
}

class DeviceListMenu : public SetupSession {
protected:
    // Opens the list from Port setup; the screen rows of the list's items.
    std::vector<std::string> ShownItems()
    {
        Start([] { PortMenu(); });
        When("Devices here...", {KeyEnd, KeyEnter});
        EXPECT_TRUE(WaitUntil([&] { return ScreenHas("opens a device"); })) << Dump();
        Settle();
        std::vector<std::string> shown;
        // Between the list's borders, from row 10.
        for (int row = 10; row <= 23 && Row(row)[15] != '\xDC'; row++) {
            std::string text = Row(row).substr(15, 60);
            shown.push_back(text.erase(text.find_last_not_of(' ') + 1));
        }
        // Two Escapes close the list and then the Port menu, so the worker thread returns and
        // Finish can join it.
        Keys({KeyEscape, KeyEscape});
        Finish();
        return shown;
    }
};

TEST_F(DeviceListMenu, ListsTheDevicesFoundByTheirStableNamesFirst)
{
    FakeDevTree tree({ById, "ttyUSB0", "ttyS0", "tty1"});
    Start([] { PortMenu(); });
    When("Devices here...", {KeyEnd, KeyEnter});
    ASSERT_TRUE(WaitUntil([&] { return ScreenHas("opens a device"); })) << Dump();
    Settle();
    // The dump holds both the characters and the colours; setting VR_UPDATE_GOLDEN rewrites the
    // file instead of comparing.
    ExpectGolden("device_list.txt", Dump());
    Keys({KeyEscape, KeyEscape});
    Finish();
}

TEST_F(DeviceListMenu, ShowsWhatFitsAndHowManyMore)
{
    struct Case { std::vector<std::string> names; std::vector<std::string> shown; };
    std::vector<std::string> many, manyShown;
    // Twenty devices do not fit. The list shows ttyS0 to ttyS10, which is 11 rows, and the count
    // line reports 20 - 11 = 9 more.
    for (int i = 0; i < 20; i++)
        many.push_back("ttyS" + std::to_string(i));
    for (int i = 0; i < 11; i++)
        manyShown.push_back("/dev/ttyS" + std::to_string(i));
    manyShown.push_back("... and 9 more");
    const Case cases[] = {
        {{}, {"No serial devices found"}},
        {{"ttyACM3"}, {"/dev/ttyACM3"}},
        {many, manyShown},
    };
    for (const Case &c : cases) {
        // Each case gets a tree of its own; its destructor points the device root back to "/"
        // before the next case builds its tree.
        FakeDevTree tree(c.names);
        EXPECT_EQ(ShownItems(), c.shown);
    }
}
