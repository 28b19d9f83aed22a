#pragma once
#include "config/version.h"
