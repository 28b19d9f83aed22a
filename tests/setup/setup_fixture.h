// The keyboard session with the setup menus running on a thread of their own, driven by keys
// once the screen shows what a step waits for.
#pragma once
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "../session/keyboard_fixture.h"

enum : int { KeyDown = 0x5000, KeyUp = 0x4800, KeyRight = 0x4D00, KeyLeft = 0x4B00, KeyEnd = 0x4F00,
             KeyDel = 0x5300 };

class SetupSession : public KeyboardSession {
protected:
    // Starts work on a thread; Finish() waits for it.
    void Start(std::function<void()> work) { worker = std::thread(std::move(work)); }
    void Finish()
    {
        if (worker.joinable())
            worker.join();
    }
    void TearDown() override
    {
        // A test that failed half-way leaves the menus with ESC and "Exit without saving".
        for (int i = 0; i < 10 && worker.joinable(); i++) {
            console.PushKey(KeyEscape);
            console.PushKey(KeyDown);
            console.PushKey(KeyEnter);
            SleepMs(50);
            if (!ScreenHas("ENTER="))
                break;
        }
        Finish();
        KeyboardSession::TearDown();
    }
    // Waits for the text, then presses the keys.
    void When(const std::string &text, const std::vector<int> &keys)
    {
        ASSERT_TRUE(WaitUntil([&] { return ScreenHas(text); })) << "never shown: " << text;
        for (int k : keys)
            console.PushKey(k);
    }
    void Keys(const std::vector<int> &keys)
    {
        for (int k : keys)
            console.PushKey(k);
    }
    // Waits until no key is left unread and the screen stopped changing.
    void Settle()
    {
        std::string last;
        for (int stable = 0; stable < 5;) {
            SleepMs(20);
            const std::string now = Dump();
            stable = now == last ? stable + 1 : 0;
            last = now;
        }
    }
    // Every row: its characters (bytes outside printable ASCII as \xHH), then its colours.
    std::string Dump()
    {
        std::string out;
        char hex[8];
        for (int r = 0; r < console.Rows(); r++) {
            for (int c = 0; c < 80; c++) {
                const uint8_t ch = console.CharAt(r, c);
                if (ch >= 32 && ch < 127 && ch != '\\') {
                    out += static_cast<char>(ch);
                } else {
                    std::snprintf(hex, sizeof hex, "\\x%02X", ch);
                    out += hex;
                }
            }
            out += "\n";
            for (int c = 0; c < 80; c++) {
                std::snprintf(hex, sizeof hex, "%02X", console.AttrAt(r, c));
                out += hex;
            }
            out += "\n";
        }
        return out;
    }
    // Compares with tests/setup/golden/<name>; VR_UPDATE_GOLDEN=1 writes it instead.
    void ExpectGolden(const std::string &name, const std::string &dump)
    {
        const std::string path = std::string(VR_TEST_SOURCE_DIR) + "/setup/golden/" + name;
        if (std::getenv("VR_UPDATE_GOLDEN")) {
            std::ofstream(path, std::ios::binary) << dump;
            return;
        }
        std::ifstream in(path, std::ios::binary);
        std::stringstream want;
        want << in.rdbuf();
        EXPECT_EQ(dump, want.str()) << name;
    }

    std::thread worker;
};
