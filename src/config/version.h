// The version the three programs report.
#pragma once
inline constexpr const char *VersionText = "2.1/THREAD";
