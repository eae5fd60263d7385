// Region assembly over real documents: sox-made sounds in caches under a
// temporary folder, open as file windows of a stand-in main window, joined
// by the real insert task.

#include "tools/regions/region_assembly.h"

#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "editor/commands/regions/region_commands.h"
#include "editor/filewindow/file_window.h"
#include "tests/editor/commands/quiet_editor_frame.h"
#include "tests/editor/commands/sox_sound_fixture.h"
#include "tests/editor/filewindow/document_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Checks region assembly sample by sample, along with the gap arithmetic and the gap settings.
// Open makes a sound and its file window, AddRegion marks a span of it, and Steps supplies the two
// callbacks through which AssembleRegionOrder fetches audio and runs inserts. The expected sound
// is put together by hand from the regions' own samples and runs of zeros, then compared with the
// interleaved samples read back from the result. A file has to be opened before the samples of its
// regions are asked for.
std::vector<float> Samples(const LCutListAudio& sound)
{
    LSoundSource source;
    CreateCutListSource(source, sound);
    const LSoundTime frames = source->GetLength();
    const size_t ch = sound.GetChannels();
    std::vector<float> out(size_t(frames) * ch);
    // Reads a block at a time, the last one cut to the frames that remain.
    for (LSoundTime at = 0; at < frames; at += kStreamBlockFrames) {
        const LSoundTime n = std::min<LSoundTime>(kStreamBlockFrames, frames - at);
        // Read counts in frames while the buffer is indexed in samples, hence the factor ch: in
        // stereo, frame 100 begins at sample 200.
        source->Read(out.data() + size_t(at) * ch, n);
    }
    return out;
}

// Gives the region lookup its list of regions and open file windows. The other answers are empty,
// as no dialog or view takes part here.
class Host : public KRBookmarkRegionHost
{
public:
    KREditorFrame& EditorFrame() override { return frame; }
    RegionList* Regions() override { return &regions; }
    void MarkProjectModified() override {}
    std::vector<std::vector<KRFileWindow*>> OpenFileWindows() override { return frame.containers; }
    platform::View* CommandView() override { return nullptr; }
    void ActivateFileWindow(KRFileWindow* w) override { frame.active = w; }
    void Play(LSoundTime) override {}
    void MoveCursorTo(LSoundTime) override {}
    BookmarkDlg* BookmarkListWindow() override { return nullptr; }
    int SaveSoundToFile(const LCutListAudio&, const char*) override { return 2; }
    void OpenSoundAsNewFile(const LCutListAudio&, const char*) override {}

    QuietEditorFrame frame;
    RegionList regions;
};

class RegionAssembly : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // Open adds its windows to container 0, so that container has to exist first.
        host_.frame.containers.push_back({});
    }

    // A file window over a sox sound named name.wav; its region [start, end)
    // gets the id.
    void Open(const char* name, const std::string& format, const std::string& effects)
    {
        LCutListAudio sound;
        soxsound::Make(root_, format, effects, &sound, name);
        windows_.push_back(
            std::make_unique<KRFileWindow>(nullptr, (root_ + "/" + name + ".wav").c_str(), &sound));
        // The container gets a raw pointer and windows_ keeps the ownership. Each window has its
        // own allocation, so the pointer stays good when the vector grows.
        host_.frame.containers[0].push_back(windows_.back().get());
    }
    // The end is exclusive: 1000 to 11000 is 10000 frames. The file is the bare name with its
    // extension, such as "one.wav", to match a window made by Open.
    void AddRegion(uint32_t id, const char* file, LSoundTime start, LSoundTime end)
    {
        RegionNode r;
        r.id = id;
        r.name = "r" + std::to_string(id);
        r.fileName = file;
        r.start = start;
        r.end = end;
        host_.regions.push_back(r);
    }

    // failAt is the zero-based number of the insert to refuse, and -1 refuses none. It needs the
    // inserts counter: without one each call counts as number 0. The counter has to outlive the
    // returned steps, which keep its address.
    RegionAssemblySteps Steps(int* inserts = nullptr, int failAt = -1)
    {
        RegionAssemblySteps steps;
        steps.regionAudio = [this](uint32_t id, LCutListAudio* out) {
            // An id that is not in the list and a region whose file is not open both end in false,
            // so the assembler sees them alike.
            for (const RegionNode& r : host_.regions)
                if (r.id == id)
                    return GetRegionAudio(host_, r, out);
            return false;
        };
        steps.runInsert = [inserts, failAt](const std::function<int(LTaskContext*)>& insert) {
            const int n = inserts ? (*inserts)++ : 0;
            // The refused insert has been counted already but is not run, so the sound is left as
            // it was before that call.
            if (n == failAt)
                return 1; // as a cancelled progress window answers
            LNullTaskContext task;
            return insert(&task);
        };
        return steps;
    }

    // The region's own samples, as its document holds them.
    std::vector<float> RegionSamples(uint32_t id)
    {
        LCutListAudio out;
        for (const RegionNode& r : host_.regions)
            if (r.id == id)
                EXPECT_TRUE(GetRegionAudio(host_, r, &out));
        return Samples(out);
    }

    Host host_;
    std::vector<std::unique_ptr<KRFileWindow>> windows_;
};

TEST(RegionGap, FramesFromRateAndMilliseconds)
{
    // The product is divided by 1000 and cut, not rounded: 22050 x 1999 / 1000 is 44077.95 and
    // gives 44077. A rate of zero or below gives no gap at all.
    const struct
    {
        int32_t rate, ms;
        LSoundTime frames;
    } cases[] = {
        {44100, 300, 13230}, {48000, 1500, 72000},   {44100, 0, 0},        {0, 300, 0},
        {-8000, 300, 0},     {44100, 10000, 441000}, {22050, 1999, 44077}, // 22050 + 22050 x 999 / 1000
        {8000, 1, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegionGapFrames(c.rate, c.ms), c.frames) << c.rate << " Hz, " << c.ms << " ms";
}

TEST_F(RegionAssembly, GapSettingsAreOnUnlessTheyStartWithZero)
{
    // Only the first character of AutoGap counts: "0ff" is off because it begins with a zero,
    // while "no" is on. With no stored time the gap is 300 ms, and a stored "0" is kept as 0
    // instead of falling back to that default.
    const struct
    {
        const char* autoGap; // null: absent
        const char* time;
        bool on;
        int32_t ms;
    } cases[] = {
        {nullptr, nullptr, true, 300}, {"0", "1500", false, 1500}, {"0ff", nullptr, false, 300},
        {"1", "0", true, 0},           {"no", "700", true, 700},
    };
    for (const auto& c : cases) {
        // Both settings are deleted first, so that null in a case means absent and not left over
        // from the case before.
        DeleteSetting("Settings", "AutoGap");
        DeleteSetting("Settings", "AutoGapTime");
        if (c.autoGap)
            WriteSettingString(kSettingsCurrentUser, "Settings", "AutoGap", c.autoGap);
        if (c.time)
            WriteSettingString(kSettingsCurrentUser, "Settings", "AutoGapTime", c.time);
        const RegionAssemblyGap gap = ReadRegionAssemblyGap();
        EXPECT_EQ(gap.on, c.on) << (c.autoGap ? c.autoGap : "absent");
        EXPECT_EQ(gap.milliseconds, c.ms) << (c.time ? c.time : "absent");
    }
    // Storing holds the time to at most 10000 ms, and keeps it even though the gap is off.
    StoreRegionAssemblyGap({false, 25000});
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "AutoGap", "", text);
    EXPECT_STREQ(text, "0");
    ReadSettingString(kSettingsCurrentUser, "Settings", "AutoGapTime", "", text);
    EXPECT_STREQ(text, "10000");
}

TEST_F(RegionAssembly, ThreeRegionsWithTheGapBetweenThemOnly)
{
    Open("one", "-r 44100 -c 1", "synth 1 sine 440");
    Open("two", "-r 44100 -c 1", "synth 1 sine 660 vol 0.5");
    Open("three", "-r 44100 -c 1", "synth 1 square 200 vol 0.3");
    AddRegion(1, "one.wav", 1000, 11000);
    AddRegion(2, "two.wav", 0, 22050);
    AddRegion(3, "three.wav", 30000, 44100);
    const std::vector<float> a = RegionSamples(1), b = RegionSamples(2), c = RegionSamples(3);
    // The sizes are checked first, so that the comparisons below cannot pass on empty sounds.
    ASSERT_EQ(a.size() + b.size() + c.size(), 10000u + 22050u + 14100u);

    LCutListAudio result;
    ASSERT_EQ(AssembleRegionOrder({1, 2, 3}, {true, 300}, Steps(), &result),
              RegionAssemblyOutcome::kAssembled);
    EXPECT_EQ(result.GetRate(), 44100);
    EXPECT_EQ(result.GetChannels(), 1);
    // 300 ms at 44100 Hz is 13230 frames. Three regions have two gaps between them, so 46150 +
    // 26460 = 72610 frames, with no silence before the first or after the last.
    ASSERT_EQ(result.GetLength(), LSoundTime(a.size() + b.size() + c.size() + 26460));

    std::vector<float> expected = a;
    expected.insert(expected.end(), 13230, 0.0f);
    expected.insert(expected.end(), b.begin(), b.end());
    expected.insert(expected.end(), 13230, 0.0f);
    expected.insert(expected.end(), c.begin(), c.end());
    // Exact equality is fair here: the three files share one rate and channel count, so no
    // conversion alters the samples.
    EXPECT_EQ(Samples(result), expected);

    // Gap off: the regions back to back.
    ASSERT_EQ(AssembleRegionOrder({1, 2, 3}, {false, 300}, Steps(), &result),
              RegionAssemblyOutcome::kAssembled);
    // The same result object is used again and ends up with 46150 frames, so a new assembly
    // replaces the old sound and does not add to it.
    EXPECT_EQ(result.GetLength(), LSoundTime(a.size() + b.size() + c.size()));
}

TEST_F(RegionAssembly, ARegionTwiceIsHeardTwiceAndMissingOnesAreLeftOut)
{
    Open("one", "-r 44100 -c 1", "synth 1 sine 440");
    Open("two", "-r 44100 -c 1", "synth 1 sine 660");
    AddRegion(1, "one.wav", 0, 4410);
    AddRegion(2, "two.wav", 100, 2305);
    AddRegion(9, "closed.wav", 0, 44100); // its file is not open
    const std::vector<float> a = RegionSamples(1), b = RegionSamples(2);

    LCutListAudio result;
    // The gap is 100 ms, or 4410 frames, the same length as the region: sound, silence, sound.
    ASSERT_EQ(AssembleRegionOrder({1, 1}, {true, 100}, Steps(), &result), RegionAssemblyOutcome::kAssembled);
    std::vector<float> expected = a;
    expected.insert(expected.end(), 4410, 0.0f);
    expected.insert(expected.end(), a.begin(), a.end());
    EXPECT_EQ(Samples(result), expected);

    // A later missing region is skipped with its gap.
    ASSERT_EQ(AssembleRegionOrder({1, 9, 2}, {true, 100}, Steps(), &result),
              RegionAssemblyOutcome::kAssembled);
    expected = a;
    expected.insert(expected.end(), 4410, 0.0f);
    expected.insert(expected.end(), b.begin(), b.end());
    // 4410 + 4410 + 2205 frames. Had region 9 still brought its gap, there would be 4410 more
    // zeros.
    EXPECT_EQ(Samples(result), expected);

    // A missing first region makes nothing; a failed insert reports so.
    EXPECT_EQ(AssembleRegionOrder({9, 1}, {true, 100}, Steps(), &result),
              RegionAssemblyOutcome::kFirstMissing);
    int inserts = 0;
    EXPECT_EQ(AssembleRegionOrder({1, 2, 1}, {true, 100}, Steps(&inserts, 1), &result),
              RegionAssemblyOutcome::kInsertFailed);
    // The second insert is refused and no further one is asked for, so assembly stops at the first
    // failure.
    EXPECT_EQ(inserts, 2);
}

TEST_F(RegionAssembly, MonoThenStereoAtAHigherRateGivesStereoAtThatRate)
{
    Open("mono", "-r 44100 -c 1", "synth 1 sine 440");
    Open("stereo", "-r 48000 -c 2", "synth 1 sine 440 sine 880");
    AddRegion(1, "mono.wav", 0, 44100);
    AddRegion(2, "stereo.wav", 0, 24000);

    LCutListAudio result;
    ASSERT_EQ(AssembleRegionOrder({1, 2}, {true, 1500}, Steps(), &result), RegionAssemblyOutcome::kAssembled);
    // The result takes the higher rate and the larger channel count, although the region that
    // brings them is not the first.
    EXPECT_EQ(result.GetRate(), 48000);
    EXPECT_EQ(result.GetChannels(), 2);
    // One second of the mono file and its 1.5 s gap (66,150 frames at 44.1
    // kHz) resampled to 48 kHz, then the stereo half second.
    EXPECT_NEAR(double(result.GetLength()), 48000.0 + 72000.0 + 24000.0, 2.0);
    // The stereo region's own samples close the result unchanged.
    const std::vector<float> all = Samples(result);
    const std::vector<float> b = RegionSamples(2);
    // Keeps the iterator arithmetic below within the vector. The stereo region is 24000 frames, so
    // its tail is 48000 samples.
    ASSERT_GE(all.size(), b.size());
    EXPECT_EQ(std::vector<float>(all.end() - ptrdiff_t(b.size()), all.end()), b);
}

} // namespace
