// The status bar's format items, the tempo from the "BPM" tag or from beat
// marks written into the real ".audinfo" with the analyzers' appender, the
// command bar's topics and items, the caption buttons and the recent-file
// writer, over sox-made files opened by the headless main window.

#include "app/mainwindow/main_dialog.h"

#include "app/shell/recent_files.h"
#include "audio/analysis/result_append.h"
#include "audio/meta/tags/file_tag_writer.h"
#include "audio/meta/tags/file_tags.h"
#include "audio/meta/tags/tag_set.h"
#include "editor/files/save_commands.h"
#include "audio/storage/cache_ids.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/headless/inject.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The path is the one the writer got, which may be that of a hidden copy; look entries up with
// StoredFor. An empty map means that no tags were written at all.
std::map<std::string, std::string> gStoredTags; // path -> "BPM" handed to the writer
// A path without an entry reads as a file without the tag, while an entry with empty text is a tag
// that is present but blank. The tempo test uses both.
std::map<std::string, std::string> gFileTags;   // path -> "BPM" the reader finds

// Leaves the set as it came when the path has no entry.
void ReadTagsForTest(TagSet* tags, const char* path)
{
    auto it = gFileTags.find(path);
    if (it != gFileTags.end())
        tags->Set("BPM", it->second.c_str());
}

// Records the call and reports success without touching the file. A set without "BPM" still makes
// an entry, with empty text, so that the write itself can be noticed.
bool WriteTagsForTest(const char* path, const TagSet& tags)
{
    const char* bpm = tags.Get("BPM");
    gStoredTags[path] = bpm ? bpm : "";
    return true;
}

// What the writer was handed for path: an opened file's tags are written into
// a hidden copy beside it (".<title>.XXXXXX<ext>"), which then replaces it.
std::string StoredFor(const std::string& path)
{
    // The folder keeps its trailing slash, and the extension keeps its dot. Both rfind calls rely
    // on the path having a slash and the name having a dot.
    const size_t slash = path.rfind('/');
    const std::string folder = path.substr(0, slash + 1), name = path.substr(slash + 1);
    const std::string title = name.substr(0, name.rfind('.')), ext = name.substr(name.rfind('.'));
    for (const auto& [written, bpm] : gStoredTags) {
        if (written == path)
            return bpm;
        // The 8 stands for two dots and six random characters. For "tempo.wav" a copy such as
        // ".tempo.Ab12Cd.wav" has 5 + 8 + 4 = 17 characters. Checking the length as well as both
        // ends keeps out files whose title merely begins alike.
        const std::string base = written.substr(written.rfind('/') + 1);
        if (written.compare(0, folder.size(), folder) == 0 && base.rfind("." + title + ".", 0) == 0 &&
            base.size() == title.size() + 8 + ext.size() && base.compare(base.size() - ext.size(), ext.size(), ext) == 0)
            return bpm;
    }
    // Differs from the empty text that stands for a write without a tempo.
    return "(nothing written)";
}

// A main window whose clipboard answer the test sets through canPaste. It hands its own readings
// object to the refresh facet, and since the facet belongs to the base class it outlives that
// object during destruction.
class StatusDialog : public MainDialog
{
public:
    // The clipboard answers canPaste; the trim ranges are the stored ones.
    struct ClipboardReadings : MainDialogActiveRefreshReadings
    {
        explicit ClipboardReadings(StatusDialog& w) : w(w) {}
        bool ReadTrimSuggestionRanges(uint16_t id, int8_t thresholdDb, SilenceRangeList* ranges) override
        {
            // Passed on to the window's regular readings, so only the clipboard is replaced.
            return w.shownActiveRefreshReadings.ReadTrimSuggestionRanges(id, thresholdDb, ranges);
        }
        bool ClipboardCanPaste() override { return w.canPaste; }
        StatusDialog& w;
    } readings{*this};
    StatusDialog() { activeRefreshFacet.SetReadings(&readings); }
    // The readings member is destroyed before the base class, so the facet has to let go of the
    // pointer here.
    ~StatusDialog() override { activeRefreshFacet.SetReadings(nullptr); }
    bool canPaste = false;
};

// Each test gets a fresh window, cache folder and settings sandbox, with tag reading and writing
// diverted to the two maps. The diversions are process-wide, so what SetUp installs TearDown has
// to take out again.
class MainDialogStatus : public ShellSandbox
{
protected:
    void SetUp() override
    {
        // Has to run first, because folder_ is used for the cache path below.
        ShellSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        platform::SetAlertPresenter([](platform::Alert& alert) { alert.Respond(platform::kAlertFirstButton); });
        const std::string cache = folder_ + "/cache/sounds";
        ASSERT_EQ(system(("mkdir -p '" + cache + "'").c_str()), 0);
        SetCacheFolder(cache.c_str());
        // The variant is decided once and then kept for the process, so a decision from an earlier
        // test would otherwise carry over.
        ResetStatusVariantCaches();
        gStoredTags.clear();
        gFileTags.clear();
        // Both seams are in place before any file is opened, since opening one already refreshes
        // the status and may read or store a tempo.
        MainDialogActiveRefreshFacet::readFileTagsSeam = ReadTagsForTest;
        SetFileTagWriter(WriteTagsForTest);
        ASSERT_TRUE(LWindow::CreateTopLevelWindow(&window_, 900, 700, platform::kStyleTitled, false, nullptr));
        LWindow::Show(&window_, true);
        // Builds the bar only if creating and showing the window has not done so, which avoids
        // building it twice.
        if (!window_.statusBar.Exists())
            window_.refreshFacet.BuildStatusBarAndPanel();
        ASSERT_TRUE(window_.statusBar.Exists());
    }
    void TearDown() override
    {
        // The window goes first, while the tag functions, cache folder and alert presenter it may
        // use are still set.
        window_.DestroyWindow();
        MainDialogActiveRefreshFacet::readFileTagsSeam = nullptr;
        SetFileTagWriter(nullptr);
        SetCacheFolder("");
        platform::SetAlertPresenter(nullptr);
        ResetStatusVariantCaches();
        // The tempo test changes the number format for the whole process, and later tests expect a
        // decimal point.
        setlocale(LC_NUMERIC, "C");
        // Runs what is still queued until a step finds nothing more, before the sandbox is taken
        // down.
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    // The default rate of 22050 differs from the default settings used in these tests, so a status
    // text shows whether it came from the file. The length is text because it goes straight into
    // the sox command.
    std::string MakeWav(const std::string& name, int channels, int rate = 22050, const char* seconds = "1")
    {
        const std::string path = folder_ + "/" + name;
        const std::string command = "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                                    " -b 16 '" + path + "' synth " + seconds + " sine 440 2>/dev/null";
        // A fatal check is not possible here, as gtest allows those only in functions that return
        // void. The path is returned even if sox failed.
        EXPECT_EQ(system(command.c_str()), 0) << "sox is missing";
        return path;
    }
    // Returns the active window after the call, which is the new file's if opening worked. Callers
    // check for null themselves before using it.
    KRFileWindow* Open(const std::string& path)
    {
        EXPECT_TRUE(window_.filesFacet.OpenFile(path.c_str()));
        KRFileWindow* w = window_.Documents().GetActiveFileWindow();
        EXPECT_TRUE(IsUsableFileWindow(w));
        return w;
    }
    // A part without text reads as empty, so the comparisons never see a null pointer.
    std::string Part(int n) const
    {
        const char* text = window_.statusBar.GetText(n);
        return text ? text : "";
    }
    // Beats as the beat analyzer stores them: chunk 32 with tempo, quality,
    // grid and the positions.
    static bool WriteBeats(uint16_t id, const std::vector<uint64_t>& positions)
    {
        return AppendAnalysisResult(id, [&](LAudInfoAppender& writer) {
            writer.BeginChunk(kAudInfoBeats, kSDFContainer);
            // The status does not show this stored 120: with the beats of the tempo test it shows
            // 135, worked out from the positions.
            writer.WriteFloatChunk(kAudInfoBeats + 1, 120.0f);
            writer.WriteUInt32Chunk(kAudInfoBeats + 2, 3);
            writer.WriteByteChunk(kAudInfoBeats + 4, 0);
            // Positions are sample frames, written as raw 64-bit values in the machine's byte
            // order.
            writer.WriteRawChunk(kAudInfoBeats + 3, positions.data(), positions.size() * sizeof(uint64_t));
            writer.EndContainer(kAudInfoBeats);
        });
    }

    StatusDialog window_;
};

TEST_F(MainDialogStatus, RateAndChannelsOfTheActiveFileOrTheDefaults)
{
    // With no file open and no setting written yet, the built-in 44100 and stereo appear. The two
    // settings below then replace them.
    window_.activeRefreshFacet.UpdateFormatStatus();
    EXPECT_EQ(Part(1), "Sample Rate: 44100");
    EXPECT_EQ(Part(2), "Stereo");
    WriteSettingInt("Settings", "DefaultSampleRate", 48000);
    WriteSettingInt("Settings", "DefaultChannels", 1);
    window_.activeRefreshFacet.UpdateFormatStatus();
    EXPECT_EQ(Part(1), "Sample Rate: 48000");
    EXPECT_EQ(Part(2), "Mono");
    EXPECT_EQ(Part(4), "BPM:") << "no file, no tempo";

    struct Case
    {
        int channels;
        const char* text;
    } cases[] = {{1, "Mono"}, {2, "Stereo"}, {3, "Channels: 3"}, {4, "Quad"}, {6, "5.1"}, {8, "7.1"}};
    // The windows pile up and the newest is active each time. The 48000 and mono settings stay in
    // force, so the expected texts can only come from the file.
    for (const Case& c : cases) {
        KRFileWindow* w = Open(MakeWav("ch" + std::to_string(c.channels) + ".wav", c.channels));
        ASSERT_NE(w, nullptr);
        // Makes sure that the file was read with the intended channels before its label is judged.
        ASSERT_EQ(w->Document()->sound.GetChannels(), c.channels);
        window_.activeRefreshFacet.UpdateFormatStatus();
        EXPECT_EQ(Part(1), "Sample Rate: 22050") << c.channels;
        EXPECT_EQ(Part(2), c.text) << c.channels;
    }
}

TEST_F(MainDialogStatus, DisplayModeGoesToStereoDocumentsAndOtherModesAreReset)
{
    WriteSettingInt("Settings", "DisplayMode", 1);
    KRFileWindow* stereo = Open(MakeWav("stereo.wav", 2));
    ASSERT_NE(stereo, nullptr);
    window_.activeRefreshFacet.UpdateFormatStatus();
    // The setting was written before the file was opened and reaches the document through the
    // refresh.
    EXPECT_EQ(stereo->Document()->channelEditMode, 1);

    KRFileWindow* quad = Open(MakeWav("quad.wav", 4));
    ASSERT_NE(quad, nullptr);
    // Set by hand to a mode the file cannot have, so the 0 afterwards proves a reset and not just
    // a starting value. DisplayMode is still 1 at this point.
    quad->Document()->channelEditMode = 1;
    window_.activeRefreshFacet.UpdateFormatStatus();
    EXPECT_EQ(quad->Document()->channelEditMode, 0);

    KRFileWindow* mono = Open(MakeWav("mono.wav", 1));
    ASSERT_NE(mono, nullptr);
    mono->Document()->channelEditMode = 1;
    window_.activeRefreshFacet.UpdateFormatStatus();
    EXPECT_EQ(mono->Document()->channelEditMode, 0);
}

TEST_F(MainDialogStatus, TheKeyShowsWithTwoBlanksOnlyUnderItsVariant)
{
    KRFileWindow* w = Open(MakeWav("key.wav", 1));
    ASSERT_NE(w, nullptr);
    strcpy(w->Document()->keyText, "A minor");
    // A marker text: if the refresh cleared the part instead of leaving it alone, the check below
    // would notice.
    window_.statusBar.SetPartText("untouched", 3);
    // Opening the file refreshed the status and so decided the variant (at
    // random, with no token stored yet): forget that decision.
    ResetStatusVariantCaches();
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "WOJn");
    window_.activeRefreshFacet.UpdateFormatStatus();
    EXPECT_EQ(Part(3), "untouched");

    // Without this the decision made under the first token would stand, and the new one would not
    // be read.
    ResetStatusVariantCaches();
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "WOJb");
    window_.activeRefreshFacet.UpdateFormatStatus();
    EXPECT_EQ(Part(3), "Key:  A minor");
    // Fixed for the process: a later change of the stored variant is not seen.
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "WOJn");
    // Hands over the text directly instead of through the document, and still shows it because the
    // earlier decision holds.
    window_.activeRefreshFacet.UpdateKeyStatus("C major");
    EXPECT_EQ(Part(3), "Key:  C major");
}

TEST_F(MainDialogStatus, TempoFromTheTagInTheUsersLocaleOrFromTheBeats)
{
    const std::string path = MakeWav("tempo.wav", 1, 44100, "6");
    KRFileWindow* w = Open(path);
    ASSERT_NE(w, nullptr);
    // 9 beats over 4000 ms.
    std::vector<uint64_t> beats;
    // The last beat lies at 8 * 22050 = 176400 frames, which is 4000 ms at 44100. The tempo counts
    // beats and not the gaps between them: 9 * 60000 / 4000 = 135, where 8 gaps would give 120.
    for (uint64_t i = 0; i < 9; ++i)
        beats.push_back(i * 22050);
    ASSERT_TRUE(WriteBeats(w->Document()->sound.GetSegments().front().id, beats));

    // A tag counts only if all of it is a number in the current locale. "120.5" is none under
    // de_DE, so the beats supply 135. The shown text follows the locale ("135,00"), while the
    // stored one has a point in both locales ("135.00").
    struct Case
    {
        const char* locale;
        const char* tag; // null: none
        const char* shown;
        const char* stored; // null: nothing written
    } cases[] = {
        {"de_DE.UTF-8", "120", "BPM: 120,00", nullptr},   {"de_DE.UTF-8", "120,5", "BPM: 120,50", nullptr},
        {"de_DE.UTF-8", "-90", "BPM: -90,00", nullptr},   {"de_DE.UTF-8", "120.5", "BPM: 135,00", "135.00"},
        {"de_DE.UTF-8", "fast", "BPM: 135,00", "135.00"}, {"de_DE.UTF-8", "1,2,3", "BPM: 135,00", "135.00"},
        {"C", nullptr, "BPM: 135.00", "135.00"},          {"C", "120,5", "BPM: 135.00", "135.00"},
        {"C", "120.5", "BPM: 120.50", nullptr},           {"C", "", "BPM: 135.00", "135.00"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(setlocale(LC_NUMERIC, c.locale), nullptr) << c.locale << " is not installed";
        // Opening the file or an earlier case may have left a stored tempo, which would spoil the
        // check that nothing was written.
        gStoredTags.clear();
        gFileTags.clear();
        if (c.tag)
            gFileTags[path] = c.tag;
        window_.activeRefreshFacet.UpdateBpmStatus();
        const std::string what = std::string(c.locale) + " " + (c.tag ? c.tag : "no tag");
        EXPECT_EQ(Part(4), c.shown) << what;
        // A tempo taken from the tag is not written back; only one worked out from the beats is.
        if (c.stored) {
            EXPECT_EQ(StoredFor(path), c.stored) << what;
        } else {
            EXPECT_TRUE(gStoredTags.empty()) << what;
        }
    }
}

TEST_F(MainDialogStatus, TheStoredTempoReachesTheFileThroughTheTagWriter)
{
    // Replaces the two maps with the real reader and writer before the file is opened. TearDown
    // resets both.
    MainDialogActiveRefreshFacet::readFileTagsSeam = ReadFileTags;
    SetFileTagWriter(WriteFileTags);
    const std::string path = MakeWav("tempo.wav", 1, 44100, "1");
    ASSERT_NE(Open(path), nullptr);
    window_.activeRefreshFacet.StoreBpmTag(121.5);
    // Reads the file with mutagen, which shares no code with the writer under test. The tempo is
    // looked up there under its ID3 frame name, TBPM. Error output is joined in, so a Python
    // failure shows in the mismatch.
    const std::string command = "/usr/bin/python3 -c 'import sys, mutagen.wave as m; "
                                "print(m.WAVE(sys.argv[1]).tags[\"TBPM\"])' '" +
                                path + "' 2>&1";
    std::string out;
    // If the command cannot be started, the text stays empty and the comparison fails.
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        pclose(p);
    }
    EXPECT_EQ(out, "121.50\n");
    TagSet back;
    // The program's own reader has to map the same frame back to "BPM".
    ReadFileTags(&back, path.c_str());
    EXPECT_STREQ(back.Get("BPM"), "121.50");
}

TEST_F(MainDialogStatus, FewerThanTwoBeatsGiveNoTempoAndNothingStored)
{
    const std::string path = MakeWav("one beat.wav", 1, 44100, "2");
    KRFileWindow* w = Open(path);
    ASSERT_NE(w, nullptr);
    // First with no beats at all, then with a single one; neither gives a span to measure a tempo
    // over.
    window_.activeRefreshFacet.UpdateBpmStatus();
    EXPECT_EQ(Part(4), "BPM:");
    ASSERT_TRUE(WriteBeats(w->Document()->sound.GetSegments().front().id, {22050}));
    window_.activeRefreshFacet.UpdateBpmStatus();
    EXPECT_EQ(Part(4), "BPM:");
    EXPECT_TRUE(gStoredTags.empty());
    // Zero and negative tempos are turned down by the store function itself, whoever calls it.
    window_.activeRefreshFacet.StoreBpmTag(0);
    window_.activeRefreshFacet.StoreBpmTag(-3);
    EXPECT_TRUE(gStoredTags.empty());
}

TEST_F(MainDialogStatus, CommandBarTopicsAndItemsFollowTheActiveFile)
{
    // The number of runs picks the layout, and with it the topic that holds the selection
    // commands: 2 after six runs, 4 after five.
    struct Case
    {
        int runs;
        int selectionTopic;
    } cases[] = {{6, 2}, {5, 4}};
    for (const Case& c : cases) {
        ResetStatusVariantCaches();
        WriteSettingInt("Settings", "RunsSinceLastInstall", c.runs);
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "");
        // Emptied so that entries from the previous round cannot pass for results of this one.
        window_.activeRefreshFacet.commandBarTopicsHidden.clear();
        window_.activeRefreshFacet.commandBarItemsHidden.clear();
        window_.canPaste = false;
        window_.activeRefreshFacet.UpdateCommandBarStates();
        // No file, nothing to paste: the selection topic goes, its items stay as they were.
        EXPECT_TRUE(window_.activeRefreshFacet.commandBarTopicsHidden[c.selectionTopic]) << c.runs;
        // Uses count because the index operator would insert the entry and so hide that the update
        // never made one.
        EXPECT_EQ(window_.activeRefreshFacet.commandBarItemsHidden.count(2004), 0u);
        EXPECT_TRUE(window_.activeRefreshFacet.commandBarTopicsHidden[0]) << "no recent file";
        EXPECT_FALSE(window_.activeRefreshFacet.captionButtonsEnabled[1004]);
    }

    const std::string path = MakeWav("bar.wav", 1);
    // The list is written before the refresh, since the first topic shows only if there is a
    // recent file to offer.
    WriteRecentFileList({path});
    KRFileWindow* w = Open(path);
    ASSERT_NE(w, nullptr);
    window_.canPaste = true;
    w->Document()->cursor = 0;
    window_.activeRefreshFacet.UpdateCommandBarStates();
    // The layout of the last round, five runs, still holds because the caches were not reset
    // since; hence topic 4.
    EXPECT_FALSE(window_.activeRefreshFacet.commandBarTopicsHidden[4]);
    EXPECT_FALSE(window_.activeRefreshFacet.commandBarTopicsHidden[0]) << "File0 names an existing file";
    EXPECT_TRUE(window_.activeRefreshFacet.commandBarItemsHidden[2021]) << "cursor at 0";
    EXPECT_TRUE(window_.activeRefreshFacet.commandBarItemsHidden[2004]) << "no selection";
    EXPECT_FALSE(window_.activeRefreshFacet.commandBarItemsHidden[2005]);
    EXPECT_TRUE(window_.activeRefreshFacet.commandBarItemsHidden[9401]);
    EXPECT_TRUE(window_.activeRefreshFacet.captionButtonsEnabled[1004]);
    EXPECT_TRUE(window_.activeRefreshFacet.captionButtonsEnabled[2005]);
    EXPECT_FALSE(window_.activeRefreshFacet.captionButtonsEnabled[9401]);

    SelectionRange range;
    // The range encloses the cursor position 500 set below, so both the selection items and the
    // item that depends on the cursor change in one update.
    range.start = 100;
    range.end = 2000;
    w->SetSelection(range, kSourceOther);
    w->Document()->cursor = 500;
    // Taken just before the update, so that the checks count only the layouts it causes.
    const int layouts = window_.activeRefreshFacet.commandBarLayouts;
    window_.activeRefreshFacet.UpdateCommandBarStates();
    EXPECT_FALSE(window_.activeRefreshFacet.commandBarItemsHidden[2004]);
    EXPECT_FALSE(window_.activeRefreshFacet.commandBarItemsHidden[kCmdCut]);
    EXPECT_FALSE(window_.activeRefreshFacet.commandBarItemsHidden[2021]) << "cursor inside, no split hint variant";
    EXPECT_EQ(window_.activeRefreshFacet.commandBarLayouts, layouts + 2) << "a layout asked for while suspended runs twice";
    window_.activeRefreshFacet.UpdateCommandBarStates();
    EXPECT_EQ(window_.activeRefreshFacet.commandBarLayouts, layouts + 2) << "nothing changed, no layout";

    WriteSettingString(kSettingsCurrentUser, "Settings", "ShowCommandBar", "0");
    // Emptied first, so that a map still empty afterwards proves the update did not touch it.
    // Indexing it before that check would add an entry.
    window_.activeRefreshFacet.commandBarTopicsHidden.clear();
    window_.activeRefreshFacet.UpdateCommandBarStates();
    EXPECT_TRUE(window_.activeRefreshFacet.commandBarTopicsHidden.empty()) << "a hidden command bar is left alone";
    EXPECT_TRUE(window_.activeRefreshFacet.captionButtonsEnabled[2004]) << "the caption buttons still follow";
}

TEST_F(MainDialogStatus, TheRecentFileWriterFillsTenPlacesAndEmptiesTheRest)
{
    // The longer list goes first, so places 2 and 3 hold old paths that the shorter one has to
    // clear.
    WriteRecentFileList({"/a.wav", "/b.wav", "/c.wav", "/d.wav"});
    WriteRecentFileList({"/x.wav", "/y.wav"});
    for (int i = 0; i < 10; ++i) {
        char name[16];
        snprintf(name, sizeof name, "File%d", i);
        char key[kSettingKeySize];
        MakeSettingKey(key, "RecentFileList", name);
        EXPECT_TRUE(SettingExists(kSettingsCurrentUser, key)) << name;
        char value[kSettingTextSize];
        // The default "?" would come back for a missing value, which sets a place that was emptied
        // apart from one that was never written.
        ReadSettingString(kSettingsCurrentUser, "RecentFileList", name, "?", value);
        EXPECT_STREQ(value, i == 0 ? "/x.wav" : i == 1 ? "/y.wav" : "") << name;
    }
    // Removing a place goes through the same writer.
    RemoveRecentFilePlace(0);
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "RecentFileList", "File0", "?", value);
    EXPECT_STREQ(value, "/y.wav");
    ReadSettingString(kSettingsCurrentUser, "RecentFileList", "File1", "?", value);
    EXPECT_STREQ(value, "");
}

} // namespace
