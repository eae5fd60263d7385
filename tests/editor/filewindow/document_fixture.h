#pragma once

// A private cache folder and settings store under a temporary folder, and a
// real cache file made from a sox-written WAV.

#include "audio/io/wave/wave_file.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_writer.h"
#include "audio/storage/cut_list.h"
#include "audio/stream/sound_source.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

class DocumentFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/klangor-document-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
        SetCacheFolder((root_ + "/soundcache").c_str());
    }

    void TearDown() override
    {
        SetCacheFolder("");
        std::string command = "rm -rf '" + root_ + "'";
        (void)system(command.c_str());
    }

    // A mono sine of the given frames at 44100 Hz, written by sox and rendered
    // into a new cache file; the list holds the one reference.
    void MakeTake(LSoundTime frames, LCutListAudio* out)
    {
        std::string wav = root_ + "/take.wav";
        std::string command = "sox -V1 -r 44100 -n -r 44100 -c 1 -b 16 '" + wav + "' synth " + std::to_string(frames) +
                              "s sine 440 2>/dev/null";
        ASSERT_EQ(system(command.c_str()), 0) << "sox is missing";
        LSoundSource source;
        OpenWaveFile(source, wav.c_str());
        ASSERT_EQ(source.Get()->GetLength(), frames) << "the WAV did not open";
        ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), out), 0);
        ASSERT_EQ(out->SegmentCount(), 1u);
        ASSERT_EQ(out->GetLength(), frames);
    }

    // Interleaved 16-bit frames turned into a WAV by sox and rendered into a
    // new cache file, so a test knows every sample.
    void MakeTakeFromSamples(const std::vector<int16_t>& samples, int channels, LCutListAudio* out,
                             const char* name = "drawn")
    {
        std::string raw = root_ + "/" + name + ".raw";
        std::string wav = root_ + "/" + name + ".wav";
        FILE* f = fopen(raw.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(samples.data(), 2, samples.size(), f), samples.size());
        fclose(f);
        std::string command = "sox -V1 -t raw -r 44100 -e signed -b 16 -L -c " + std::to_string(channels) + " '" +
                              raw + "' '" + wav + "' 2>/dev/null";
        ASSERT_EQ(system(command.c_str()), 0) << "sox is missing";
        LSoundSource source;
        OpenWaveFile(source, wav.c_str());
        const LSoundTime frames = LSoundTime(samples.size()) / channels;
        ASSERT_EQ(source.Get()->GetLength(), frames) << "the WAV did not open";
        ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), out), 0);
        ASSERT_EQ(out->GetLength(), frames);
    }

    std::string root_;
};
