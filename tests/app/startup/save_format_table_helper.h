#pragma once

// Sounds made by sox, each saved in each target format from a fresh settings
// folder, and what ffprobe must read in the file: the codec, the sound's own
// rate and channels except where the format's rules change them (worked out
// here from those rules, never from what a save wrote).

#include "tests/app/klangor_binary_helper.h"
#include "tests/app/media_tools_helper.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace savetable {

struct Source
{
    const char* name;
    std::vector<std::string> format; // sox's output options
    uint32_t rate;
    uint8_t channels;

    // The sample format sox was told to write.
    int Bits() const
    {
        for (size_t i = 0; i + 1 < format.size(); ++i)
            if (format[i] == "-b")
                return std::atoi(format[i + 1].c_str());
        return 16;
    }
    bool IsFloat() const { return std::find(format.begin(), format.end(), "floating-point") != format.end(); }
};

// sox writes 24-bit and 3-channel WAVs with the extensible format header.
inline const std::vector<Source>& Sources()
{
    static const std::vector<Source> sources = {
        {"stereo48x24.wav", {"-r", "48000", "-c", "2", "-b", "24"}, 48000, 2},
        {"stereo96x24.wav", {"-r", "96000", "-c", "2", "-b", "24"}, 96000, 2},
        {"three48.wav", {"-r", "48000", "-c", "3", "-b", "16"}, 48000, 3},
        {"mono22.wav", {"-r", "22050", "-c", "1", "-b", "16"}, 22050, 1},
        {"stereo44.wav", {"-r", "44100", "-c", "2", "-b", "16"}, 44100, 2},
        {"float32.wav", {"-r", "32000", "-c", "2", "-e", "floating-point", "-b", "32"}, 32000, 2},
    };
    return sources;
}

inline const Source* FindSource(const std::string& name)
{
    for (const Source& s : Sources())
        if (name == s.name)
            return &s;
    return nullptr;
}

inline bool MakeSource(const Source& source, const std::string& path)
{
    std::vector<std::string> argv = {"sox", "-n"};
    argv.insert(argv.end(), source.format.begin(), source.format.end());
    argv.insert(argv.end(), {path, "synth", "0.3", "sine", "440", "gain", "-6"});
    return RunMediaTool(argv);
}

// The default MP3 settings (CBR 224 kbit/s): a rate below 32000 Hz goes to
// 44100 Hz, since the lower MPEG versions stop at 160 kbit/s; above that the
// rate comes down to the nearest one MPEG audio has, 48000 Hz at most.
inline uint32_t Mp3Rate(uint32_t rate)
{
    if (rate < 32000)
        return 44100;
    if (rate >= 48000)
        return 48000;
    return rate > 32000 ? 44100 : 32000;
}

struct Expected
{
    std::string probe;        // "codec,rate,channels" as ffprobe prints it
    bool asksDownmix = false; // the save asks before mixing channels down
};

// Without stored settings: every format keeps the rate; WAV, AU and AIFF
// keep the source's sample format (float as 24 bits in AIFF, which has no
// float); AIFC and MP3 hold two channels (AIFC asks first), AU and Ogg up to
// eight.
inline Expected ExpectedSave(const std::string& extension, const Source& source)
{
    const uint32_t rate = source.rate;
    const uint8_t channels = source.channels;
    auto at = [](const std::string& codec, uint32_t r, int c) {
        return codec + "," + std::to_string(r) + "," + std::to_string(c);
    };
    const int two = std::min<int>(channels, 2);
    const int bits = source.Bits();
    const std::string integerBits = std::to_string(bits > 16 || source.IsFloat() ? 24 : 16);
    if (extension == ".wav")
        return {at(source.IsFloat() ? "pcm_f32le" : "pcm_s" + std::to_string(bits) + "le", rate, channels)};
    if (extension == ".au")
        return {at(source.IsFloat() ? "pcm_f32be" : "pcm_s" + std::to_string(bits) + "be", rate,
                   std::min<int>(channels, 8))};
    if (extension == ".aiff")
        return {at("pcm_s" + integerBits + "be", rate, channels)};
    if (extension == ".aifc")
        return {at(source.IsFloat() ? "pcm_f32be" : "pcm_s" + std::to_string(bits) + "be", rate, two),
                channels > 2};
    if (extension == ".ogg")
        return {at("vorbis", rate, std::min<int>(channels, 8))};
    if (extension == ".mp3")
        return {at("mp3", Mp3Rate(rate), two)};
    return {};
}

// Settings, data and caches under root, as for a new user.
inline void UseNewUserFolders(const std::string& root)
{
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
}

// Runs the program with HOME and the XDG homes under root; its exit status,
// or -1 when it did not start or had to be stopped after limit (a window
// left waiting), a guard against a program stuck on a question.
inline int RunProgramIn(const std::string& root, std::vector<std::string> args,
                        std::chrono::seconds limit = std::chrono::seconds(120))
{
    UseNewUserFolders(root);
    std::string binary = KlangorBinary();
    std::vector<char*> argv{binary.data()};
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    while (std::chrono::steady_clock::now() - start < limit) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // fixed wait: poll step of the wait for the exit
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

inline const std::vector<std::string>& Targets()
{
    static const std::vector<std::string> targets = {".wav", ".au", ".aiff", ".aifc", ".ogg", ".mp3"};
    return targets;
}

} // namespace savetable
