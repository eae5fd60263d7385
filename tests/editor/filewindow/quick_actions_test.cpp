// The main view's quick-action buttons over real cache files and side files
// written by the analyzers' own writers (and once by the dereverb analyzer
// itself), the region palette, and what a click on a button posts.

#include "editor/filewindow/quick_actions.h"

#include "audio/analysis/analysis_readers.h"
#include "audio/analysis/dereverb_analyzer.h"
#include "audio/analysis/result_append.h"
#include "audio/analysis/type_analyzer.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_streams.h"
#include "core/files/sdf_types.h"
#include "core/settings/install_theme.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "editor/filewindow/file_window.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/editor/filewindow/file_window_host.h"
#include "tests/lock_holder.h"
#include "tests/toolkit/window/toolkit_window_helper.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using filewindowtest::HostEvents;
using filewindowtest::HostWindow;

// Writes analysis results into the side files of cached takes, gives the takes to a waveform view
// and checks which quick-action buttons come up. The fixture's helpers build the input: Install
// sets the theme and variant strings, Take makes a sound and returns the id under which the Write
// helpers store its results. A view then gets AttachQuickActions before SetSound, and the tests
// read the buttons' flags. Other tests compare the button table, the layout and the region palette
// with literal values. The last fixture opens a file window inside a host window and records the
// events that clicks and colour commands post there.
struct TestView : KRWaveformView
{
    TestView()
    {
        // No window is created for this view, so its size has to be set by hand.
        width = 401;
        height = 200;
    }
};

class QuickActions : public DocumentFixture
{
protected:
    // The theme and the variants are remembered outside the fixture. They are forgotten both
    // before and after a test, or the strings of one test's Install could decide the buttons of
    // the next.
    void SetUp() override
    {
        DocumentFixture::SetUp();
        ResetInstallThemeCache();
        ResetQuickActionVariantsForTesting();
    }
    void TearDown() override
    {
        // The caches are dropped before the base fixture takes its own setup down, the reverse of
        // the order in SetUp.
        ResetInstallThemeCache();
        ResetQuickActionVariantsForTesting();
        DocumentFixture::TearDown();
    }

    // The theme and the decided variants, as the installer and earlier runs left them.
    static void Install(const char* theme, const char* variants)
    {
        // Both strings are written before the two resets, so that the next look at the theme or
        // the variants finds the new pair and not a remembered one.
        WriteSettingString(kSettingsCurrentUser, "Software", "RefData", theme);
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", variants);
        ResetInstallThemeCache();
        ResetQuickActionVariantsForTesting();
    }

    // Makes a take and returns the cache id of its first segment. That id names the side file, so
    // the Write helpers below put their chunks where a view holding this take will look for them.
    uint16_t Take(LCutListAudio* take, LSoundTime frames = 4410)
    {
        MakeTake(frames, take);
        // front() is taken without a check, so the take must come back with at least one segment.
        return take->GetSegments().front().id;
    }

    // Chunk 160 as the dereverb analyzer writes it.
    static void WriteReverb(uint16_t id, float reverb, uint32_t noise)
    {
        // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
        // runs on.
        ASSERT_TRUE(AppendAnalysisResult(id, [&](LAudInfoAppender& w) {
            // The two values are children of the container, numbered one and two above it, so they
            // have to be written between BeginChunk and EndChunk.
            w.BeginChunk(kAudInfoReverb, kSDFContainer);
            w.WriteFloatChunk(kAudInfoReverb + 1, reverb);
            w.WriteUInt32Chunk(kAudInfoReverb + 2, noise);
            w.EndChunk();
        }));
    }
    static void WriteClipping(uint16_t id, uint8_t flag)
    {
        // The clipping result is a single byte chunk with no container around it. A flag of 0 is a
        // result too, and differs from having no chunk at all.
        ASSERT_TRUE(
            AppendAnalysisResult(id, [&](LAudInfoAppender& w) { w.WriteByteChunk(kAudInfoClipping, flag); }));
    }

    static std::string AudInfoPath(uint16_t id)
    {
        // The lock test needs the path itself, to hold the same file that the view's readers open.
        const std::string path = GetCacheFilePath(id, ".audinfo");
        return path;
    }
};

// The rows pin the limits from both sides. Dereverb needs speech and R of at least 0.9. Denoise
// needs the noise variant and N below 36; with theme=noise and TMCk together the limit rises to
// 42, so 41 still shows the button and 42 does not. Transcript follows the speech type alone.
TEST_F(QuickActions, TheAnalysisDecidesDereverbDenoiseAndTranscript)
{
    const struct Case
    {
        const char* name;
        const char* theme;
        const char* variants;
        bool speech; // type class 1
        // When false, no chunk 160 is written and the two measures after it in the row are
        // ignored.
        bool reverbChunk;
        float reverb;
        uint32_t noise;
        // The expected state of the two buttons. The expected Transcript state needs no column,
        // because it equals speech.
        bool dereverb, denoise;
    } cases[] = {
        {"R = 0.9 on speech", "", "KLANGORNoisecaoff", true, true, 0.9f, 50, true, false},
        {"R = 0.89", "", "KLANGORNoisecaoff", true, true, 0.89f, 50, false, false},
        {"R = 0.95 on music", "", "KLANGORNoisecaoff", false, true, 0.95f, 50, false, false},
        {"N = 30, noise variant on", "", "KLANGORNoisecaon", false, true, 0.5f, 30, false, true},
        {"N = 30, noise variant off", "", "KLANGORNoisecaoff", false, true, 0.5f, 30, false, false},
        {"N = 36 is the limit", "", "KLANGORNoisecaon", false, true, 0.5f, 36, false, false},
        {"N = 38, theme 3 with TMCk", "theme=noise-reverb", "KLANGORNoisecaonTMCk", false, true, 0.5f, 38,
         false, true},
        {"N = 36, theme 3 with TMCk", "theme=noise", "KLANGORNoisecaonTMCk", false, true, 0.5f, 36, false,
         true},
        {"N = 41, theme 3 with TMCk", "theme=noise", "KLANGORNoisecaonTMCk", false, true, 0.5f, 41, false,
         true},
        {"N = 42, theme 3 with TMCk", "theme=noise", "KLANGORNoisecaonTMCk", false, true, 0.5f, 42, false,
         false},
        {"N = 38, theme 3 without TMCk", "theme=noise", "KLANGORNoisecaonTMCw", false, true, 0.5f, 38, false,
         false},
        {"N = 38, theme 2 with TMCk", "theme=dereverb", "KLANGORNoisecaonTMCk", false, true, 0.5f, 38, false,
         false},
        {"N = 38, theme 3, noise variant off", "theme=noise", "KLANGORNoisecaoffTMCk", false, true, 0.5f, 38,
         false, false},
        {"no chunk 160", "", "KLANGORNoisecaon", true, false, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        Install(c.theme, c.variants);
        // A new take for each row gives a new side file, so chunks of an earlier row cannot decide
        // this one.
        LCutListAudio take;
        const uint16_t id = Take(&take);
        if (c.speech) {
            // Without speech no type chunk is written at all; the music rows are takes with no
            // type class.
            ASSERT_TRUE(WriteAudioTypeClassChunk(id, 1));
        }
        if (c.reverbChunk)
            WriteReverb(id, c.reverb, c.noise);
        TestView v;
        v.AttachQuickActions();
        // No update is called by hand here, so SetSound on a view with attached buttons must
        // itself read the side file and set the flags.
        v.SetSound(take, 0);
        // visible is a number and not a bool, so it is compared with 0 before it is matched with
        // the expected flag.
        EXPECT_EQ(v.quickActions[kQuickDereverb].visible != 0, c.dereverb) << c.name;
        EXPECT_EQ(v.quickActions[kQuickDenoise].visible != 0, c.denoise) << c.name;
        EXPECT_EQ(v.quickActions[kQuickTranscript].visible != 0, c.speech) << c.name;
        // The flag is 1 in all rows although none of the variant strings contains VPOg, the one
        // under which IsShown answers true in the window test further down.
        EXPECT_EQ(v.quickActions[kQuickExport].visible, 1) << c.name;
        // Holds for the last row as well: a side file without chunk 160 still counts as looked at.
        EXPECT_TRUE(v.analysisKnown) << c.name;
    }
    // The noise measure is read as a signed value and limited to -127.
    LCutListAudio take;
    const uint16_t id = Take(&take);
    // The chunk is unsigned, so -300 is stored as 4294966996. Read back as signed it is -300
    // again, which is then raised to the lower limit of -127.
    WriteReverb(id, 0.5f, uint32_t(-300));
    float reverb = 0;
    int32_t noise = 0;
    EXPECT_TRUE(ReadReverbAnalysis(id, &reverb, &noise));
    EXPECT_EQ(noise, -127);
    // 0.5 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(reverb, 0.5f);
}

// Runs the analyzer itself instead of WriteReverb, so that a difference between what it writes and
// what the view reads would show up.
TEST_F(QuickActions, TheDereverbAnalyzersOwnResultIsWhatTheButtonsRead)
{
    // Three seconds of sox's pink noise: long enough for the analyzer.
    LCutListAudio take;
    const std::string wav = root_ + "/source.wav";
    // sox has to be on the path; a missing program gives a status other than 0 and ends the test
    // here.
    ASSERT_EQ(
        system(
            ("sox -V1 -n -r 44100 -c 1 -b 16 '" + wav + "' synth 3 pinknoise vol 0.5 2>/dev/null").c_str()),
        0);
    LSoundSource source;
    OpenWaveFile(source, wav.c_str());
    ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &take), 0);
    const uint16_t id = take.GetSegments().front().id;
    // The record of the decoded file, which the analyzer checks first.
    struct stat st
    {
    };
    // Time and size are taken from the finished wave file, so the record below agrees with what is
    // on the disk when the analyzer compares them.
    ASSERT_EQ(stat(wav.c_str(), &st), 0);
    {
        // The block ends the writer before the analyzer opens the same side file. Closing is
        // asserted because the record counts only once it has been written out.
        LAudInfoAppender writer;
        ASSERT_TRUE(writer.OpenAudInfoForAppend(id));
        writer.BeginChunk(kAudInfoSource, kSDFContainer);
        writer.WriteStringChunk(kAudInfoSourcePath, wav.c_str());
        writer.WriteUInt64Chunk(kAudInfoSourceTime, uint64_t(st.st_mtim.tv_sec));
        writer.WriteUInt64Chunk(kAudInfoSourceSize, uint64_t(st.st_size));
        writer.WriteUInt32Chunk(kAudInfoSourceZero, 0);
        writer.EndChunk();
        ASSERT_TRUE(writer.CloseAudInfo());
    }
    {
        // The manager is declared first and so outlives the analyzer that was given its address.
        LAnalyzerManager manager;
        LDereverbAnalyzer analyzer(&manager);
        analyzer.Analyze(id);
    }
    // Checked before the values are read, to tell an analyzer that wrote nothing from one that
    // wrote wrong numbers.
    ASSERT_TRUE(AudInfoHasChunk(id, kAudInfoReverb)) << "the analyzer wrote nothing";
    // The same estimate made again from the cache is the oracle.
    ReverbEstimate expected;
    LCutListAudio list;
    MakeCacheFileCutList(id, &list);
    CreateCutListSource(expected.input, list);
    LNullTaskContext context;
    EstimateReverb(&context, &expected);
    float reverb = 0;
    int32_t noise = 0;
    ASSERT_TRUE(ReadReverbAnalysis(id, &reverb, &noise));
    // Exact equality is meant: the same estimate over the same samples gives the same float, and
    // the side file stores it without rounding.
    EXPECT_EQ(reverb, expected.reverb);
    // noise starts at 0, so without this check an estimate that never ran could agree with a read
    // that brought nothing.
    EXPECT_NE(expected.dynamicRange, 0) << "the estimate ran";
    EXPECT_EQ(noise, int32_t(expected.dynamicRange));

    Install("", "KLANGORNoisecaon");
    // Dereverb needs the speech type besides the measure, so without this chunk the button would
    // stay away whatever the estimate says.
    ASSERT_TRUE(WriteAudioTypeClassChunk(id, 1));
    TestView v;
    v.AttachQuickActions();
    v.SetSound(take, 0);
    // Which way the noise falls is not fixed in advance. The expected flags are therefore worked
    // out from the estimate, with the limits 0.9 and 36 of the table test.
    EXPECT_EQ(v.quickActions[kQuickDereverb].visible != 0, expected.reverb >= 0.9f);
    EXPECT_EQ(v.quickActions[kQuickDenoise].visible != 0, expected.dynamicRange < 36);
}

// The first segment alone decides these three buttons. The block before the silence is the
// control: the same take, with nothing in front, shows all three.
TEST_F(QuickActions, ASilentFirstSegmentShowsNoAnalysisButton)
{
    Install("theme=aiaudioenhancer", "KLANGORNoisecaonWG7f");
    LCutListAudio take;
    const uint16_t id = Take(&take);
    ASSERT_TRUE(WriteAudioTypeClassChunk(id, 1));
    // Both measures are well inside their limits, 0.95 against 0.9 and 10 against 36, so only the
    // silence can be what hides the buttons later.
    WriteReverb(id, 0.95f, 10);
    {
        TestView v;
        v.AttachQuickActions();
        v.SetSound(take, 0);
        EXPECT_TRUE(v.quickActions[kQuickDereverb].visible);
        EXPECT_TRUE(v.quickActions[kQuickDenoise].visible);
        EXPECT_TRUE(v.quickActions[kQuickEnhancer].visible) << "theme 15 with WG7f";
    }
    LCutListAudio silentFirst = take;
    // Silence put in at position 0 becomes the new first segment. The take's results are still in
    // its side file, but its segment now comes second.
    silentFirst.InsertSilence(0, 1000);
    ASSERT_EQ(silentFirst.GetSegments().front().id, kSilenceCacheId);
    TestView v;
    v.AttachQuickActions();
    v.SetSound(silentFirst, 0);
    EXPECT_FALSE(v.quickActions[kQuickDereverb].visible);
    EXPECT_FALSE(v.quickActions[kQuickDenoise].visible);
    EXPECT_FALSE(v.quickActions[kQuickEnhancer].visible);
}

// The search goes through the segments in order and stops at the first one that has a clipping
// result, whatever that result is. The variant QRje is needed as well.
TEST_F(QuickActions, FixClippingFollowsTheFirstSegmentWithAResultAndItsVariant)
{
    LCutListAudio a, b, c;
    const uint16_t idA = Take(&a);
    const uint16_t idB = Take(&b);
    const uint16_t idC = Take(&c);
    // Take a gets no clipping chunk. It is the segment the search has to pass over to reach b.
    WriteClipping(idB, 1);
    WriteClipping(idC, 0);
    const struct Case
    {
        const char* name;
        // The parts are pointers to the takes above, which live until the end of the test.
        std::vector<const LCutListAudio*> parts;
        const char* variants;
        bool shown;
    } cases[] = {
        {"a, then clipped b", {&a, &b}, "QRje", true},
        {"the same without the variant", {&a, &b}, "QRjq", false},
        {"unclipped c decides before b", {&c, &b}, "QRje", false},
        {"no result at all", {&a}, "QRje", false},
    };
    for (const Case& k : cases) {
        Install("", k.variants);
        LCutListAudio sound;
        sound.SetFormat(44100, 1);
        // Inserting at the current length appends, so {&c, &b} gives c's segment and then b's. The
        // 0 of c is met first and hides the button although b is clipped.
        for (const LCutListAudio* part : k.parts)
            sound.Insert(sound.GetLength(), *part);
        TestView v;
        v.AttachQuickActions();
        v.SetSound(sound, 0);
        EXPECT_EQ(v.quickActions[kQuickClipping].visible != 0, k.shown) << k.name;
    }
    (void)idA;
}

// A view must not hang while another process holds the side file. The readers give up after a
// while, the buttons are hidden, and a later update brings them back.
TEST_F(QuickActions, ASideFileLockedElsewhereHidesTheButtonsWithinTheBudget)
{
    Install("", "KLANGORNoisecaonQRje");
    LCutListAudio take;
    const uint16_t id = Take(&take);
    ASSERT_TRUE(WriteAudioTypeClassChunk(id, 1));
    WriteReverb(id, 0.95f, 10);
    WriteClipping(id, 1);
    TestView v;
    v.AttachQuickActions();
    v.SetSound(take, 0);
    // The buttons must be there first, or their absence under the lock would prove nothing.
    ASSERT_TRUE(v.quickActions[kQuickDereverb].visible);
    ASSERT_TRUE(v.quickActions[kQuickDenoise].visible);
    ASSERT_TRUE(v.quickActions[kQuickClipping].visible);

    using Clock = std::chrono::steady_clock;
    // Another process holds the side file for 3.5 s: the readers give up
    // first, so the buttons go (they would stay had a read waited it out).
    {
        ForeignLockHolder holder(AudInfoPath(id), LOCK_EX, 3500);
        // If the lock was not taken, the reads below would simply succeed, so the test ends here.
        ASSERT_TRUE(holder.held());
        const auto start = Clock::now();
        v.UpdateQuickActionsFromAnalysis();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_FALSE(v.quickActions[kQuickDereverb].visible);
        EXPECT_FALSE(v.quickActions[kQuickDenoise].visible);
        EXPECT_TRUE(v.quickActions[kQuickTranscript].visible) << "the clip type was known already";
        // The limit is looser than the 3.5 s hold. That the read gave up early is shown by the
        // hidden buttons; the time only catches a read that goes on long after the release.
        EXPECT_LT(seconds, 4.0);
    }
    {
        // A second hold of full length, so the clipping update also starts against a locked file
        // instead of one about to be released.
        ForeignLockHolder holder(AudInfoPath(id), LOCK_EX, 3500);
        ASSERT_TRUE(holder.held());
        const auto start = Clock::now();
        v.UpdateClippingAction();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_FALSE(v.quickActions[kQuickClipping].visible);
        EXPECT_LT(seconds, 4.0);
    }
    // Released: they come back.
    v.UpdateQuickActionsFromAnalysis();
    // Both updates are called again, as each was tried under its own lock above.
    v.UpdateClippingAction();
    EXPECT_TRUE(v.quickActions[kQuickDereverb].visible);
    EXPECT_TRUE(v.quickActions[kQuickClipping].visible);
}

// The table is indexed by the kQuick constants, so the order of the rows matters as much as their
// content. The command numbers and setting names are fixed here because the host and the stored
// settings go by them.
TEST(QuickActionTable, TheSevenButtonsAndTheirRecords)
{
    const struct
    {
        const char* setting;
        const char* label;
        // The first pair is the place along the visible length, the second the place down the
        // lane: {2, 10, 1, 8} means two tenths across and one eighth down.
        QuickActionLayoutRecord layout;
        // The two numbers follow no common order: Dereverb closes with 829 and clicks with 830,
        // Denoise closes with 833 and clicks with 832, and Fix Clipping uses 912 for both.
        int32_t close, click;
    } expected[kQuickActionCount] = {
        {"AutoDereverb", "Dereverb", {2, 10, 1, 8}, 829, 830},
        {"AutoDenoise", "Denoise", {3, 10, 1, 8}, 833, 832},
        {"ClippingRepair", "Fix Clipping", {1, 10, 1, 8}, 912, 912},
        {"TranscriptBtn", "Transcript", {6, 10, 1, 8}, 835, 834},
        {"MultipleFilesBtn", "Join/Mix", {7, 10, 1, 8}, 907, 906},
        {"AutoEnhancer", "Enhancer", {4, 10, 1, 8}, 911, 910},
        {"ExportBtn", "Export", {9, 10, 3, 4}, 848, 849},
    };
    // The array has kQuickActionCount rows. If the count grew without a new row here, the last row
    // would hold null texts and fail the comparison.
    for (int i = 0; i < kQuickActionCount; ++i) {
        const QuickActionSpec& s = kQuickActionSpecs[i];
        EXPECT_STREQ(s.setting, expected[i].setting);
        EXPECT_STREQ(s.label, expected[i].label);
        EXPECT_EQ(s.layout.n, expected[i].layout.n) << s.label;
        EXPECT_EQ(s.layout.d, expected[i].layout.d) << s.label;
        EXPECT_EQ(s.layout.rowNumerator, expected[i].layout.rowNumerator) << s.label;
        EXPECT_EQ(s.layout.rowDenominator, expected[i].layout.rowDenominator) << s.label;
        EXPECT_EQ(s.closeCommand, expected[i].close) << s.label;
        EXPECT_EQ(s.clickCommand, expected[i].click) << s.label;
    }
    EXPECT_STREQ(kQuickActionSpecs[kQuickDenoise].tip, "Click to automatically reduce noise");
    EXPECT_STREQ(kQuickActionSpecs[kQuickClipping].tip, "Restore flat peaks caused by audio clipping.");
    EXPECT_STREQ(kQuickActionSpecs[kQuickExport].tip, "Save this file as...");
    // Metrics: nearest(x) = trunc(x + 0.5) of the dialog units.
    const QuickActionMetrics m = MakeQuickActionMetrics(7.0f, 15.0f);
    EXPECT_EQ(m.boxWidth, 70);
    EXPECT_EQ(m.boxHeight, 56);
    EXPECT_EQ(m.rowHeight, 15);
    EXPECT_EQ(m.icon, 39); // 38.5 rounds up
    EXPECT_EQ(m.closeSize, 11);
    EXPECT_EQ(m.markSize, 9); // 8.75
    EXPECT_EQ(m.titleFont, 11);
}

// The dialog units are those of the metrics test above, so the sizes 70, 56, 15, 11 and 9 carry
// over and only the positions are new.
TEST(QuickActionLayout, RectanglesFromTheColumnsTheLanePitchAndTheDialogUnits)
{
    KRWaveformView v;
    v.hostDux = 7.0f;
    v.hostDuy = 15.0f;
    v.width = 801;
    v.height = 200;
    v.columnCount = 800;
    v.visibleLength = 44100;
    v.lanePitch = 201;
    v.contentHeight = 201;
    v.AttachQuickActions();
    QuickActionButton& b = v.quickActions[kQuickDereverb];
    b.Layout();
    // x = rdiv(800 x floor(2 x 44100 / 10), 44100) = 160; y = floor(201 / 8) = 25;
    // w = 70, h = 56 + 15, close 11, mark 9, u = 6, v = 5, l = 160 - 23.
    auto rect = [](const LRectangle& r) { return std::vector<int32_t>{r.left, r.top, r.right, r.bottom}; };
    // 160 - 23 = 137 is the left edge and 137 + 70 = 207 the right one; 25 + 56 + 15 = 96 is the
    // bottom.
    EXPECT_EQ(rect(b.box), (std::vector<int32_t>{137, 25, 207, 96}));
    EXPECT_EQ(rect(b.area), (std::vector<int32_t>{137, 25, 190, 96}));
    // The close rectangle begins where the area ends, at 207 - 6 - 11 = 190. It is as high as the
    // box but starts 23 lower, so it reaches below the box, to 119 against 96.
    EXPECT_EQ(rect(b.close), (std::vector<int32_t>{190, 48, 201, 119}));
    // The mark is centred across the close rectangle, 190 + (11 - 9) / 2 = 191, and sits 5 below
    // the top of the box.
    EXPECT_EQ(rect(b.mark), (std::vector<int32_t>{191, 30, 200, 39}));
    // Scrolled down by 40 pixels of a zoomed lane, the buttons move with the content.
    v.contentHeight = 401;
    // Content of 401 in a lane pitch of 201 sticks out by 100 at the top. Of that the offset takes
    // back 40, so the button's top is 25 - 60 = -35, above the view.
    v.verticalOffset = 40;
    b.Layout();
    EXPECT_EQ(b.box.top, 25 - (100 - 40));
    // Export sits at nine tenths, three quarters of the pitch down.
    QuickActionButton& e = v.quickActions[kQuickExport];
    // The zoom and the offset are put back first, or Export would be shifted by the same 60
    // pixels.
    v.contentHeight = 201;
    v.verticalOffset = 0;
    e.Layout();
    EXPECT_EQ(e.box.left, 720 - 23);
    // 201 x 3 / 4 = 150.75, cut down to 150.
    EXPECT_EQ(e.box.top, 150);
}

// An entry with a known id is replaced, not added again. An id that is not in the list gets
// Chocolate, and only an empty list gives null.
TEST(RegionPalette, TheTangoEntriesReplaceByIdAndChocolateStandsIn)
{
    std::vector<RegionColourEntry> list;
    AddTangoRegionColours(&list);
    AddTangoRegionColours(&list);
    ASSERT_EQ(list.size(), 7u) << "the second call replaced every entry";
    const struct
    {
        int32_t id;
        const char* name;
        // Three shades fill four colour slots: the middle one is used for slots 1 and 2, as the
        // checks below show.
        uint8_t dark[3], middle[3], light[3];
    } cases[] = {
        {135, "Butter", {196, 160, 0}, {237, 212, 0}, {252, 233, 79}},
        {136, "Orange", {206, 92, 0}, {245, 121, 0}, {252, 175, 62}},
        {137, "Chocolate", {143, 89, 2}, {193, 125, 17}, {233, 185, 110}},
        {138, "Chameleon", {78, 154, 6}, {115, 210, 22}, {138, 226, 52}},
        {139, "Sky Blue", {32, 74, 135}, {52, 101, 164}, {114, 159, 207}},
        {140, "Plum", {92, 53, 102}, {117, 80, 123}, {173, 127, 168}},
        {141, "Scarlet Red", {164, 0, 0}, {204, 0, 0}, {239, 41, 41}},
    };
    auto same = [](const LGuiColor& c, const uint8_t* rgb) {
        // 16-bit channels: the 8-bit value times 256 (or 257 in the toolkit's scale).
        return c.rgb.Red8() == rgb[0] && c.rgb.Green8() == rgb[1] && c.rgb.Blue8() == rgb[2];
    };
    for (const auto& c : cases) {
        const RegionColourEntry* e = FindRegionColour(list, c.id);
        ASSERT_NE(e, nullptr) << c.name;
        // The name matters more than the null check: a missing id would also give an entry, the
        // one of Chocolate.
        EXPECT_EQ(e->name, c.name);
        EXPECT_TRUE(same(e->colours[0], c.dark)) << c.name;
        EXPECT_TRUE(same(e->colours[1], c.middle)) << c.name;
        EXPECT_TRUE(same(e->colours[2], c.middle)) << c.name;
        EXPECT_TRUE(same(e->colours[3], c.light)) << c.name;
    }
    // 142 is one past the last id, 141. The result is used without a null check, which holds
    // because the list is not empty.
    EXPECT_EQ(FindRegionColour(list, 142)->name, "Chocolate");
    EXPECT_EQ(FindRegionColour({}, 135), nullptr);
}

// In a real file window: Export only under its variant, clicks and region colours post to the host.
class QuickActionsInWindow : public QuickActions
{
protected:
    // The base fixture comes first, then the screen, then the host window on it. The handler is
    // registered last, when the host exists.
    void SetUp() override
    {
        QuickActions::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        host.Make(900, 700);
        RegisterWindowEventHandler(&host, &events);
    }
    // The file window goes before the host it is attached to. Posts still waiting are run before
    // the base fixture ends, so that none is left over for the next test.
    void TearDown() override
    {
        // Null when a test has already destroyed its window itself.
        if (window) {
            window->DestroyWindow();
            window.reset();
        }
        UnregisterWindowEventHandler(&host);
        if (host.IsAlive())
            host.DestroyWindow();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        QuickActions::TearDown();
    }
    // Opens a file window over the sound inside the host. The returned reference is valid only
    // until the window is reset or Open is called again.
    KRFileWindow& Open(const LCutListAudio& sound)
    {
        window = std::make_unique<KRFileWindow>(host.view.get(), (root_ + "/take.wav").c_str(), &sound);
        window->AttachToParent(&host);
        window->SetRect(0, 0, 800, 600);
        window->Create();
        window->isOpen = true;
        window->SetRect(0, 0, 800, 600);
        // Whatever opening the window posted is dropped, so the tests can count events from zero.
        events.events.clear();
        return *window;
    }

    // Members are destroyed in reverse order, so the window goes before the host and the event
    // list it may still refer to.
    HostWindow host;
    HostEvents events;
    std::unique_ptr<KRFileWindow> window;
};

// The same take is opened under two variants: VPOs keeps Export away, VPOg shows it and goes on to
// the clicks.
TEST_F(QuickActionsInWindow, ExportShowsOnlyUnderItsVariantAndClicksPostTheirCommands)
{
    for (const char* variants : {"VPOs", "VPOg"}) {
        Install("", variants);
        LCutListAudio take;
        Take(&take, 44100);
        KRFileWindow& w = Open(take);
        QuickActionButton& exportButton = w.mainView.quickActions[kQuickExport];
        EXPECT_EQ(exportButton.IsShown(), std::string(variants) == "VPOg") << variants;
        EXPECT_FALSE(w.overviewView.quickActions[kQuickExport].IsShown()) << "never in the overview";
        if (!exportButton.IsShown())
            continue;
        // "Disable Suggestion" writes the setting off: the button goes.
        exportButton.setting.Toggle();
        EXPECT_FALSE(exportButton.IsShown());
        // Switched on again, because the clicks below need a button that is shown.
        exportButton.setting.Toggle();
        ASSERT_TRUE(exportButton.IsShown());

        exportButton.Layout();
        const LRectangle close = exportButton.close;
        const LRectangle area = exportButton.area;
        ASSERT_GT(close.right, close.left);
        // The close rectangle posts the close command with the button.
        int x = close.left, y = std::max(close.top, exportButton.box.top);
        // The close rectangle starts lower than the box and reaches past its bottom, so the chosen
        // point is first checked to lie in the box too.
        ASSERT_TRUE(RectangleHolds(exportButton.box, x, y));
        EXPECT_EQ(w.mainView.ClickQuickAction(x, y), &exportButton);
        ASSERT_EQ(events.events.size(), 1u);
        EXPECT_EQ(events.events[0][0], 848);
        // The second value is the button's address, which tells the host which button was meant.
        EXPECT_EQ(events.events[0][1], int64_t(intptr_t(&exportButton)));
        EXPECT_FALSE(exportButton.pressed);
        // Cleared so that the next count of one is the click alone.
        events.events.clear();
        // Hover over the area shows its tip; elsewhere on the button it is pressed and posts the click.
        EXPECT_TRUE(w.mainView.TrackQuickActions(area.left, area.top));
        EXPECT_EQ(w.mainView.quickActionTip, "Save this file as...");
        EXPECT_EQ(w.mainView.ClickQuickAction(area.left, area.top), &exportButton);
        ASSERT_EQ(events.events.size(), 1u);
        EXPECT_EQ(events.events[0][0], 849);
        // Only the click on the area sets pressed; the close click above left it false. A pressed
        // button is hidden, so the same point clicked again finds no button.
        EXPECT_TRUE(exportButton.pressed);
        EXPECT_FALSE(exportButton.IsShown()) << "a pressed button is no longer shown";
        EXPECT_EQ(w.mainView.ClickQuickAction(area.left, area.top), nullptr);
        // Moves the pointer off the buttons before the window is destroyed.
        w.mainView.TrackQuickActions(-100, -100);
        window->DestroyWindow();
        window.reset();
    }
}

// The palette ids double as command numbers: 139 is the Sky Blue entry.
TEST_F(QuickActionsInWindow, ARegionColourCommandRecoloursTheRegionUnderThePointer)
{
    LCutListAudio take;
    Take(&take, 44100);
    KRFileWindow& w = Open(take);
    // No region under the pointer: nothing happens.
    w.OnCommand(139, 0);
    EXPECT_TRUE(events.events.empty());
    w.mainView.regions.resize(2);
    // The pointer is taken after the resize, which may move the elements. The list is not changed
    // again while the pointer is in use.
    w.mainView.hoveredRegion = &w.mainView.regions.back();
    w.OnCommand(139, 0);
    const WaveformRegion& r = w.mainView.regions.back();
    EXPECT_EQ(r.colourId, 139);
    // 32 is the red of Sky Blue's dark shade, and 207 below is the blue of its light one.
    EXPECT_EQ(r.colours[0].rgb.Red8(), 32);
    EXPECT_EQ(r.colours[3].rgb.Blue8(), 207);
    EXPECT_FALSE(r.inOverview);
    EXPECT_EQ(w.mainView.regions.front().colourId, 0);
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_EQ(events.events[0][0], kEventRegionChanged);
    // The event carries the address of the region in the view's own list, not that of a copy.
    EXPECT_EQ(events.events[0][1], int64_t(intptr_t(&r)));
}

} // namespace
