#pragma once

// sox as the outside reference of the level and filter tests: it makes the
// fixtures, filters raw float files and reports its own statistics.

#include <string>
#include <vector>

// Runs sox with the arguments (a shell word list); true when it exits with 0.
bool RunSox(const std::string& args);
// Raw 32-bit float files (sox type f32), native byte order.
void WriteRawFloats(const std::string& path, const std::vector<float>& samples);
std::vector<float> ReadRawFloats(const std::string& path);
// One figure of `sox file -n stats` (e.g. "RMS lev dB", "Max level"), from
// the first (overall) column; NaN when sox fails or the row is missing.
double SoxStat(const std::string& path, const std::string& row);
