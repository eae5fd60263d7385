#pragma once

// The outside tools (sox, ffmpeg, ffprobe, opusinfo) that make fixtures and
// check what our writers wrote, plus a scratch folder for their files.

#include <cstdint>
#include <string>
#include <vector>

// Runs argv[0] from PATH; true when it exited with 0. Standard output goes
// to out when given, standard error is dropped.
bool RunMediaTool(const std::vector<std::string>& argv, std::string* out = nullptr);
// "codec_name,sample_rate,channels" (or other entries) of the first audio stream.
std::string ProbeAudioStream(const std::string& path,
                             const std::string& entries = "codec_name,sample_rate,channels");
// Interleaved floats as ffmpeg decodes the file, optionally resampled.
std::vector<float> DecodeToFloats(const std::string& path, int rate = 0);
// Interleaved 16-bit samples as sox reads the file; empty when sox fails.
std::vector<int16_t> SoxSamples16(const std::string& path);
// A stereo WAV of seconds at 120 beats a minute made by sox in folder: a kick
// on every beat, a hat between, over a soft chord and a faint noise floor (a
// sound that never falls silent counts as music, whose beats are sought).
bool MakeClickTrack(const std::string& folder, const std::string& wav, int seconds);

// A fresh folder under /tmp, removed with everything in it. One that cannot
// be made fails the test naming errno, and its files then lie below a path
// no file can be made under (never the shared /tmp).
class MediaTestFolder
{
public:
    MediaTestFolder();
    ~MediaTestFolder();
    MediaTestFolder(const MediaTestFolder&) = delete;
    MediaTestFolder& operator=(const MediaTestFolder&) = delete;
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    static constexpr const char* kUnmade = "/dev/null/unmade-test-folder";
    std::string path_;
    bool made_ = false;
};
