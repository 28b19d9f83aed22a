/*
 * Lays the command-line settings over Config for this run and marks them as run-only when any is
 * given. Then it gives downloads a default directory when none is set.
 */
#include "session/run_options.h"

#include <cstdio>

#include "config/config_file.h"
#include "config/config_record.h"
#include "platform/serial/serial.h"
#include "services/working_dir.h"

namespace {
constexpr int PipePort = 9;

void DefaultDownloads()
{
    // This applies only with the files in the user's configuration directory and an empty download
    // setting; a directory that is set is never replaced.
    if (!InUserConfigDir() || Config.DownloadDir[0] != '\0')
        return;
    const std::string dir = UserDownloadDir();
    // A path the record cannot hold leaves downloads in the working directory.
    if (dir.empty() || dir.size() + 1 >= sizeof Config.DownloadDir || MakeDirectories(dir) != 0)
        return;
    std::snprintf(Config.DownloadDir, sizeof Config.DownloadDir, "%s/", dir.c_str());
}
}

void ApplyRunOptions(const CommandLine &cl)
{
    // Speed counts only when positive; the other settings count from 0, with a negative value
    // meaning not given.
    const bool any = !cl.device.empty() || cl.speed > 0 || cl.parity >= 0 || cl.dataBits >= 0 ||
                     cl.stopBits >= 0 || cl.flow >= 0 || cl.emulation >= 0;
    if (any)
        MarkRunOnlySettings();
    if (!cl.device.empty()) {
        SetSerialDeviceOverride(cl.device.c_str());
        // A device given on the command line moves the port off the pipe port to port 1.
        if (Config.Port == PipePort)
            Config.Port = 1;
    }
    if (cl.speed > 0)
        Config.Speed = static_cast<int32_t>(cl.speed);
    if (cl.parity >= 0)
        Config.Parity = static_cast<int16_t>(cl.parity);
    if (cl.dataBits >= 0)
        Config.DataBits = static_cast<int16_t>(cl.dataBits);
    if (cl.stopBits >= 0)
        Config.StopBits = static_cast<int16_t>(cl.stopBits);
    if (cl.flow >= 0) {
        // FLOW_HARD sets only RtsCts and FLOW_SOFT only XonXoff; any other given value clears
        // both.
        Config.RtsCts = cl.flow == FLOW_HARD;
        Config.XonXoff = cl.flow == FLOW_SOFT;
    }
    if (cl.emulation >= 0)
        Config.Emulation = static_cast<int16_t>(cl.emulation);
    DefaultDownloads();
}
