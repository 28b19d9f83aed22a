// The configuration fields the windows, status line and session commands read.
#pragma once
#include "config/config_record.h"
