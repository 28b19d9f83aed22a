#include "config/config_record.h"

// Zero-filled at program start; start-up loads or creates "VR.CFG" into it.
ConfigRecord Config{};
