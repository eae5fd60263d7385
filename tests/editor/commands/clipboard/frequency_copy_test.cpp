// Copying a file window's selection for the clipboard, over a real cache
// file made from a sox-written stereo WAV.

#include "editor/commands/clipboard/frequency_copy.h"

#include "audio/storage/cache_streams.h"
#include "core/threads/task_context.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/application.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/toolkit/window/toolkit_window_helper.h"

#include <gtest/gtest.h>

#include <cmath>

#include <memory>
#include <vector>

namespace {

std::vector<float> ReadAll(const LCutListAudio& sound)
{
    LSoundSource source;
    CreateCutListSource(source, sound);
    std::vector<float> out(size_t(sound.GetLength()) * sound.GetChannels());
    for (LSoundTime done = 0; done < sound.GetLength();) {
        const LSoundTime n = std::min(sound.GetLength() - done, kStreamBlockFrames);
        source->Read(out.data() + done * sound.GetChannels(), n);
        done += n;
    }
    return out;
}

class FrequencyCopy : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        host.Open({100, 100, 900, 700});
        std::vector<int16_t> samples;
        for (int i = 0; i < 20000; ++i) {
            samples.push_back(int16_t(i % 1000));
            samples.push_back(int16_t(-(i % 700)));
        }
        MakeTakeFromSamples(samples, 2, &stereo, "stereo");
        window = std::make_unique<KRFileWindow>(host.view.get(), (root_ + "/stereo.wav").c_str(), &stereo);
        window->AttachToParent(&host);
        window->SetRect(0, 0, 800, 600);
        window->Create();
        window->isOpen = true;
    }
    void TearDown() override
    {
        SetFrequencyBandCopy(nullptr);
        window->DestroyWindow();
        window.reset();
        host.DestroyWindow();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        DocumentFixture::TearDown();
    }
    void SelectBand(int32_t low, int32_t high)
    {
        window->SetSelection({1000, 5000, low, high, 1}, kSourceOther);
        ASSERT_EQ(window->spectrogram.selection.spectral, 1);
    }

    RecordingWindow host;
    LCutListAudio stereo;
    std::unique_ptr<KRFileWindow> window;
};

TEST_F(FrequencyCopy, WithoutABandTheSelectedTimeOfAllChannelsIsCopied)
{
    // No spectral selection, and a band of no height.
    for (const SelectionRange& selection :
         {SelectionRange{1000, 5000, 300, 3000, 0}, SelectionRange{1000, 5000, 300, 300, 1}}) {
        window->SetSelection(selection, kSourceOther);
        ASSERT_EQ(window->spectrogram.selection, selection);
        LCutListAudio out;
        ASSERT_TRUE(CopySelectedFrequencies(&out, window.get())) << int(selection.spectral);
        EXPECT_EQ(out.GetChannels(), 2);
        EXPECT_EQ(out.GetLength(), 4000);
        const std::vector<float> all = ReadAll(stereo);
        EXPECT_EQ(ReadAll(out), std::vector<float>(all.begin() + 2000, all.begin() + 10000));
    }
}

TEST_F(FrequencyCopy, ABandFailsWithAnEmptyClipWhenNoBandCopyIsInstalled)
{
    SetFrequencyBandCopy(nullptr); // the file window's panel installed one
    SelectBand(300, 3000);
    LCutListAudio out = stereo;
    EXPECT_FALSE(CopySelectedFrequencies(&out, window.get()));
    EXPECT_EQ(out.GetLength(), 0);
    EXPECT_EQ(out.SegmentCount(), 0u);
}

// The panel's band copy: the selected time through a band-pass. The saw
// tones' 44 and 63 Hz fundamentals and their offset are far below the band,
// some of their harmonics inside it.
TEST_F(FrequencyCopy, TheSpectrogramPanelCopiesTheBandLimitedSelection)
{
    SelectBand(300, 3000);
    LCutListAudio out;
    ASSERT_TRUE(CopySelectedFrequencies(&out, window.get()));
    EXPECT_EQ(out.GetChannels(), 2);
    EXPECT_EQ(out.GetLength(), 4000);
    const std::vector<float> all = ReadAll(stereo);
    const std::vector<float> copied = ReadAll(out);
    ASSERT_EQ(copied.size(), 8000u);
    for (int c = 0; c < 2; ++c) {
        double inMean = 0, outMean = 0, inSquares = 0, outSquares = 0;
        for (size_t i = size_t(c); i < 8000; i += 2) {
            inMean += all[2000 + i];
            outMean += copied[i];
        }
        inMean /= 4000;
        outMean /= 4000;
        // Past the filters' settling time.
        for (size_t i = 2000 + size_t(c); i < 8000; i += 2) {
            inSquares += (all[2000 + i] - inMean) * (all[2000 + i] - inMean);
            outSquares += copied[i] * copied[i];
        }
        EXPECT_LT(std::abs(outMean), std::abs(inMean) * 0.1) << c;
        // A saw's harmonics k fall as 1/k: those of 300-3000 Hz hold a few
        // percent of its energy, the rest is gone.
        EXPECT_LT(outSquares, inSquares * 0.5) << c;
        EXPECT_GT(outSquares, inSquares * 0.005) << c;
    }
    // The original is untouched and the copy has a cache of its own.
    EXPECT_NE(out.GetSegments().front().id, stereo.GetSegments().front().id);
}

TEST_F(FrequencyCopy, TheBandCopyRunsInADelayedWindowAndItsFailureEmptiesTheClip)
{
    SelectBand(300, 3000);
    static bool windowSeen;
    static int status;
    SetFrequencyBandCopy([](LTaskContext* task, KRFileWindow& w, LCutListAudio* out) {
        // A quick copy: the fractions come long before two seconds are projected.
        for (double f : {0.25, 0.5, 1.0}) {
            task->SetProgress(f);
            windowSeen = windowSeen || platform::Application::Shared().ModalWindow() != nullptr;
            if (task->IsCancelled())
                return 1;
        }
        w.Document()->sound.CopyRangeTo(1000, 5000, out);
        return status;
    });
    for (int s : {0, 2}) {
        windowSeen = false;
        status = s;
        LCutListAudio out;
        EXPECT_EQ(CopySelectedFrequencies(&out, window.get()), s == 0) << s;
        EXPECT_FALSE(windowSeen) << "a quick copy never shows a window";
        EXPECT_EQ(out.GetLength(), s == 0 ? 4000 : 0) << s;
    }
}

} // namespace
