// The save-format pages as the program installs them at start-up: every
// format with a page gets it (".mp3" has its own frame), help goes out
// through the program's link opener, and a Save As through the WAV window's
// telephone preset writes what soxi reads as 8000 Hz, mono, 8 bits.

#include "app/shell/web_links.h"
#include "app/startup/save_writers.h"

#include "audio/io/save/save_registry.h"
#include "audio/storage/cache_ids.h"
#include "core/files/process.h"
#include "core/settings/maker_hosts.h"
#include "core/threads/task_context.h"
#include "editor/files/file_loader.h"
#include "editor/files/save_commands.h"
#include "editor/files/lossy_save_pages.h"
#include "editor/files/save_pages/aac_save_settings_page.h"
#include "editor/files/save_pages/aiff_save_settings_page.h"
#include "editor/files/save_pages/alac_save_settings_page.h"
#include "editor/files/save_pages/amr_save_settings_page.h"
#include "editor/files/save_pages/au_save_settings_page.h"
#include "editor/files/save_pages/dct_save_settings_page.h"
#include "editor/files/save_pages/flac_save_settings_page.h"
#include "editor/files/save_pages/m4a_save_settings_page.h"
#include "editor/files/save_pages/opus_save_settings_page.h"
#include "editor/files/save_pages/quick_time_save_settings_page.h"
#include "editor/files/save_pages/speex_save_settings_page.h"
#include "editor/files/save_pages/wave_save_settings_page.h"
#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "tests/app/startup/save_format_table_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/editor/files/save_format_test_helper.h"
#include "toolkit/window/base/command_routing.h"

#include "tests/editor/files/file_command_host_helper.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// Addresses RecordLink has received, in order. It lives at file level because RecordLink is a free
// function with no fixture to write to; SetUp clears it so that a test sees only its own links.
std::vector<std::string> gLinks;

bool RecordLink(const char* url)
{
    gLinks.push_back(url);
    return true;
}

// The page maker, writer factories, link opener and cache folder are global to the process, so
// SetUp sets them for each test and TearDown puts them back or clears them.
class InstalledSaveFormatPages : public testing::Test
{
protected:
    void SetUp() override
    {
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Has to be read before the install call replaces the factories, since TearDown hands this
        // value back.
        saved_ = GetSaveWriterFactories();
        InstallSaveWriterFactories();
        InstallSaveFormatPages();
        SetURLOpener(RecordLink);
        gLinks.clear();
        const std::string root = folder_.File("user");
        // When this fails, SetUp returns here and the test body is skipped, but TearDown still
        // runs; saved_ is already filled by then.
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        // The dialogs and saves run inside the test process, so its own HOME and XDG variables are
        // pointed at the new folder.
        savetable::UseNewUserFolders(root);
        SetCacheFolder((root + "/soundcache").c_str());
    }
    void TearDown() override
    {
        SetURLOpener(nullptr);
        SetSaveFormatPanelMaker(nullptr);
        SetSaveWriterFactories(saved_);
        SetCacheFolder("");
        // Runs whatever a test left posted while folder_ and saved_ still exist, as members are
        // destroyed only after TearDown. The loop ends only at a count of zero, so a post that
        // always posts itself again would hang it.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
    }

    MediaTestFolder folder_;
    LSaveWriterFactories saved_;
};

} // namespace

// Gives every page class a check of one signature, so the table can hold it as a plain function
// pointer. A null panel yields false, and a class derived from Page also matches.
template <class Page> bool IsA(LSaveFormatPanel* page)
{
    return dynamic_cast<Page*>(page) != nullptr;
}

TEST_F(InstalledSaveFormatPages, EveryFormatWithAPageGetsIt)
{
    struct Case
    {
        const char* extension;
        bool (*isItsPage)(LSaveFormatPanel*);
    } cases[] = {
        {".wav", IsA<WaveSaveSettingsPage>},  {".mov", IsA<QuickTimeSaveSettingsPage>},
        {".aac", IsA<AacSaveSettingsPage>},   {".adts", IsA<AacSaveSettingsPage>},
        {".m4a", IsA<M4aSaveSettingsPage>},   {".m4r", IsA<M4aSaveSettingsPage>},
        {".M4B", IsA<M4aSaveSettingsPage>},   {".caf", IsA<AlacSaveSettingsPage>},
        {".aiff", IsA<AiffSaveSettingsPage>}, {".aif", IsA<AiffSaveSettingsPage>},
        {".aifc", IsA<AiffSaveSettingsPage>}, {".au", IsA<AuSaveSettingsPage>},
        {".flac", IsA<FlacSaveSettingsPage>}, {".opus", IsA<OpusSaveSettingsPage>},
        {".spx", IsA<SpeexSaveSettingsPage>}, {".dct", IsA<DctSaveSettingsPage>},
        {".amr", IsA<AmrSaveSettingsPage>},   {".mpc", IsA<MPCEncoderPage>},
        {".wma", IsA<WMAEncoderPage>},        {".ogg", IsA<OggEncoderPage>},
    };
    for (const Case& c : cases) {
        // Reset for each extension: if the dialog never appears, both stay false and the
        // expectations fail instead of keeping the previous result.
        bool matches = false, hadPage = false;
        rawdialogs::Respond<SaveFormatOptionsDialog>([&](SaveFormatOptionsDialog& d) {
            // Kept apart from matches so that a failure tells a missing page from a page of the
            // wrong class.
            hadPage = d.panel != nullptr;
            matches = c.isItsPage(d.panel.get());
            rawdialogs::Press(d, kCmdCancel);
        });
        EXPECT_FALSE(ShowSaveFormatOptionsDialog(c.extension, "", nullptr, 44100, 2, true, {}));
        EXPECT_TRUE(hadPage) << c.extension;
        EXPECT_TRUE(matches) << c.extension;
    }
}

TEST_F(InstalledSaveFormatPages, HelpOpensTheArticleThroughTheProgramsOpener)
{
    rawdialogs::Respond<SaveFormatOptionsDialog>([&](SaveFormatOptionsDialog& d) {
        rawdialogs::Press(d, kCmdHelp);
        // Help leaves the dialog open, so Cancel is still needed to end it.
        rawdialogs::Press(d, kCmdCancel);
    });
    ShowSaveFormatOptionsDialog(".wav", "", nullptr, 44100, 2, true, {});
    char host[260];
    GetMakerHost(MakerHost::kHelpSite, host);
    // Comparing the whole list also fails when the link is opened twice or not at all.
    EXPECT_EQ(gLinks, (std::vector<std::string>{"https://" + std::string(host) + "/kb/10097.html"}));
}

TEST_F(InstalledSaveFormatPages, SaveAsThroughTheTelephonePresetWritesWhatSoxiReads)
{
    // The source is 44100 Hz, stereo and 16 bits, so it differs from the preset's 8000 Hz, mono
    // and 8 bits in all three values; a save that ignored the preset would fail every check.
    const savetable::Source* source = savetable::FindSource("stereo44.wav");
    ASSERT_NE(source, nullptr);
    const std::string sourcePath = folder_.File("stereo44.wav");
    ASSERT_TRUE(savetable::MakeSource(*source, sourcePath));

    // The request and the window only point at this sound, so it is declared before both and
    // outlives them.
    LCutListAudio sound;
    LNullTaskContext task;
    FileLoadRequest request;
    request.path = sourcePath;
    request.sound = &sound;
    ASSERT_EQ(LoadAudioFileIntoCutList(&task, &request), kLoadDone);
    KRFileWindow window(nullptr, sourcePath.c_str(), &sound);
    window.Document()->path = sourcePath;
    window.Document()->modified = 1;

    bool pageShown = false;
    rawdialogs::Respond<SaveFormatOptionsDialog>([&](SaveFormatOptionsDialog& d) {
        auto* page = dynamic_cast<WaveSaveSettingsPage*>(d.panel.get());
        pageShown = page != nullptr;
        if (page)
            savepages::PickText(*page, kWavePresetListId, "Low Quality (Telephone Quality)");
        // Pressed even when the page is of another class, so the save does not stay waiting on the
        // dialog; pageShown then reports the mismatch.
        rawdialogs::Press(d, kCmdOK);
    });
    NoWindowSaveHost host;
    KRSaveState state;
    const std::string target = folder_.File("telephone.wav");
    ASSERT_TRUE(SaveFileToPath(&host, &state, true, &window, target.c_str()));
    EXPECT_TRUE(pageShown);
    std::string rate, channels, bits;
    ASSERT_TRUE(RunMediaTool({"soxi", "-r", target}, &rate));
    ASSERT_TRUE(RunMediaTool({"soxi", "-c", target}, &channels));
    ASSERT_TRUE(RunMediaTool({"soxi", "-b", target}, &bits));
    // The tool's output is compared as captured, with the line end soxi prints after each value.
    EXPECT_EQ(rate, "8000\n");
    EXPECT_EQ(channels, "1\n");
    EXPECT_EQ(bits, "8\n");
}
