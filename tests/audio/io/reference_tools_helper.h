#pragma once

// Runs the reference tools (sox, ffmpeg) that make fixtures at test time and
// decode them independently of our readers.

#include "audio/stream/sound_source.h"

#include <string>
#include <vector>

// Runs argv[0] from PATH with the arguments; true when it exited with 0.
// Its standard output is collected into out when given.
bool RunReferenceTool(const std::vector<std::string>& argv, std::string* out = nullptr);

// The file's samples as sox decodes them: interleaved floats.
std::vector<float> DecodeWithSox(const std::string& path);
// The file's samples as ffmpeg decodes them, interleaved floats at the
// stream's own rate and channel count.
std::vector<float> DecodeWithFfmpeg(const std::string& path);

// A 16-bit file's samples as the tool decodes them to integers, on the
// program's scale (x / 32767, where the tools' float output is x / 32768):
// what a decoder that hands out 16-bit integers must read as, exactly.
std::vector<float> DecodeInt16WithSox(const std::string& path);
std::vector<float> DecodeInt16WithFfmpeg(const std::string& path);

// What ffmpeg reports while decoding the whole file (errors only); empty
// for a clean file.
std::string DecodeErrorsOf(const std::string& path);

// Reads a stream from its position to its length.
std::vector<float> ReadWholeStream(LSoundSource& s);
