// Feeds one fuzz input to the XMODEM/YMODEM block reader, read from a line that serves the input
// and then ends. Shared by the libFuzzer target and the corpus replay test in test_transfer.
//
// Input layout: byte 0 bit 0 asks for CRC checks (else the checksum), bits 1-2 pick how many
// bytes a read hands over, bit 3 starts past the first block, bit 4 runs the whole YMODEM
// batch receive (block 0 names each file) into a download folder of the fuzz run's own. The
// rest is the line.
//
// What must hold: every read returns a block number, end of file or -1, and a block read is
// 128 or 1024 bytes long; a batch receive makes files in the download folder only, whatever
// names the sender gives.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "config/byte_codec.h"
#include "config/config_record.h"
#include "fuzz_line.h"
#include "scratch_dir.h"
#include "transfer/block_engine.h"
#include "transfer/block_protocols.h"

namespace xymodem_fuzz {

// Only the download folder in the scratch folder, and only files straight inside it.
inline bool StayedInDownloads()
{
    namespace fs = std::filesystem;
    for (const std::string &name : fuzz_files::Names())
        if (name != "dl")
            return false;
    for (const fs::directory_entry &e : fs::directory_iterator("dl"))
        if (!e.is_regular_file() || e.is_symlink())
            return false;
    return true;
}

inline bool BatchReceive(const uint8_t *data, size_t size)
{
    fuzz_files::InScratch scratch;
    std::filesystem::create_directory("dl");
    char saved[sizeof Config.DownloadDir];
    std::memcpy(saved, Config.DownloadDir, sizeof saved);
    SetSlot(Config.DownloadDir, (std::filesystem::current_path() / "dl").c_str());
    {
        fuzz_line::Attached engine(data + 1, size - 1, fuzz_line::ChunkOf(data[0] >> 1));
        Xs.crcFlag = data[0] & 1;
        try {
            (void)YmodemBatchReceive();
        } catch (const fuzz_line::LineEnded &) {
        } catch (const XferCancelled &) {
        }
        if (Xs.outFile) {
            std::fclose(Xs.outFile);
            Xs.outFile = nullptr;
        }
    }
    std::memcpy(Config.DownloadDir, saved, sizeof saved);
    return StayedInDownloads();
}

inline bool Feed(const uint8_t *data, size_t size)
{
    if (size == 0)
        return true;
    if (data[0] & 0x10)
        return BatchReceive(data, size);
    fuzz_line::Attached engine(data + 1, size - 1, fuzz_line::ChunkOf(data[0] >> 1));
    Xs.crcFlag = data[0] & 1;
    Xs.firstBlock = !(data[0] & 8);
    try {
        for (;;) {
            int r = ReadBlock(50);
            if (r == XMODEM_EOF || r == -1)
                continue;
            if (r < 0 || r > 255 || (Xs.rxBlockLen != 128 && Xs.rxBlockLen != 1024))
                return false;
        }
    } catch (const fuzz_line::LineEnded &) {
    }
    return true;
}

}  // namespace xymodem_fuzz
