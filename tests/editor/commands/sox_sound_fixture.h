#pragma once

// Sounds made by sox into real caches and saved back for sox to measure.

#include "audio/io/wave/wave_file.h"
#include "audio/storage/cache_streams.h"
#include "tests/editor/filewindow/document_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace soxsound {

// A sound written by sox from nothing ("-n") into folder, rendered into a new cache.
inline void Make(const std::string& folder, const std::string& format, const std::string& effects,
                 LCutListAudio* out, const char* name)
{
    const std::string wav = folder + "/" + name + ".wav";
    const std::string command = "sox -V1 -n -b 16 " + format + " '" + wav + "' " + effects + " 2>/dev/null";
    ASSERT_EQ(system(command.c_str()), 0) << command;
    LSoundSource source;
    OpenWaveFile(source, wav.c_str());
    ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), out), 0);
}

// The sound as a float WAV in folder; its path.
inline std::string Save(const std::string& folder, const LCutListAudio& sound, const char* name)
{
    LSoundSource source;
    CreateCutListSource(source, sound);
    const size_t ch = sound.GetChannels();
    std::vector<float> block(size_t(kStreamBlockFrames) * ch);
    const std::string raw = folder + "/" + name + ".f32";
    FILE* f = fopen(raw.c_str(), "wb");
    for (LSoundTime done = 0; done < sound.GetLength();) {
        const LSoundTime n = std::min(sound.GetLength() - done, kStreamBlockFrames);
        source->Read(block.data(), n);
        fwrite(block.data(), sizeof(float), size_t(n) * ch, f);
        done += n;
    }
    fclose(f);
    const std::string wav = folder + "/" + name + ".wav";
    const std::string command = "sox -V1 -t raw -e floating-point -b 32 -L -r " +
                                std::to_string(sound.GetRate()) + " -c " + std::to_string(ch) + " '" + raw +
                                "' -e floating-point '" + wav + "' 2>/dev/null";
    EXPECT_EQ(system(command.c_str()), 0);
    return wav;
}

// One figure of sox's stat over "trim <trim>" (extra effects may follow).
inline double Stat(const std::string& wav, const char* trim, const char* what)
{
    const std::string command = "sox '" + wav + "' -n trim " + trim + " stat 2>&1";
    FILE* p = popen(command.c_str(), "r");
    char line[256];
    double value = -1;
    const std::string format = std::string(what) + ": %lf";
    while (fgets(line, sizeof line, p))
        sscanf(line, format.c_str(), &value);
    pclose(p);
    return value;
}

// sox's "Maximum amplitude" of what a sox command line (without its output
// and effects) reads, after the effects given; -1 when sox says nothing.
inline double MaximumAmplitude(const std::string& input, const std::string& effects = "")
{
    const std::string command = "sox " + input + " -n " + effects + " stat 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return -1;
    char line[256];
    double value = -1;
    while (fgets(line, sizeof line, p))
        sscanf(line, "Maximum amplitude: %lf", &value);
    pclose(p);
    return value;
}

// The largest difference of two sounds of one format (sox subtracts one
// from the other).
inline double MaxDifference(const std::string& a, const std::string& b)
{
    return MaximumAmplitude("-m '" + a + "' -v -1 '" + b + "'");
}

} // namespace soxsound

class SoxSoundFixture : public DocumentFixture
{
protected:
    void MakeSound(const std::string& format, const std::string& effects, LCutListAudio* out,
                   const char* name)
    {
        soxsound::Make(root_, format, effects, out, name);
    }
    std::string Save(const LCutListAudio& sound, const char* name)
    {
        return soxsound::Save(root_, sound, name);
    }
    static double Stat(const std::string& wav, const char* trim, const char* what)
    {
        return soxsound::Stat(wav, trim, what);
    }
    static double MaxDifference(const std::string& a, const std::string& b)
    {
        return soxsound::MaxDifference(a, b);
    }
};
