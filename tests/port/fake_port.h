// The link over the fake serial device, with every pause recorded in the device's log.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "platform/serial/serial.h"
#include "platform/serial/fake_backend.h"
#include "platform/thread/sync.h"
#include "port/comm_port.h"

inline void RecordSleep(int ms) { FakeLine.Note("sleep " + std::to_string(ms)); }

inline void ResetLink()
{
    ClosePort();
    FlushPort();  // the queue outlives a close; start every test empty
    CommPort.XonXoffActive = 0;
    CommPort.XoffHeld = 0;
    CommPort.RtsCtsActive = 0;
    CommPort.NoFifo = 0;
    CommPort.IsPipe = 0;
}

class FakePortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLink();
        FakeLine.Reset();
        SerialBackend = &FakeSerial;
        PortSleep = RecordSleep;
        unsetenv("VR_COM2");
        Config.RtsCts = 0;
        Config.Pacing = 5;
        Config.Echo = 0;
        Config.LineFeeds = 0;
    }
    void TearDown() override
    {
        ResetLink();
        SerialBackend = &TermiosSerial;
        PortSleep = SleepMs;
    }
    // Opens COM2 on the fake and forgets the requests of the opening.
    void OpenQuietly()
    {
        OpenPort(2, 9600, 0, 8, 1);
        FakeLine.TakeLog();
    }
};
