#pragma once

// MP3 files made at test time by lame from sox tones, and what ffprobe says
// about them: the reference for every header, tag and count fact.

#include <cstdint>
#include <string>
#include <vector>

struct Mp3Fixture
{
    const char* name;
    std::vector<std::string> lameArgs;
    int32_t rate;     // of the sox source
    int32_t channels; // of the sox source
};

// The fixtures every MP3 test uses, 3 s long.
const std::vector<Mp3Fixture>& Mp3Fixtures();

// The fixture's path, made on first use in a folder shared by the process.
// Empty when lame or sox failed.
std::string Mp3FixturePath(const std::string& name);
// A fresh folder for a test's own files.
std::string Mp3ScratchFolder();

// ffprobe's packet count (frames without an information frame), rate and
// channels of the first audio stream; -1 when it fails.
struct FfprobeFacts
{
    int64_t packets = -1;
    int32_t rate = -1;
    int32_t channels = -1;
    // From the skip-samples side data: samples skipped at the start and
    // discarded at the end, each including the decoder's 529-sample delay.
    int64_t skipSamples = -1;
    int64_t discardPadding = -1;
};
FfprobeFacts ProbeMp3(const std::string& path);

std::vector<uint8_t> ReadMp3Bytes(const std::string& path);
void WriteMp3Bytes(const std::string& path, const std::vector<uint8_t>& bytes);
