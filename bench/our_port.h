// Our end of a benchmark's line as the program opens it: COM1 on the slave side of a pty, 8N1 at
// 115200, the port reader running, so the receive queue is in the path.
#pragma once
#include <cstdlib>
#include <string>

#include "config/config_record.h"
#include "port/comm_port.h"

inline void OpenCom1On(const std::string &slavePath)
{
    setenv("VR_COM1", slavePath.c_str(), 1);
    Config.Port = 1;
    Config.Speed = 115200;
    Config.Parity = 0;
    Config.DataBits = 8;
    Config.StopBits = 1;
    Config.IgnoreCarrier = 0;
    OpenPort(1, 115200, 0, 8, 1);
    StartPortReader();
}
