// A /dev tree of a test's own, which the serial device lists read instead of the machine's.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/scratch_dir.h"
#include "platform/serial/device_watch.h"

// A /dev of the test's own for as long as it lives.
class FakeDevTree {
public:
    explicit FakeDevTree(const std::vector<std::string> &names) : dir_("vr-devtree-")
    {
        std::filesystem::create_directories(dir_.Path() + "/dev/serial/by-id");
        for (const std::string &name : names) {
            const std::filesystem::path path = dir_.Path() + "/dev/" + name;
            if (name.rfind("serial/by-id/", 0) == 0)
                std::filesystem::create_symlink("../../ttyUSB0", path);
            else
                std::ofstream{path};
        }
        SetSerialDeviceRoot(dir_.Path());
    }
    ~FakeDevTree() { SetSerialDeviceRoot("/"); }

private:
    ScratchDir dir_;
};
