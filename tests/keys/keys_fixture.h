// A scratch directory as the current directory, the default configuration, an empty macro
// table and identity translate tables.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "../config/temp_dir.h"
#include "config/config_record.h"
#include "keys/macro_table.h"
#include "keys/translate_tables.h"
#include "session/wiring.h"

class KeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramState();
    }
    void TearDown() override { MacroCount = 0; }

    static void WriteText(const std::string &path, const std::string &text)
    {
        WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
    }
    static std::string ReadText(const std::string &path)
    {
        const std::vector<uint8_t> b = ReadBytes(path);
        return std::string(b.begin(), b.end());
    }

    InTempDir dir_;
};
