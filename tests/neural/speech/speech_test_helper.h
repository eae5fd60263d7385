/*
 * Isolates speech tests from the user's settings and installed models, and supplies their audio
 * and their task. SpeechSandbox points the configuration variable and the shared components folder
 * at a temporary directory, then registers InstallFromTestFolder, which looks there whenever a
 * model asks for a component. A test therefore has to write its component files after SetUp and
 * before the model runs. TearDown undoes the registration, the folder and the variable. The
 * sources play samples held in memory, made by hand, from seeded noise or by espeak-ng.
 */
#pragma once

// Set-up shared by the speech tests: private settings and a components
// folder the model installer answers from, an in-memory mono stream, and a
// task that records what a recognizer reports.

#include "audio/stream/sound_source.h"
#include "core/threads/task_context.h"
#include "neural/runtime/model_component.h"
#include "neural/runtime/neural_test_helper.h"
#include "run_tool.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

// The components folder of the running test; the installer finds "<name>.nn" there.
inline std::string& SpeechComponentsFolder()
{
    static std::string folder;
    return folder;
}

inline bool InstallFromTestFolder(LTaskContext*, const char* name, std::string& folder)
{
    const std::string path = SpeechComponentsFolder() + "/" + name + ".nn";
    // With an empty folder the path would become "/<name>.nn" in the root directory, so that case
    // is refused explicitly.
    if (SpeechComponentsFolder().empty() || access(path.c_str(), R_OK) != 0)
        return false;
    folder = SpeechComponentsFolder().c_str();
    return true;
}

// A derived fixture that overrides SetUp or TearDown has to call these versions, its own SetUp
// after this one and its own TearDown before it.
class SpeechSandbox : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(temp_.Path().empty());
        const char* old = getenv("XDG_CONFIG_HOME");
        // Copied before setenv runs, since that call may invalidate the pointer from getenv.
        // hadConfig_ keeps an unset variable apart from an empty one, so TearDown can restore
        // either.
        oldConfig_ = old ? old : "";
        hadConfig_ = old != nullptr;
        setenv("XDG_CONFIG_HOME", temp_.File("config").c_str(), 1);
        SpeechComponentsFolder() = temp_.Path();
        SetModelComponentInstaller(InstallFromTestFolder);
    }
    void TearDown() override
    {
        SetModelComponentInstaller(nullptr);
        SpeechComponentsFolder().clear();
        if (hadConfig_)
            setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    // Has to give the same path as InstallFromTestFolder, extension included, or a saved component
    // is not found.
    std::string Component(const char* name) const { return temp_.File(std::string(name) + ".nn"); }

    NeuralTempDir temp_;
    std::string oldConfig_;
    bool hadConfig_ = false;
};

// Interleaved samples at a rate; silence outside them.
class SpeechTestSource : public LSoundSourceBase
{
public:
    SpeechTestSource(int32_t rate, uint8_t channels, std::vector<float> samples)
        : LSoundSourceBase(rate, channels, kPeakBoundUnit), samples_(std::move(samples))
    {
    }
    void Read(float* buffer, LSoundTime frames) override
    {
        const int ch = GetChannels();
        for (LSoundTime f = 0; f < frames; ++f, ++position_)
            for (int c = 0; c < ch; ++c) {
                // Index of the interleaved sample. With two channels and six samples, frame 2
                // reads indexes 4 and 5, and frame 3 starts at 6 and is silent. Frames before 0
                // are silent too, and the position advances in either case.
                const LSoundTime i = position_ * ch + c;
                buffer[f * ch + c] = position_ >= 0 && i < LSoundTime(samples_.size()) ? samples_[size_t(i)] : 0.0f;
            }
    }
    LSoundTime GetPosition() override { return position_; }
    // In frames, not samples.
    LSoundTime GetLength() override { return LSoundTime(samples_.size()) / GetChannels(); }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    std::vector<float> samples_;
    LSoundTime position_ = 0;
};

inline LSoundSource MakeSpeechSource(int32_t rate, uint8_t channels, std::vector<float> samples)
{
    return LSoundSource(new SpeechTestSource(rate, channels, std::move(samples)));
}

// Seeded noise of the given amplitude after `silent` zero samples.
inline std::vector<float> NoiseAfterSilence(size_t silent, size_t loud, float amplitude, unsigned seed = 7)
{
    std::vector<float> s(silent + loud, 0.0f);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    for (size_t i = silent; i < s.size(); ++i)
        s[i] = d(rng);
    return s;
}

class RecordingSpeechTask : public LNullTaskContext
{
public:
    // A negative cancelAfter never cancels and leaves asked uncounted. With 2, the first two tests
    // pass and the third and all later ones report a cancel; with 0 the very first does.
    bool IsCancelled() override { return cancelAfter >= 0 && ++asked > cancelAfter; }
    void SetStatusText(const char* text, int line) override { (line == 0 ? status0 : status1).push_back(text); }
    void ShowMessage(const char* text) override { messages.push_back(text); }
    void SetProgress(double fraction) override { progress.push_back(fraction); }

    int cancelAfter = -1;
    int asked = 0;
    std::vector<std::string> status0, status1, messages;
    std::vector<double> progress;
};

// A sentence espeak-ng speaks into a WAV file now, as float samples at its
// rate; empty when the program or its file failed.
inline std::vector<float> SpokenSentence(const std::string& wav, const char* sentence, int32_t* rate)
{
    std::vector<float> samples;
    if (!RunTool({"espeak-ng", "-w", wav, sentence}))
        return samples;
    const std::string b = FileBytes(wav);
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0)
        return samples;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        uint32_t size;
        memcpy(&size, b.data() + at + 4, 4);
        // The sample rate follows the 8-byte chunk header, the 2-byte format tag and the 2-byte
        // channel count, hence offset 12.
        if (b.compare(at, 4, "fmt ") == 0 && at + 16 <= b.size())
            memcpy(rate, b.data() + at + 12, 4);
        if (b.compare(at, 4, "data") == 0) {
            // The stated size is capped at the bytes really present, and the loop below ignores an
            // odd last byte.
            const size_t bytes = std::min<size_t>(size, b.size() - at - 8);
            for (size_t i = 0; i + 1 < bytes; i += 2) {
                int16_t v;
                memcpy(&v, b.data() + at + 8 + i, 2);
                samples.push_back(float(v) / 32768.0f);
            }
            break;
        }
        // RIFF chunks are padded to an even length: one of 5 bytes takes 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return samples;
}

