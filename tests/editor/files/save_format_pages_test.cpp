// The save-format pages in their windows under the headless backend: the
// frame's rows and commands, the shared lists, and the WAV, FLAC and Opus
// pages worked through their controls, checked in the settings store and the
// stored WAV record.

#include "editor/files/save_format_pages.h"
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
#include "editor/files/save_pages/save_page_help.h"
#include "editor/files/save_pages/save_page_lists.h"

#include "core/settings/maker_hosts.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/editor/files/save_format_test_helper.h"
#include "toolkit/controls/number_input.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using rawdialogs::Press;
using rawdialogs::Respond;
using rawdialogs::TipAt;
using savepages::ComboText;
using savepages::FolderBytes;
using savepages::IsShownControl;
using savepages::Pick;
using savepages::PickText;
using savepages::Put;
using savepages::SelectedText;
using savepages::Slurp;
using savepages::Stored;

// Shared by both recording hooks below, in the order of the calls. The "url:" and "topic:"
// prefixes tell which hook was used, so a help page opened the wrong way fails the comparison.
// Being global, it outlives a test, and SetUp empties it.
std::vector<std::string> gOpened;

// Stands in for opening a browser; the true return reports the link as opened.
bool RecordLink(const char* url)
{
    gOpened.push_back(std::string("url:") + url);
    return true;
}

void RecordTopic(const char* topic)
{
    gOpened.push_back(std::string("topic:") + topic);
}

// Builds the expected entry from the same host setting as the program, so the tests hold no host
// name of their own. Article 10097 gives a path ending in "/kb/10097.html", with the "url:" prefix
// that RecordLink adds.
std::string HelpUrl(int article)
{
    char host[260];
    GetMakerHost(MakerHost::kHelpSite, host);
    return "url:https://" + std::string(host) + "/kb/" + std::to_string(article) + ".html";
}

// Copies every entry's text in list order. The one buffer is reused for each entry, so the text is
// turned into a string before the next one is read.
std::vector<std::string> Items(LWindow& page, int32_t id)
{
    std::vector<std::string> items;
    char text[260];
    for (int i = 0; i < LPullDownList::GetItemCount(page.view.get(), id); ++i)
        items.push_back(LPullDownList::GetItemText(page.view.get(), id, i, text));
    return items;
}

// Tests open a window with Run or with Respond and a Show call. Their script works the controls
// while the window is open and copies what it sees into locals, and the checks follow once the
// window is gone. Most checks after OK read the settings store or the WAV record, both kept under
// `folder_`.
class SaveFormatPagesTest : public savepages::SaveFormatDialogFixture
{
protected:
    // Installs the real page factory but replaces what Help would open by the recorders, so
    // pressing Help leaves a trace in gOpened and starts nothing.
    void SetUp() override
    {
        SaveFormatDialogFixture::SetUp();
        SetSaveFormatPanelMaker(MakeSaveFormatPanel);
        SetSaveFormatLinkOpener(RecordLink);
        SetHelpTopicOpener(RecordTopic);
        gOpened.clear();
    }
    // The hooks are global, so they are taken out before the base fixture is torn down; a later
    // test does not get this fixture's recorders.
    void TearDown() override
    {
        SetSaveFormatPanelMaker(nullptr);
        SetSaveFormatLinkOpener(nullptr);
        SetHelpTopicOpener(nullptr);
        SaveFormatDialogFixture::TearDown();
    }

    // Runs the format's window; the script works its page and ends it.
    template <class Page>
    bool Run(const char* extension, std::function<void(SaveFormatOptionsDialog&, Page&)> script,
             const char* okLabel = nullptr, uint32_t rate = 44100, uint8_t channels = 2,
             LSampleFormat source = LSampleFormat())
    {
        // Stays false if no window comes up or if its panel is not a `Page`. The check at the end
        // then names the extension, so a test cannot pass merely because its script did not run.
        bool ran = false;
        Respond<SaveFormatOptionsDialog>([&](SaveFormatOptionsDialog& d) {
            auto* page = dynamic_cast<Page*>(d.panel.get());
            ran = page != nullptr;
            if (page)
                script(d, *page);
            // A script that had its OK accepted has already ended the window, and nothing is left
            // to do. After a script that pressed no button, or whose OK was refused, the window is
            // still alive and Cancel ends it. That is why Run returns false for a refused OK, and
            // why scripts that just look at controls need no closing step.
            if (d.IsAlive())
                Press(d, kCmdCancel);
        });
        SaveFormatOptionsRequest request;
        request.okLabel = okLabel;
        request.sourceFormat = source;
        // Returns once the window is closed, so scripts may capture the test's locals by reference
        // and the checks can follow directly.
        bool result = ShowSaveFormatOptionsDialog(extension, "", nullptr, rate, channels, true, request);
        EXPECT_TRUE(ran) << extension << ": the page was not there";
        return result;
    }

    // Reads the record back from the file, not from the page, so a check on it shows what was
    // written.
    WaveSaveFormat StoredWave() const
    {
        WaveSaveFormat format = DefaultWaveSaveFormat(1, 1);
        // Cleared so that a tag of 1, 6, 7 or 49 found afterwards is not just left over from the
        // default made above.
        format.formatTag = 0;
        ReadWaveSaveFormat(&format, WavePath().c_str());
        return format;
    }
};

// ---- the frame

TEST_F(SaveFormatPagesTest, DialogTableRowsCarryTitleSizeRestoreIdAndHelp)
{
    // The expected row of a window. The width has to match exactly and the height is a minimum.
    // `help` is an article number as text, except for Opus, which names a topic.
    struct Row
    {
        const char* extension;
        const char* title;
        int width, height, restoreId;
        const char* help; // "" while the format has no page yet
    } rows[] = {
        {".wav", "Wave Encoder Options", 560, 267, 104, "10097"},
        {".mov", "Mov Encoder Options", 560, 363, 103, "10089"},
        {".aac", "AAC / M4A Encoder Settings", 560, 363, 104, "10089"},
        {".m4a", "M4A Encoder Options", 560, 579, 105, "10089"},
        {".caf", "ALAC Encoder Options", 560, 171, 103, "10257"},
        {".aiff", "AIFF Encoder Options", 560, 243, 104, "10090"},
        {".au", "AU Encoder Options", 560, 171, 103, "10092"},
        {".flac", "Flac Encoder Options", 560, 243, 102, "10093"},
        {".opus", "Opus Encoder Options", 560, 435, 103, "opusencode"},
        {".spx", "Speex Encoder Options", 560, 459, 103, "10139"},
        {".dct", "DCT Encoder Options", 560, 131, 103, "10293"},
        {".amr", "AMR Encoder Options", 576, 99, 102, "10091"},
        {".mpc", "MPC Encoder Options", 560, 99, 102, "10138"},
        {".wma", "WMA Encoder Options", 560, 163, 103, "10098"},
        {".ogg", "Ogg Encoder Options", 560, 419, 104, "10096"},
        {".vox", "VOX Encoder Options", 560, 171, 103, ""},
    };
    for (const Row& r : rows) {
        const SaveFormatDialogInfo* info = FindSaveFormatDialog(r.extension);
        ASSERT_NE(info, nullptr) << r.extension;
        EXPECT_EQ(info->restoreId, r.restoreId) << r.extension;
        // Emptied for each row, so the count of one below speaks for this row's Help button alone.
        gOpened.clear();
        std::string title;
        int width = 0, height = 0;
        // Answers to the base window type, which is enough for the title, the size and the two
        // buttons; no page is needed, so the VOX row works here as well. The size is read before
        // Cancel closes the window.
        Respond<LLayoutWindow>([&](LLayoutWindow& d) {
            title = d.nsWindow->Title();
            d.GetSize(&width, &height);
            Press(d, kCmdHelp);
            Press(d, kCmdCancel);
        });
        EXPECT_FALSE(ShowSaveFormatOptionsDialog(r.extension, "", nullptr, 44100, 2, true, {}));
        EXPECT_EQ(title, r.title) << r.extension;
        EXPECT_EQ(width, r.width) << r.extension;
        // A minimum, since the rows can need more room than the table asks for.
        EXPECT_GE(height, r.height) << r.extension;
        // The VOX row stops here: its title, size and restore number have been checked, and there
        // is no help entry to compare.
        if (!*r.help)
            continue;
        ASSERT_EQ(gOpened.size(), 1u) << r.extension;
        // A topic goes through RecordTopic and an article through RecordLink, so the two kinds
        // expect different prefixes. For articles the text is turned back into a number: "10093"
        // becomes the link to article 10093.
        if (!strcmp(r.help, "opusencode"))
            EXPECT_EQ(gOpened[0], "topic:opusencode");
        else
            EXPECT_EQ(gOpened[0], HelpUrl(atoi(r.help))) << r.extension;
    }
}

// The places are measured inside the running window and compared after it has closed. Expected
// sizes are worked out from the window's own character size, so the test does not depend on one
// font.
TEST_F(SaveFormatPagesTest, FrameStacksPageRestoreDefaultsGapAndButtons)
{
    int pageBottom = 0, restoreTop = 0, restoreBottom = 0, restoreWidth = 0, restoreHeight = 0, okTop = 0;
    int minRestoreWidth = 0, lineHeight = 0, gap = 0;
    char caption[260] = "";
    // Run gets "Save" as the OK label, which the last check of this block finds on the button.
    Run<WaveSaveSettingsPage>(".wav", [&](SaveFormatOptionsDialog& d, WaveSaveSettingsPage& page) {
        int x, y, w, h;
        page.GetPosition(&x, &y);
        page.GetContentSize(&w, &h);
        pageBottom = y + h;
        // 104 is the WAV window's Restore Defaults button, the same number as in the table of the
        // test above.
        GetControlRect(&d, 104, &x, &restoreTop, &restoreWidth, &restoreHeight);
        restoreBottom = restoreTop + restoreHeight;
        GetControlRect(&d, kCmdOK, &x, &okTop, &w, &h);
        // Adding 0.5 before the cut to int rounds to the nearest pixel. With characters 7 wide and
        // 16 high, the button has to be at least 35 wide, its height is 19.68 rounded to 20, and
        // the gap is 9.44 rounded to 9.
        minRestoreWidth = int(5 * d.charWidthPixels + 0.5);
        lineHeight = int(1.23 * d.charHeightPixels + 0.5);
        gap = int(0.59 * d.charHeightPixels + 0.5);
        LControl::GetText(&d, kCmdOK, caption);
    }, "Save");
    EXPECT_GE(restoreTop, pageBottom) << "Restore Defaults sits under the page";
    EXPECT_GE(restoreWidth, minRestoreWidth);
    EXPECT_EQ(restoreHeight, lineHeight);
    // The gap is a minimum: the button row may lie lower, but not closer to Restore Defaults.
    EXPECT_GE(okTop, restoreBottom + gap) << "the gap before the button row";
    EXPECT_STREQ(caption, "Save");

    // Opus keeps its builder's places: no rows; QuickTime's OK reads "OK".
    bool opusRows = true;
    // `opusRows` starts true and is expected false, so it has to be set by the script for the
    // check to pass.
    Run<OpusSaveSettingsPage>(".opus", [&](SaveFormatOptionsDialog& d, OpusSaveSettingsPage&) {
        opusRows = d.rootTable.FirstRow() != nullptr;
        EXPECT_FALSE(d.AddsLayoutRows());
    });
    EXPECT_FALSE(opusRows);
    std::string movCaption;
    // Opened without Run, as just the button's caption and the row setting matter here and the
    // page is not used.
    Respond<SaveFormatOptionsDialog>([&](SaveFormatOptionsDialog& d) {
        char text[260];
        movCaption = LControl::GetText(&d, kCmdOK, text);
        EXPECT_FALSE(d.AddsLayoutRows());
        Press(d, kCmdCancel);
    });
    SaveFormatOptionsRequest request;
    // A label is passed here too, and the check below expects it to have no effect in this window.
    request.okLabel = "Save";
    ShowSaveFormatOptionsDialog(".mov", "", nullptr, 44100, 2, true, request);
    EXPECT_EQ(movCaption, "OK");
}

// ---- shared lists

TEST(SaveFormatSharedLists, ChannelEntriesCountsAndSizes)
{
    // Pairs of list item and channel count. Item 0, the "Match Source" entry, counts as 2, and so
    // do the numbers outside the list, -1 and 5.
    const int32_t countForItem[][2] = {{0, 2}, {1, 1}, {2, 2}, {3, 6}, {4, 8}, {5, 2}, {-1, 2}};
    for (const auto& c : countForItem)
        EXPECT_EQ(ChannelCountForItem(c[0]), c[1]) << c[0];
    // Pairs of channel count and list item, the way back. Counts 1, 2, 6 and 8 have an entry; the
    // others tried, from 0 to 255, fall back to item 2, "Stereo".
    const int32_t itemForCount[][2] = {{0, 2}, {1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 2},
                                       {6, 3}, {7, 2}, {8, 4}, {9, 2}, {255, 2}};
    for (const auto& c : itemForCount) {
        // Each count is tried with the second argument false and true. With true the count does
        // not matter and item 0 results, even for 6 or 255.
        EXPECT_EQ(ChannelItemForCount(c[0], false), c[1]) << c[0];
        EXPECT_EQ(ChannelItemForCount(c[0], true), 0) << c[0];
    }
    // A stored 3 shows "Stereo", whose count is what OK then stores.
    EXPECT_EQ(ChannelCountForItem(ChannelItemForCount(3, false)), 2);
    // Covers the texts the lists really use, among them " 8 bits Integer" with its leading blank,
    // and the two edges: a bare number is read as it stands and an empty text gives 0.
    struct Size
    {
        const char* text;
        int32_t bits;
    } sizes[] = {{"16 bits Integer", 16},        {" 8 bits Integer", 8}, {"64 bits Floating Point", 64},
                 {"32 bits Floating Point", 32}, {"", 0},                {"24", 24}};
    for (const Size& s : sizes)
        EXPECT_EQ(ParseSampleSize(s.text), s.bits) << s.text;
}

// ---- FLAC

TEST_F(SaveFormatPagesTest, FlacTypedRatesAreStoredOrRefused)
{
    // What is typed, whether OK takes it, and what is stored afterwards. "0 Hz", an empty text and
    // "Match Source" all mean the source's rate: the match flag becomes "1" and the stored rate
    // stays as it was. 196000 lies above the range and 5999 just below it; both are refused.
    struct Case
    {
        const char* typed;
        bool accepted;
        const char* rate;  // stored "SampleRate" after OK
        const char* match; // stored "MatchSourceSampleRate"
    } cases[] = {
        {"44100", true, "44100", "0"},
        {"22050 Hz", true, "22050", "0"},
        {"0 Hz", true, "48000", "1"},
        {"", true, "48000", "1"},
        {"Match Source", true, "48000", "1"},
        {"192000 Hz", true, "192000", "0"},
        {"196000", false, "48000", "<none>"},
        {"5999", false, "48000", "<none>"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(system(("rm -rf '" + folder_ + "'/*").c_str()), 0);
        // 48000 is typed in none of the cases, so finding it afterwards shows that the stored rate
        // was left alone.
        Put("FlacEncoder", "SampleRate", "48000");
        bool openAfterOk = false;
        std::string tip;
        bool result = Run<FlacSaveSettingsPage>(".flac", [&](SaveFormatOptionsDialog& d, FlacSaveSettingsPage& p) {
            LComboBox::SetText(&p, kFlacRateComboId, c.typed);
            Press(d, kCmdOK);
            // Read right after OK and before Run's own Cancel: a refused OK is recognised by the
            // window still being alive.
            openAfterOk = d.IsAlive();
            tip = TipAt(p, kFlacRateComboId);
        });
        EXPECT_EQ(result, c.accepted) << c.typed;
        EXPECT_EQ(openAfterOk, !c.accepted) << c.typed;
        EXPECT_EQ(tip, c.accepted ? "" : "Please select a sample rate between 6000 and 192000.") << c.typed;
        // On a refusal nothing at all is written: the rate is still the 48000 put in above and the
        // match flag was not created.
        EXPECT_EQ(Stored("FlacEncoder", "SampleRate"), c.rate) << c.typed;
        EXPECT_EQ(Stored("FlacEncoder", "MatchSourceSampleRate"), c.match) << c.typed;
    }
}

// Starts from a record with values that the lists do and do not offer, looks at what the page
// makes of each, and then presses OK to see what is written back.
TEST_F(SaveFormatPagesTest, FlacShowsTheRecordAndStoresEveryKey)
{
    Put("FlacEncoder", "Compression", "4");
    Put("FlacEncoder", "BitDepth", "20");
    Put("FlacEncoder", "Channels", "3");
    Put("FlacEncoder", "SampleRate", "11025");
    Put("FlacEncoder", "Dither", "0");
    std::vector<std::string> rates;
    std::string level, rate, depth;
    int channelItem = 0, dither = -1;
    Run<FlacSaveSettingsPage>(".flac", [&](SaveFormatOptionsDialog& d, FlacSaveSettingsPage& p) {
        // The entries are read through the combo box's manager, not with Items, which reads
        // pull-down lists. A missing combo box ends the loop at once and leaves `rates` empty,
        // which fails the comparison below.
        auto* combo = dynamic_cast<LCocoaComboBoxImpl*>(LControl::Find(p.view.get(), kFlacRateComboId));
        char text[260];
        for (int i = 0; combo && i < combo->manager()->getItemCount(); ++i)
            rates.push_back(combo->manager()->getItemText(text, i, true));
        level = SelectedText(p, kFlacCompressionListId);
        rate = ComboText(p, kFlacRateComboId);
        // Read before "7.1" is picked, because the index of -1 for the stored 3 channels is gone
        // after that.
        channelItem = LPullDownList::GetSelectedIndex(p.view.get(), kFlacChannelListId);
        depth = SelectedText(p, kFlacDepthListId);
        dither = LButton::GetState(p.view.get(), kFlacDitherId);
        // Gives the list, which had nothing selected, an entry to store; "7.1" is then stored as 8
        // channels.
        PickText(p, kFlacChannelListId, "7.1");
        Press(d, kCmdOK);
    });
    // The combo box has to hold the 13 entries of the shared table in the same order. The next two
    // checks keep 11025 and 64000 out of it.
    EXPECT_EQ(rates, (std::vector<std::string>(kFlacRateItems, kFlacRateItems + 13)));
    EXPECT_EQ(std::find(rates.begin(), rates.end(), "11025 Hz"), rates.end());
    EXPECT_EQ(std::find(rates.begin(), rates.end(), "64000 Hz"), rates.end());
    EXPECT_EQ(level, "4 (Smallest)");
    EXPECT_EQ(rate, "11025 Hz") << "a rate without an entry is shown as typed";
    EXPECT_EQ(channelItem, -1) << "3 channels select nothing";
    EXPECT_EQ(depth, "16 bits Integer") << "20 bits have no entry";
    EXPECT_EQ(dither, 0);
    // What was shown is what gets stored: the bit depth comes back as 16 although 20 was in the
    // record, while the typed 11025 Hz is kept as the plain number 11025.
    const std::pair<const char*, const char*> stored[] = {
        {"Compression", "4"}, {"Channels", "8"}, {"SampleRate", "11025"}, {"BitDepth", "16"},
        {"MatchSourceChannels", "0"}, {"MatchSourceSampleRate", "0"}, {"Dither", "0"}};
    for (const auto& s : stored)
        EXPECT_EQ(Stored("FlacEncoder", s.first), s.second) << s.first;
    // The record written by the page also has to be acceptable to the check made for a save, here
    // for a stereo sound at 44100.
    EXPECT_TRUE(SaveFormatSettingsPass(".flac", 44100, 2, nullptr));
}

// Run closes the window with Cancel, so the unchanged folder shows that neither Restore Defaults
// nor Cancel writes to it.
TEST_F(SaveFormatPagesTest, FlacRestoreDefaultsTouchesOnlyTheControls)
{
    Put("FlacEncoder", "Compression", "0");
    Put("FlacEncoder", "BitDepth", "24");
    // Taken after the two Put calls, so it contains them, and before the window opens.
    const auto before = FolderBytes(folder_);
    std::string level, rate, channels, depth;
    Run<FlacSaveSettingsPage>(".flac", [&](SaveFormatOptionsDialog& d, FlacSaveSettingsPage& p) {
        // 102 is the FLAC window's restore number. The button belongs to the frame, so it is
        // pressed on `d`, while the effects are read from the page `p`.
        Press(d, 102);
        level = SelectedText(p, kFlacCompressionListId);
        rate = ComboText(p, kFlacRateComboId);
        channels = SelectedText(p, kFlacChannelListId);
        depth = SelectedText(p, kFlacDepthListId);
    });
    EXPECT_EQ(level, "2 (Balanced)");
    EXPECT_EQ(rate, "Match Source");
    EXPECT_EQ(channels, "Match Source");
    EXPECT_EQ(depth, "16 bits Integer");
    EXPECT_EQ(FolderBytes(folder_), before);
}

// ---- Opus

TEST_F(SaveFormatPagesTest, OpusBitrateIsCheckedOnlyWhenItCounts)
{
    // The range of 6 to 256 is tried at both ends and just outside them: 6 and 256 pass, 5 and 257
    // are refused. With the default button chosen, 300 passes, because the input is not consulted
    // and the loaded 96 is stored.
    struct Case
    {
        int32_t radio;
        double typed;
        bool accepted;
        const char* type;    // stored "OpusBitrateType"
        const char* bitrate; // stored "Biterate"
    } cases[] = {
        {kOpusDefaultRadioId, 300, true, "0", "96"}, // the loaded bitrate, whatever the input shows
        {kOpusVariableRadioId, 6, true, "1", "6"},
        {kOpusConstrainedRadioId, 256, true, "2", "256"},
        {kOpusConstantRadioId, 128, true, "3", "128"},
        {kOpusVariableRadioId, 5, false, "<none>", "96"},
        {kOpusConstantRadioId, 257, false, "<none>", "96"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(system(("rm -rf '" + folder_ + "'/*").c_str()), 0);
        // Gives the page a bitrate that none of the cases types, so a "96" afterwards is the
        // loaded one.
        Put("OPUSEncoder", "Biterate", "96");
        std::string tip;
        bool inputEnabled = false;
        bool result = Run<OpusSaveSettingsPage>(".opus", [&](SaveFormatOptionsDialog& d, OpusSaveSettingsPage& p) {
            // The button comes first, as it decides whether the input is enabled and whether OK
            // looks at it.
            Press(p, c.radio);
            // If the input is missing, the ASSERT leaves the script early; Run then cancels the
            // window, which is still alive.
            auto* input = dynamic_cast<LCocoaInputUpDownImpl*>(LControl::Find(p.view.get(), kOpusBitrateInputId));
            ASSERT_NE(input, nullptr);
            // Sets the text field directly, so values outside the range such as 300 and 5 can
            // reach the check that OK makes.
            input->setTextFieldValue(c.typed);
            inputEnabled = input->isEnabled();
            // 10008 is the input's stepping part, following the input.
            platform::View* stepping = LControl::Find(p.view.get(), kOpusBitrateStepperId);
            ASSERT_NE(stepping, nullptr);
            // The stepping part found by its number has to sit inside the input and be enabled or
            // disabled together with it; the same is asked of the input's own `stepper`.
            EXPECT_EQ(stepping->Superview(), input);
            EXPECT_EQ(stepping->IsEnabled(), inputEnabled);
            EXPECT_EQ(input->stepper->IsEnabled(), inputEnabled);
            Press(d, kCmdOK);
            tip = TipAt(p, kOpusBitrateInputId);
        });
        EXPECT_EQ(result, c.accepted) << c.radio << " " << c.typed;
        EXPECT_EQ(inputEnabled, c.radio != kOpusDefaultRadioId);
        EXPECT_EQ(tip, c.accepted ? "" : "Please input a valid bitrate value in kbps between 6 and 256.");
        // A refused bitrate leaves the type unwritten as well, although a valid button was chosen:
        // the record is stored whole or not at all.
        EXPECT_EQ(Stored("OPUSEncoder", "OpusBitrateType"), c.type);
        EXPECT_EQ(Stored("OPUSEncoder", "Biterate"), c.bitrate);
    }
}

// Combines a stored type that no button stands for with a press on Restore Defaults after a
// change, and then checks that the folder was not touched.
TEST_F(SaveFormatPagesTest, OpusRestoreDefaultsAndUnknownType)
{
    Put("OPUSEncoder", "OpusBitrateType", "7");
    Put("OPUSEncoder", "Biterate", "200");
    int checkedAtCreate = -1, checkedAfterRestore = -1, valueAfterRestore = 0;
    const auto before = FolderBytes(folder_);
    Run<OpusSaveSettingsPage>(".opus", [&](SaveFormatOptionsDialog& d, OpusSaveSettingsPage& p) {
        checkedAtCreate = LButton::GetState(p.view.get(), kOpusDefaultRadioId);
        // Moves the choice away from the default button first; without that, Restore Defaults
        // would have nothing to bring back.
        Press(p, kOpusConstantRadioId);
        Press(d, 103);
        // Packs two button states into one number: 1 means that just the default button is on, 10
        // that just the constant one is, 11 both. The expected 1 therefore checks both buttons at
        // once.
        checkedAfterRestore = LButton::GetState(p.view.get(), kOpusDefaultRadioId) +
                              LButton::GetState(p.view.get(), kOpusConstantRadioId) * 10;
        valueAfterRestore = LInputUpDown::GetRawValue(p.view.get(), kOpusBitrateInputId);
    });
    EXPECT_EQ(checkedAtCreate, 1) << "type 7 shows the default button";
    EXPECT_EQ(checkedAfterRestore, 1);
    // Neither the stored 200 nor a value typed here, so it has to come from Restore Defaults.
    EXPECT_EQ(valueAfterRestore, 64);
    EXPECT_EQ(FolderBytes(folder_), before);
}

// ---- WAV

TEST_F(SaveFormatPagesTest, WaveHandChosenValuesShowTheirPreset)
{
    // Three hand-picked values and the preset the page should name for them. Each preset needs all
    // three to fit: "Match Source" for channels and rate with 16 bits is Auto, the same with 24
    // bits is Custom.
    struct Case
    {
        const char *channels, *rate, *size, *preset;
    } cases[] = {
        {"Stereo", "44100 Hz", "16 bits Integer", "High Quality (CD/DVD Quality)"},
        {"Stereo", "22050 Hz", "16 bits Integer", "Medium Quality (AM Radio Quality)"},
        {"Mono", "8000 Hz", "8 bits Integer", "Low Quality (Telephone Quality)"},
        {"Match Source", "Match Source", "16 bits Integer", "Auto (Preserves Original Format)"},
        {"Match Source", "Match Source", "24 bits Integer", "Custom"},
        {"Match Source", "44100 Hz", "16 bits Integer", "Custom"},
        {"Stereo", "Match Source", "16 bits Integer", "Custom"},
        {"Mono", "44100 Hz", "16 bits Integer", "Custom"},
    };
    // Opens each window on Custom with PCM, where the lists can be picked freely. Run cancels each
    // window, so one setting serves all cases.
    Put("WavSettings", "Preset", "1");
    Put("WavSettings", "CodecIndex", "0");
    for (const Case& c : cases) {
        std::string preset;
        Run<WaveSaveSettingsPage>(".wav", [&](SaveFormatOptionsDialog&, WaveSaveSettingsPage& p) {
            // The command of each pick is what makes the page work out its preset again. The name
            // is read after the third pick, when the combination is complete.
            PickText(p, kWaveChannelListId, c.channels);
            PickText(p, kWaveRateListId, c.rate);
            PickText(p, kWaveSizeListId, c.size);
            preset = SelectedText(p, kWavePresetListId);
        });
        EXPECT_EQ(preset, c.preset) << c.channels << " " << c.rate << " " << c.size;
    }
}

// The other direction of the test above: a preset is chosen and the lists have to follow.
TEST_F(SaveFormatPagesTest, WavePresetsApplyTheirValues)
{
    struct Case
    {
        int preset;
        const char *channels, *rate, *size;
    } cases[] = {
        {kWavePresetHigh, "Stereo", "44100 Hz", "16 bits Integer"},
        {kWavePresetMedium, "Stereo", "22050 Hz", "16 bits Integer"},
        {kWavePresetLow, "Mono", "8000 Hz", "8 bits Integer"},
        // Auto shows what it writes: 16 bits for a sound of no known depth.
        {kWavePresetAuto, "Match Source", "Match Source", "16 bits Integer"},
    };
    // Custom to begin with, so each of the four presets is a change; choosing the preset already
    // in force would apply nothing.
    Put("WavSettings", "Preset", "1");
    Put("WavSettings", "CodecIndex", "2"); // A-law: applying a preset goes back to PCM
    for (const Case& c : cases) {
        std::string channels, rate, size, encoding;
        Run<WaveSaveSettingsPage>(".wav", [&](SaveFormatOptionsDialog&, WaveSaveSettingsPage& p) {
            Pick(p, kWavePresetListId, c.preset);
            channels = SelectedText(p, kWaveChannelListId);
            rate = SelectedText(p, kWaveRateListId);
            size = SelectedText(p, kWaveSizeListId);
            encoding = SelectedText(p, kWaveEncodingListId);
        });
        EXPECT_EQ(channels, c.channels) << c.preset;
        EXPECT_EQ(rate, c.rate) << c.preset;
        EXPECT_EQ(size, c.size) << c.preset;
        EXPECT_EQ(encoding, "PCM") << c.preset;
    }
}

// Opens the window with a source format, so Auto has a depth to show. Sounds whose depth has no
// matching entry show the one that is written for them: 64-bit float gives "32 bits Float", and an
// unknown format 16 bits.
TEST_F(SaveFormatPagesTest, WaveAutoShowsTheDepthTheSoundIsSavedWith)
{
    struct Case
    {
        LSampleFormat source;
        const char* size;       // selected under Auto
        const char* otherSize;  // picked by hand: Custom
        bool floatEntry;        // "32 bits Float" listed
    } cases[] = {
        {{24, 0}, "24 bits Integer", "16 bits Integer", false},
        {{16, 0}, "16 bits Integer", "24 bits Integer", false},
        {{8, 0}, "8 bits Integer", "16 bits Integer", false},
        {{32, 1}, "32 bits Float", "32 bits Integer", true},
        {{64, 1}, "32 bits Float", "24 bits Integer", true},
        {{}, "16 bits Integer", "8 bits Integer", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source.bits) + (c.source.isFloat ? " float" : " integer"));
        for (const char* stored : {"0", "2"}) { // opened on Auto, or chosen from High
            // Written again for each round. Run cancels the window, so what the script picks does
            // not get into the store.
            Put("WavSettings", "Preset", stored);
            std::string shown, preset, byHand, back;
            std::vector<std::string> sizes;
            Run<WaveSaveSettingsPage>(".wav", [&](SaveFormatOptionsDialog&, WaveSaveSettingsPage& p) {
                // A stored "2" opens on High, so Auto is chosen by hand; a stored "0" is on Auto
                // already. Both ways have to show the same depth.
                if (*stored != '0')
                    PickText(p, kWavePresetListId, "Auto (Preserves Original Format)");
                shown = SelectedText(p, kWaveSizeListId);
                sizes = Items(p, kWaveSizeListId);
                // Going away to another size and back shows that the preset's name follows the
                // list in both directions: first Custom, then Auto again.
                PickText(p, kWaveSizeListId, c.otherSize);
                byHand = SelectedText(p, kWavePresetListId);
                PickText(p, kWaveSizeListId, c.size);
                back = SelectedText(p, kWavePresetListId);
            }, nullptr, 48000, 2, c.source);
            EXPECT_EQ(shown, c.size) << stored;
            // The float entry is expected exactly for float sources: listed for 32 and 64 bits
            // float, absent for integer and unknown ones.
            EXPECT_EQ(std::find(sizes.begin(), sizes.end(), "32 bits Float") != sizes.end(), c.floatEntry);
            EXPECT_EQ(byHand, "Custom") << stored;
            EXPECT_EQ(back, "Auto (Preserves Original Format)") << "the depth Auto writes counts as Auto";
        }
    }
}

TEST_F(SaveFormatPagesTest, WaveTelephoneEncodingsNarrowTheLists)
{
    // An empty list in a row means that this list is not compared for the encoding. `tag`,
    // `storedChannels`, `bits` and `rate` are the values expected in the record after OK.
    struct Case
    {
        const char* encoding;
        std::vector<std::string> rates, channels, sizes;
        bool sizeShown, ditherShown;
        uint16_t tag, storedChannels, bits;
        uint32_t rate;
    } cases[] = {
        {"GSM", {"8000 Hz"}, {"Mono"}, {}, false, false, 49, 1, 0, 8000},
        {"A-LAW", {}, {}, {"8 bits Integer"}, true, false, 6, 2, 8, 44100},
        {"MU-LAW", {}, {}, {"8 bits Integer"}, true, false, 7, 2, 8, 44100},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(system(("rm -rf '" + folder_ + "'/*").c_str()), 0);
        // High supplies the 44100 Hz that A-LAW and MU-LAW keep. GSM offers neither that rate nor
        // stereo, so its record has to end at 8000 Hz and one channel.
        Put("WavSettings", "Preset", "2"); // High: Stereo, 44100 Hz
        std::vector<std::string> rates, channels, sizes;
        // Dithering is expected to be hidden for all three encodings, so starting at true keeps an
        // unread value from passing.
        bool sizeShown = true, sizeLabelShown = true, ditherShown = true;
        std::string preset;
        EXPECT_TRUE(Run<WaveSaveSettingsPage>(".wav", [&](SaveFormatOptionsDialog& d, WaveSaveSettingsPage& p) {
            PickText(p, kWaveEncodingListId, c.encoding);
            rates = Items(p, kWaveRateListId);
            channels = Items(p, kWaveChannelListId);
            sizes = Items(p, kWaveSizeListId);
            sizeShown = IsShownControl(p, kWaveSizeListId);
            sizeLabelShown = IsShownControl(p, kWaveSizeLabelId);
            ditherShown = IsShownControl(p, kWaveDitherId);
            preset = SelectedText(p, kWavePresetListId);
            // GSM has "Mono" as its one channel entry, so there is no "Stereo" to pick there.
            if (c.tag != 49)
                PickText(p, kWaveChannelListId, "Stereo");
            Press(d, kCmdOK);
        })) << c.encoding;
        if (!c.rates.empty()) {
            EXPECT_EQ(rates, c.rates) << c.encoding;
        }
        if (!c.channels.empty()) {
            EXPECT_EQ(channels, c.channels) << c.encoding;
        }
        if (!c.sizes.empty()) {
            EXPECT_EQ(sizes, c.sizes) << c.encoding;
        }
        EXPECT_EQ(sizeShown, c.sizeShown) << c.encoding;
        EXPECT_EQ(sizeLabelShown, c.sizeShown) << c.encoding;
        EXPECT_EQ(ditherShown, c.ditherShown) << c.encoding;
        // Choosing the encoding alone takes the page off High, before any other list is touched;
        // the name was read ahead of the "Stereo" pick.
        EXPECT_EQ(preset, "Custom") << c.encoding;
        WaveSaveFormat stored = StoredWave();
        EXPECT_EQ(stored.formatTag, c.tag) << c.encoding;
        EXPECT_EQ(stored.sampleRate, c.rate) << c.encoding;
        EXPECT_EQ(stored.channels, c.storedChannels) << c.encoding;
        EXPECT_EQ(stored.bitsPerSample, c.bits) << c.encoding;
        EXPECT_EQ(stored.dither, 0) << c.encoding;
        // The store agrees with the name shown: "1" is Custom.
        EXPECT_EQ(Stored("WavSettings", "Preset"), "1");
    }
}

// Reads the record byte by byte at fixed places, where the other WAV tests go through
// ReadWaveSaveFormat. A change of the file's layout that reader and writer shared would pass
// there, but fails here.
TEST_F(SaveFormatPagesTest, WaveLowQualityStoresTheTelephoneRecord)
{
    EXPECT_TRUE(Run<WaveSaveSettingsPage>(".wav", [&](SaveFormatOptionsDialog& d, WaveSaveSettingsPage& p) {
        PickText(p, kWavePresetListId, "Low Quality (Telephone Quality)");
        Press(d, kCmdOK);
    }));
    const std::string bytes = Slurp(WavePath());
    ASSERT_EQ(bytes.size(), 1029u);
    // Puts two bytes together with the low one first. The step through uint8_t keeps bytes above
    // 127 from turning negative: 8000 is stored as 64 and 31, and 64 + 31 * 256 is 8000.
    auto u16 = [&](int at) { return unsigned(uint8_t(bytes[at])) | unsigned(uint8_t(bytes[at + 1])) << 8; };
    EXPECT_EQ(u16(0), 1u) << "PCM";
    EXPECT_EQ(u16(2), 1u) << "mono";
    // A four-byte value is read as two halves, the lower half first.
    EXPECT_EQ(u16(4) | u16(6) << 16, 8000u);
    EXPECT_EQ(u16(14), 8u);
    // The page leaves the bytes per second and block alignment alone.
    EXPECT_EQ(u16(8) | u16(10) << 16, 176400u);
    // 4 is two channels of two bytes, and 176400 is 44100 times 4: both still describe 16-bit
    // stereo at 44100, not the 8-bit mono at 8000 stored beside them.
    EXPECT_EQ(u16(12), 4u);
    EXPECT_EQ(Stored("WavSettings", "Preset"), "4");
    EXPECT_EQ(Stored("WavSettings", "CodecIndex"), "0");
    // The Low preset fixes all three values, so none of them may be marked as taken from the
    // source.
    for (const char* flag : {"FormatAuto", "SampleRateAuto", "ChansAuto"})
        EXPECT_EQ(Stored("WavSettings", flag), "0") << flag;
}

// Two windows one after the other on the same folder: Auto over an existing record, then a change
// by hand that takes up what the first window stored.
TEST_F(SaveFormatPagesTest, WaveAutoAndCustomMatchSourceFlags)
{
    // Auto stores no depth: a stored 24-bit mu-law record keeps its
    // encoding and depth (each save takes its sound's); every flag set.
    WaveSaveFormat before = DefaultWaveSaveFormat(22050, 1);
    before.formatTag = 7;
    before.bitsPerSample = 24;
    // The record's folder has to exist before the test writes the record itself, ahead of any
    // window.
    ASSERT_EQ(system(("mkdir -p '" + folder_ + "/klangor'").c_str()), 0);
    ASSERT_TRUE(StoreWaveSaveFormat(before, WavePath().c_str()));
    // Opens on Low, so picking Auto is a change and gets applied.
    Put("WavSettings", "Preset", "4");
    EXPECT_TRUE(Run<WaveSaveSettingsPage>(".wav", [&](SaveFormatOptionsDialog& d, WaveSaveSettingsPage& p) {
        // The 16-bit source would show as 16 bits under Auto; the record's 24 must survive OK
        // nevertheless, which separates what is shown from what is stored.
        Pick(p, kWavePresetListId, kWavePresetAuto);
        Press(d, kCmdOK);
    }, nullptr, 22050, 1, LSampleFormat{16, 0}));
    WaveSaveFormat stored = StoredWave();
    EXPECT_EQ(stored.formatTag, 7);
    EXPECT_EQ(stored.bitsPerSample, 24);
    EXPECT_EQ(stored.sampleRate, 22050u) << "the source's, as the factory set it";
    EXPECT_EQ(stored.channels, 1);
    for (const char* flag : {"FormatAuto", "SampleRateAuto", "ChansAuto"})
        EXPECT_EQ(Stored("WavSettings", flag), "1") << flag;
    // The key was absent before and stays absent, so Auto leaves the codec setting alone and not
    // just the tag in the record.
    EXPECT_EQ(Stored("WavSettings", "CodecIndex"), "<none>");

    // Custom with PCM and "Match Source" as rate: the flag and the entry's 44100.
    EXPECT_TRUE(Run<WaveSaveSettingsPage>(".wav", [&](SaveFormatOptionsDialog& d, WaveSaveSettingsPage& p) {
        PickText(p, kWaveChannelListId, "Mono");
        PickText(p, kWaveRateListId, "Match Source");
        Press(d, kCmdOK);
    }));
    // Read again, because `stored` still holds the record from the first window.
    stored = StoredWave();
    EXPECT_EQ(Stored("WavSettings", "Preset"), "1");
    EXPECT_EQ(Stored("WavSettings", "SampleRateAuto"), "1");
    // The flags are set one by one: the rate follows the source, while "Mono" was picked and
    // clears the channel flag.
    EXPECT_EQ(Stored("WavSettings", "ChansAuto"), "0");
    EXPECT_EQ(stored.sampleRate, 44100u);
    EXPECT_EQ(stored.channels, 1);
}

// Nothing is picked here; the script just looks at what the page makes of the stored values when
// it opens.
TEST_F(SaveFormatPagesTest, WaveCreateShowsTheStoredRecord)
{
    // A Custom record of 3 channels, 32000 Hz, 24 bits, mu-law stored.
    WaveSaveFormat record = DefaultWaveSaveFormat(32000, 3);
    record.bitsPerSample = 24;
    ASSERT_EQ(system(("mkdir -p '" + folder_ + "/klangor'").c_str()), 0);
    // Written straight to the file, past the page, because no list entry would produce 3 channels.
    ASSERT_TRUE(StoreWaveSaveFormat(record, WavePath().c_str()));
    Put("WavSettings", "Preset", "1");
    Put("WavSettings", "CodecIndex", "0");
    std::string channels, rate, size, encoding, preset;
    int encodingAtCreate = 0, presetAtCreate = 0;
    Run<WaveSaveSettingsPage>(".wav", [&](SaveFormatOptionsDialog&, WaveSaveSettingsPage& p) {
        // The page's own fields are read beside the lists, to check that the inner state and what
        // is shown agree.
        encodingAtCreate = p.encoding;
        presetAtCreate = p.preset;
        channels = SelectedText(p, kWaveChannelListId);
        rate = SelectedText(p, kWaveRateListId);
        size = SelectedText(p, kWaveSizeListId);
        encoding = SelectedText(p, kWaveEncodingListId);
    });
    EXPECT_EQ(encodingAtCreate, 0);
    EXPECT_EQ(presetAtCreate, kWavePresetCustom);
    EXPECT_EQ(channels, "Match Source") << "3 channels have no entry";
    EXPECT_EQ(rate, "32000 Hz");
    EXPECT_EQ(size, "24 bits Integer");
    EXPECT_EQ(encoding, "PCM");
}

// Shows that a preset is applied when it changes, not whenever its entry is picked.
TEST_F(SaveFormatPagesTest, WaveChoosingTheCurrentPresetChangesNothing)
{
    Put("WavSettings", "Preset", "2");
    std::string channels;
    Run<WaveSaveSettingsPage>(".wav", [&](SaveFormatOptionsDialog&, WaveSaveSettingsPage& p) {
        // Moved without its command, so the preset stays High.
        LPullDownList::SetSelectedIndex(p.view.get(), kWaveChannelListId, 1);
        // If the preset were applied again, the channel list would go back to High's "Stereo"; the
        // "Mono" set without a command has to stay.
        PickText(p, kWavePresetListId, "High Quality (CD/DVD Quality)");
        channels = SelectedText(p, kWaveChannelListId);
    });
    EXPECT_EQ(channels, "Mono");
}

TEST_F(SaveFormatPagesTest, WaveRestoreDefaultsIsAutoInTheControlsOnly)
{
    // Starts on Low, so the preset and the channels both have something to change to.
    Put("WavSettings", "Preset", "4");
    const auto before = FolderBytes(folder_);
    std::string preset, channels;
    Run<WaveSaveSettingsPage>(".wav", [&](SaveFormatOptionsDialog& d, WaveSaveSettingsPage& p) {
        // 104 is the WAV window's restore number.
        Press(d, 104);
        preset = SelectedText(p, kWavePresetListId);
        channels = SelectedText(p, kWaveChannelListId);
    });
    EXPECT_EQ(preset, "Auto (Preserves Original Format)");
    EXPECT_EQ(channels, "Match Source");
    // The stored preset is still "4" although the window showed Auto, as nothing is written
    // without OK.
    EXPECT_EQ(FolderBytes(folder_), before);
}

// ---- AIFF and AU

TEST_F(SaveFormatPagesTest, AiffFormatsOfferTheirSizesAndStoreTheirValues)
{
    // What each format offers and what OK stores for it. `sizes` is read before a size is picked,
    // so it is the list as the format fills it. The dithering box is shown for PCM alone, and the
    // formats without it store "0".
    struct Case
    {
        const char* format;
        const char* size; // picked; null keeps the first entry
        std::vector<std::string> sizes;
        int channelEntries;
        bool ditherShown;
        const char *storedFormat, *storedSize, *storedDither;
    } cases[] = {
        {"Uncompressed Floating Point", "64 bits Floating Point", {"32 bits Floating Point", "64 bits Floating Point"},
         5, false, "2", "64", "0"},
        {"CCITT U-Law", nullptr, {" 8 bits Integer"}, 5, false, "5", "8", "0"},
        {"CCITT A-Law", nullptr, {" 8 bits Integer"}, 5, false, "4", "8", "0"},
        {"Apple's IMA 4:1 ADPCM", "24 bits Integer",
         {" 8 bits Integer", "16 bits Integer", "24 bits Integer", "32 bits Integer"}, 3, false, "6", "24", "0"},
        {"Uncompressed Little Endian", nullptr, {"16 bits Integer"}, 5, false, "1", "16", "0"},
        {"PCM Uncompressed", "32 bits Integer",
         {" 8 bits Integer", "16 bits Integer", "24 bits Integer", "32 bits Integer"}, 5, true, "0", "32", "1"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(system(("rm -rf '" + folder_ + "'/*").c_str()), 0);
        // The page has to start on another format than the one picked: floating point, stored as
        // "2", starts from "1", and the others start from "2".
        Put("AIFFEncode", "Format", c.storedFormat[0] == '2' ? "1" : "2"); // picking changes the format
        std::vector<std::string> sizes;
        int channelEntries = 0;
        bool ditherShown = false;
        std::string channel;
        EXPECT_TRUE(Run<AiffSaveSettingsPage>(".aiff", [&](SaveFormatOptionsDialog& d, AiffSaveSettingsPage& p) {
            // Fills the size list anew for the chosen format, which is why the lists are read
            // after it.
            PickText(p, kAiffFormatListId, c.format);
            sizes = Items(p, kAiffSizeListId);
            channelEntries = LPullDownList::GetItemCount(p.view.get(), kAiffChannelListId);
            channel = SelectedText(p, kAiffChannelListId);
            ditherShown = IsShownControl(p, kAiffDitherId);
            // Without a pick the first entry is stored, for instance 8 bits for the U-Law format.
            if (c.size)
                PickText(p, kAiffSizeListId, c.size);
            Press(d, kCmdOK);
        })) << c.format;
        EXPECT_EQ(sizes, c.sizes) << c.format;
        EXPECT_EQ(channelEntries, c.channelEntries) << c.format;
        EXPECT_EQ(channel, "Match Source") << c.format;
        EXPECT_EQ(ditherShown, c.ditherShown) << c.format;
        EXPECT_EQ(Stored("AIFFEncode", "Format"), c.storedFormat) << c.format;
        EXPECT_EQ(Stored("AIFFEncode", "SampleSize"), c.storedSize) << c.format;
        EXPECT_EQ(Stored("AIFFEncode", "Dither"), c.storedDither) << c.format;
        // The match flag is expected for each format: choosing a format leaves the channels on
        // "Match Source", even where the list shrinks to 3 entries as for IMA.
        EXPECT_EQ(Stored("AIFFEncode", "MatchSourceChannels"), "1") << c.format;
    }
}

// The opposite way to the test above: stored values, some of them without an entry, and what the
// controls make of them.
TEST_F(SaveFormatPagesTest, AiffShowsTheStoredRecord)
{
    // Formats 3 and 9 have no entry of their own and show as PCM. A size of "0" gives 16 bits,
    // while 20, which is not in the list, leaves the first entry. For dithering just "0" turns the
    // box off; an empty text or "yes" counts as on.
    struct Case
    {
        const char *format, *size, *dither;
        const char *shownFormat, *shownSize;
        int ditherBox;
    } cases[] = {
        {"0", "8", nullptr, "PCM Uncompressed", " 8 bits Integer", 1}, // absent "Dither" is on
        {"3", "24", "0", "PCM Uncompressed", "24 bits Integer", 0},
        {"2", "64", "1", "Uncompressed Floating Point", "64 bits Floating Point", 1},
        {"9", "0", "", "PCM Uncompressed", "16 bits Integer", 1},
        {"0", "20", "yes", "PCM Uncompressed", " 8 bits Integer", 1}, // no entry: the first
    };
    for (const Case& c : cases) {
        ASSERT_EQ(system(("rm -rf '" + folder_ + "'/*").c_str()), 0);
        Put("AIFFEncode", "Format", c.format);
        Put("AIFFEncode", "SampleSize", c.size);
        // Leaves the key out altogether for the first case, which is not the same as storing an
        // empty text; the fourth case does that.
        if (c.dither)
            Put("AIFFEncode", "Dither", c.dither);
        // The same for all cases: 6 channels have to show as "5.1" whichever format is stored.
        Put("AIFFEncode", "Channels", "6");
        std::string format, size, channels;
        int box = -1;
        Run<AiffSaveSettingsPage>(".aiff", [&](SaveFormatOptionsDialog&, AiffSaveSettingsPage& p) {
            format = SelectedText(p, kAiffFormatListId);
            size = SelectedText(p, kAiffSizeListId);
            channels = SelectedText(p, kAiffChannelListId);
            box = LButton::GetState(p.view.get(), kAiffDitherId);
        });
        EXPECT_EQ(format, c.shownFormat) << c.format;
        EXPECT_EQ(size, c.shownSize) << c.format << " " << c.size;
        EXPECT_EQ(channels, "5.1") << c.format;
        EXPECT_EQ(box, c.ditherBox) << c.format;
    }
}

// Stores one set of choices key by key, then checks the two codecs at the end of the list, and
// last restores the defaults without OK.
TEST_F(SaveFormatPagesTest, AuCodecsAndRestoreDefaults)
{
    std::vector<std::string> codecs;
    EXPECT_TRUE(Run<AuSaveSettingsPage>(".au", [&](SaveFormatOptionsDialog& d, AuSaveSettingsPage& p) {
        codecs = Items(p, kAuCodecListId);
        PickText(p, kAuCodecListId, "uLaw");
        // The combo box takes free text, so its text is set instead of an entry being picked;
        // "11025 Hz" is stored as 11025 without the unit.
        LComboBox::SetText(&p, kAuRateComboId, "11025 Hz");
        PickText(p, kAuChannelListId, "Mono");
        Press(d, kCmdOK);
    }));
    EXPECT_EQ(codecs,
              (std::vector<std::string>{"PCM 16 bit", "PCM 8 bit", "aLaw", "uLaw", "PCM 24 bit", "32-bit Float"}));
    // The codec is stored as its row in the list, counted from 0: "uLaw" is the fourth entry, so
    // 3.
    const std::pair<const char*, const char*> stored[] = {{"CodecIndex", "3"},
                                                          {"SampleRate", "11025"},
                                                          {"Channels", "1"},
                                                          {"MatchSourceChannels", "0"},
                                                          {"MatchSourceSampleRate", "0"}};
    for (const auto& s : stored)
        EXPECT_EQ(Stored("AuEncoder", s.first), s.second) << s.first;
    // AU's 24-bit and float encodings are rows 4 and 5.
    for (const auto& [text, index] : {std::pair<const char*, const char*>{"PCM 24 bit", "4"}, {"32-bit Float", "5"}}) {
        // Each round opens the window on what the one before stored, and the pick has to replace
        // it.
        EXPECT_TRUE(Run<AuSaveSettingsPage>(".au", [&](SaveFormatOptionsDialog& d, AuSaveSettingsPage& p) {
            PickText(p, kAuCodecListId, text);
            Press(d, kCmdOK);
        }));
        EXPECT_EQ(Stored("AuEncoder", "CodecIndex"), index) << text;
    }

    // By now the record holds the float codec, 11025 Hz and one channel, so each of the three
    // restored texts differs from what is stored.
    const auto before = FolderBytes(folder_);
    std::string codec, rate, channels;
    Run<AuSaveSettingsPage>(".au", [&](SaveFormatOptionsDialog& d, AuSaveSettingsPage& p) {
        Press(d, 103);
        codec = SelectedText(p, kAuCodecListId);
        rate = ComboText(p, kAuRateComboId);
        channels = SelectedText(p, kAuChannelListId);
    });
    EXPECT_EQ(codec, "PCM 16 bit");
    EXPECT_EQ(rate, "Match Source");
    EXPECT_EQ(channels, "Match Source");
    EXPECT_EQ(FolderBytes(folder_), before);
}

// ---- Speex, DCT and AMR

bool EnabledControl(LWindow& page, int32_t id)
{
    // A control that is not there counts as disabled. A false answer alone does not prove that the
    // control exists, so the tests read most controls in both states.
    platform::View* v = LControl::Find(page.view.get(), id);
    return v && v->IsEnabled();
}

// ---- QuickTime, AAC, M4A and ALAC

TEST_F(SaveFormatPagesTest, AacBitratesFollowTheProfileAndTheModeSwitchesLists)
{
    // The bitrate falls from 128 to 48 with the first step, as "HE-AAC V2" does not offer 128. It
    // then stays at 48 through the other profiles, which do offer it, instead of jumping back to a
    // default.
    struct Step
    {
        const char* profile; // picked
        const char* bitrate; // shown after
    } steps[] = {{"HE-AAC V2", "48"}, {"AAC-LC", "48"}, {"HE-AAC", "48"}, {"HE-AAC V2", "48"}};
    std::vector<std::string> shown;
    std::string atCreate;
    // Each flag starts as the opposite of what is expected, so one that the script does not set
    // fails its check.
    bool bitrateOn = false, qualityOn = true, bitrateOnVbr = true, qualityOnVbr = false;
    EXPECT_TRUE(Run<AacSaveSettingsPage>(".aac", [&](SaveFormatOptionsDialog& d, AacSaveSettingsPage& p) {
        atCreate = SelectedText(p, kAacBitrateListId);
        bitrateOn = EnabledControl(p, kAacBitrateListId);
        qualityOn = EnabledControl(p, kAacQualityListId);
        for (const Step& s : steps) {
            PickText(p, kAacProfileListId, s.profile);
            shown.push_back(SelectedText(p, kAacBitrateListId));
        }
        // Done after the profile steps, because this mode greys the bitrate list and enables the
        // quality list in its place.
        PickText(p, kAacModeListId, "True Variable Bitrate (VBR)");
        bitrateOnVbr = EnabledControl(p, kAacBitrateListId);
        qualityOnVbr = EnabledControl(p, kAacQualityListId);
        PickText(p, kAacQualityListId, "70");
        Press(d, kCmdOK);
    }));
    EXPECT_EQ(atCreate, "128");
    // Compares as many steps as were recorded; if the page never came up, the check inside Run
    // reports that.
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], steps[i].bitrate) << steps[i].profile;
    EXPECT_TRUE(bitrateOn);
    EXPECT_FALSE(qualityOn);
    EXPECT_FALSE(bitrateOnVbr);
    EXPECT_TRUE(qualityOnVbr);
    // The profile and the mode are stored as numbers, the bitrate and the quality as their texts.
    // The bitrate of 48 is stored even though its list is greyed in this mode.
    const std::pair<const char*, const char*> stored[] = {
        {"Profile", "2"}, {"BitRateControlMode", "3"}, {"ABRBitRate", "48"}, {"VBRQuality", "70"}};
    for (const auto& s : stored)
        EXPECT_EQ(Stored("AACEncoder", s.first), s.second) << s.first;

    // A stored bitrate the profile does not offer leaves its default.
    Put("AACEncoder", "Profile", "1");
    Put("AACEncoder", "ABRBitRate", "100");
    std::string bitrate, profile;
    // The ".adts" extension leads to the same page. The stored 100 is not among the HE-AAC
    // bitrates, so the list shows 80.
    Run<AacSaveSettingsPage>(".adts", [&](SaveFormatOptionsDialog&, AacSaveSettingsPage& p) {
        bitrate = SelectedText(p, kAacBitrateListId);
        profile = SelectedText(p, kAacProfileListId);
    });
    EXPECT_EQ(profile, "HE-AAC");
    EXPECT_EQ(bitrate, "80");

    // The record holds HE-AAC at this point, so the restored "AAC-LC" and 128 come from the button
    // and not from the store.
    const auto before = FolderBytes(folder_);
    std::string restored[4];
    Run<AacSaveSettingsPage>(".aac", [&](SaveFormatOptionsDialog& d, AacSaveSettingsPage& p) {
        Press(d, 104);
        restored[0] = SelectedText(p, kAacProfileListId);
        restored[1] = SelectedText(p, kAacModeListId);
        restored[2] = SelectedText(p, kAacBitrateListId);
        restored[3] = SelectedText(p, kAacQualityListId);
    });
    EXPECT_EQ(restored[0], "AAC-LC");
    EXPECT_EQ(restored[1], "Average Bitrate (ABR)");
    EXPECT_EQ(restored[2], "128");
    EXPECT_EQ(restored[3], "50");
    EXPECT_EQ(FolderBytes(folder_), before);
}

// Walks one record through both codecs: stored as PCM, switched to AAC, back to PCM, and finally
// Restore Defaults. Each window opens on what the one before stored.
TEST_F(SaveFormatPagesTest, MovCodecsShowTheirPartsAndStoreTheirKeys)
{
    // AAC: both match flags "1", whatever the PCM part showed.
    Put("MovEncoder", "Channels", "6");
    Put("MovEncoder", "CodecType", "0");
    std::string channels;
    // The part shown is read before and after the switch: the PCM group at first, and the AAC page
    // in its place afterwards.
    bool pcmShown = false, aacShownAfter = false, pcmShownAfter = true;
    EXPECT_TRUE(Run<QuickTimeSaveSettingsPage>(".mov", [&](SaveFormatOptionsDialog& d, QuickTimeSaveSettingsPage& p) {
        channels = SelectedText(p, kMovChannelListId);
        pcmShown = IsShownControl(p, kMovPcmGroupId);
        PickText(p, kMovCodecListId, "Advanced Audio Coding (AAC)");
        aacShownAfter = p.aac.IsShown();
        pcmShownAfter = IsShownControl(p, kMovRateComboId);
        Press(d, kCmdOK);
    }));
    EXPECT_EQ(channels, "5.1");
    EXPECT_TRUE(pcmShown);
    EXPECT_TRUE(aacShownAfter);
    EXPECT_FALSE(pcmShownAfter);
    // Both match flags are set for AAC although the PCM part showed "5.1" when the window opened.
    // The AAC values themselves go to their own section.
    EXPECT_EQ(Stored("MovEncoder", "CodecType"), "1");
    EXPECT_EQ(Stored("MovEncoder", "MatchSourceChannels"), "1");
    EXPECT_EQ(Stored("MovEncoder", "MatchSourceSampleRate"), "1");
    EXPECT_EQ(Stored("AACEncoder", "ABRBitRate"), "128");

    // PCM: "7.1" stores 8 channels.
    EXPECT_TRUE(Run<QuickTimeSaveSettingsPage>(".mov", [&](SaveFormatOptionsDialog& d, QuickTimeSaveSettingsPage& p) {
        // The codec has to come first: the window opens on the AAC stored above, and the PCM lists
        // are worked after their part is shown.
        PickText(p, kMovCodecListId, "PCM Uncompressed");
        PickText(p, kMovChannelListId, "7.1");
        LComboBox::SetText(&p, kMovRateComboId, "48000 Hz");
        PickText(p, kMovSizeListId, "24 bits Integer");
        Press(d, kCmdOK);
    }));
    const std::pair<const char*, const char*> stored[] = {{"CodecType", "0"},       {"Channels", "8"},
                                                          {"SampleRate", "48000"},  {"SampleSize", "24"},
                                                          {"MatchSourceChannels", "0"}, {"MatchSourceSampleRate", "0"}};
    for (const auto& s : stored)
        EXPECT_EQ(Stored("MovEncoder", s.first), s.second) << s.first;

    // Restore Defaults: AAC shown, the PCM group hidden, nothing stored.
    const auto before = FolderBytes(folder_);
    bool aacShown = false, groupShown = true;
    std::string size;
    Run<QuickTimeSaveSettingsPage>(".mov", [&](SaveFormatOptionsDialog& d, QuickTimeSaveSettingsPage& p) {
        // Restore Defaults switches back to AAC, while the size list inside the hidden group still
        // shows the stored 24 bits.
        Press(d, 103);
        aacShown = p.aac.IsShown();
        groupShown = IsShownControl(p, kMovPcmGroupId);
        size = SelectedText(p, kMovSizeListId);
    });
    EXPECT_TRUE(aacShown);
    EXPECT_FALSE(groupShown);
    EXPECT_EQ(size, "24 bits Integer");
    EXPECT_EQ(FolderBytes(folder_), before);
}

// The M4A window keeps both sets of controls in view and enables one of them, unlike the QuickTime
// window, which hides the other part.
TEST_F(SaveFormatPagesTest, M4aCodecRadiosSwitchTheListsAndAlacStores)
{
    // Starting values are the opposite of the expected ones, so an unread state cannot pass.
    bool alacRateOn = true, aacProfileOn = false, alacRateAfter = false, aacProfileAfter = true,
         aacBitrateAfter = true;
    EXPECT_TRUE(Run<M4aSaveSettingsPage>(".m4a", [&](SaveFormatOptionsDialog& d, M4aSaveSettingsPage& p) {
        alacRateOn = EnabledControl(p, kM4aRateComboId);
        aacProfileOn = EnabledControl(p.aac, kAacProfileListId);
        // AAC is in force when the window opens; after this press the ALAC lists are live and can
        // be worked.
        Press(p, kM4aAlacRadioId);
        alacRateAfter = EnabledControl(p, kM4aRateComboId);
        aacProfileAfter = EnabledControl(p.aac, kAacProfileListId);
        aacBitrateAfter = EnabledControl(p.aac, kAacBitrateListId);
        PickText(p, kM4aSizeListId, "32 bits Integer");
        PickText(p, kM4aChannelListId, "Mono");
        // A bare number is accepted as well as one with the unit.
        LComboBox::SetText(&p, kM4aRateComboId, "96000");
        Press(d, kCmdOK);
    }, "Save"));
    EXPECT_FALSE(alacRateOn);
    EXPECT_TRUE(aacProfileOn);
    EXPECT_TRUE(alacRateAfter);
    EXPECT_FALSE(aacProfileAfter);
    EXPECT_FALSE(aacBitrateAfter);
    const std::pair<const char*, const char*> stored[] = {{"CodecType", "1"},       {"Channels", "1"},
                                                          {"SampleRate", "96000"},  {"SampleSize", "32"},
                                                          {"MatchSourceChannels", "0"}, {"MatchSourceSampleRate", "0"}};
    for (const auto& s : stored)
        EXPECT_EQ(Stored("M4AEncoder", s.first), s.second) << s.first;
    // The section was empty before, so the AAC page's values are stored along with the rest even
    // when ALAC is the chosen codec.
    EXPECT_EQ(Stored("AACEncoder", "Profile"), "0");
}

// Checks the section with its own key names, "NumChannels" and "BitDepth" among them, which differ
// from those of the QuickTime and M4A sections.
TEST_F(SaveFormatPagesTest, AlacStoresItsSection)
{
    Put("ALACSettings", "BitDepth", "24");
    std::string size;
    EXPECT_TRUE(Run<AlacSaveSettingsPage>(".caf", [&](SaveFormatOptionsDialog& d, AlacSaveSettingsPage& p) {
        size = SelectedText(p, kAlacSizeListId);
        PickText(p, kAlacChannelListId, "Match Source");
        // An empty rate means the source's, as on the FLAC page: the match flag is set and the
        // number stored beside it is 44100.
        LComboBox::SetText(&p, kAlacRateComboId, "");
        Press(d, kCmdOK);
    }));
    EXPECT_EQ(size, "24 bits Integer");
    const std::pair<const char*, const char*> stored[] = {{"NumChannels", "2"}, {"SampleRate", "44100"},
                                                          {"BitDepth", "24"},   {"MatchSourceChannels", "1"},
                                                          {"MatchSourceSampleRate", "1"}};
    for (const auto& s : stored)
        EXPECT_EQ(Stored("ALACSettings", s.first), s.second) << s.first;
}


// Covers three things: how stored bitrates show in their lists, how a radio button enables its own
// list, and what OK writes for the lists that are not in use.
TEST_F(SaveFormatPagesTest, SpeexOptionsEnableTheirListsAndStoreTheirTexts)
{
    // 196 is not offered and has to fall back to the list's default of 32; 96 is offered and has
    // to be kept.
    Put("SPXEncoder", "CBRBitrate", "196");
    Put("SPXEncoder", "VBRBitrate", "96");
    Put("SPXEncoder", "QualityPreset", "3");
    std::string cbr, vbr, preset;
    bool presetListBefore = false, abrListBefore = true, presetListAfter = true, abrListAfter = false,
         abrLabelAfter = false;
    EXPECT_TRUE(Run<SpeexSaveSettingsPage>(".spx", [&](SaveFormatOptionsDialog& d, SpeexSaveSettingsPage& p) {
        cbr = SelectedText(p, kSpeexCbrListId);
        vbr = SelectedText(p, kSpeexVbrListId);
        preset = SelectedText(p, kSpeexPresetListId);
        presetListBefore = EnabledControl(p, kSpeexPresetListId);
        abrListBefore = EnabledControl(p, kSpeexAbrListId);
        // Moves the live list from the presets to the average bitrates. The states are read on
        // both sides of the press, the label's after it.
        Press(p, kSpeexAbrRadioId);
        presetListAfter = EnabledControl(p, kSpeexPresetListId);
        abrListAfter = EnabledControl(p, kSpeexAbrListId);
        abrLabelAfter = EnabledControl(p, kSpeexAbrLabelId);
        PickText(p, kSpeexAbrListId, "240");
        // A press flips the box, which was off, so "ApplyDenoise" is expected as "1" while the
        // gain box, left alone, gives "0".
        Press(p, kSpeexDenoiseId);
        Press(d, kCmdOK);
    }));
    EXPECT_EQ(cbr, "32") << "196 has no entry";
    EXPECT_EQ(vbr, "96");
    EXPECT_EQ(preset, "3");
    EXPECT_TRUE(presetListBefore);
    EXPECT_FALSE(abrListBefore);
    EXPECT_FALSE(presetListAfter);
    EXPECT_TRUE(abrListAfter);
    EXPECT_TRUE(abrLabelAfter);
    // All the lists are stored, not just the chosen option's. The CBR value is now 32: OK writes
    // what the list showed and replaces the 196.
    const std::pair<const char*, const char*> stored[] = {
        {"QualityOption", "4"}, {"QualityPreset", "3"}, {"CBRBitrate", "32"}, {"VBRBitrate", "96"},
        {"ABRBitrate", "240"},  {"ApplyAGC", "0"},      {"ApplyDenoise", "1"}};
    for (const auto& s : stored)
        EXPECT_EQ(Stored("SPXEncoder", s.first), s.second) << s.first;

    const auto before = FolderBytes(folder_);
    std::string presetAfterRestore, abrAfterRestore;
    int presetRadio = 0, denoise = 1;
    Run<SpeexSaveSettingsPage>(".spx", [&](SaveFormatOptionsDialog& d, SpeexSaveSettingsPage& p) {
        // The record now holds the average bitrate option, 240 and denoising, so each of the four
        // values read here has to be changed by the button.
        Press(d, 103);
        presetAfterRestore = SelectedText(p, kSpeexPresetListId);
        abrAfterRestore = SelectedText(p, kSpeexAbrListId);
        presetRadio = LButton::GetState(p.view.get(), kSpeexPresetRadioId);
        denoise = LButton::GetState(p.view.get(), kSpeexDenoiseId);
    });
    EXPECT_EQ(presetAfterRestore, "8 (Default)");
    EXPECT_EQ(abrAfterRestore, "192");
    EXPECT_EQ(presetRadio, 1);
    EXPECT_EQ(denoise, 0);
    EXPECT_EQ(FolderBytes(folder_), before);
}

// Each case starts from a cleared folder, reads what the window shows and presses OK at once, so
// the stored values can be compared with the ones shown.
TEST_F(SaveFormatPagesTest, DctRatesChannelsAndAlwaysAsking)
{
    // A stored rate without an entry moves up to the next one: 9000 shows 11025, 12000 shows 16000
    // and 16001 shows 22050. Without a stored rate the sound's 44100 shows as 22050. The channels
    // count unless the match flag is "1".
    struct Case
    {
        const char* storedRate; // null: the sound's 44100
        const char* storedChannels;
        const char* match;
        const char *shownRate, *shownChannels;
    } cases[] = {
        {"12000", "2", nullptr, "16000 Hz", "Stereo"},
        {nullptr, "1", nullptr, "22050 Hz", "Mono"},
        {"8000", "6", nullptr, "8000 Hz", "5.1"},
        {"9000", "8", nullptr, "11025 Hz", "7.1"},
        {"11025", "2", "1", "11025 Hz", "Match Source"},
        {"16001", "2", "0", "22050 Hz", "Stereo"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(system(("rm -rf '" + folder_ + "'/*").c_str()), 0);
        if (c.storedRate)
            Put("DCTEncoder", "SampleRate", c.storedRate);
        Put("DCTEncoder", "Channels", c.storedChannels);
        if (c.match)
            Put("DCTEncoder", "MatchSourceChannels", c.match);
        std::string rate, channels;
        // Used instead of Run, which passes the show flag as true; this test needs it false.
        Respond<SaveFormatOptionsDialog>([&](SaveFormatOptionsDialog& d) {
            if (auto* p = dynamic_cast<DctSaveSettingsPage*>(d.panel.get())) {
                rate = SelectedText(*p, kDctRateListId);
                channels = SelectedText(*p, kDctChannelListId);
            }
            // Outside the check for the page, so the window is closed even if the page is not the
            // expected one; the empty texts then fail below.
            Press(d, kCmdOK);
        });
        // Asked even without the show flag.
        EXPECT_TRUE(ShowSaveFormatOptionsDialog(".dct", "", nullptr, 44100, 2, false, {}));
        EXPECT_EQ(rate, c.shownRate) << (c.storedRate ? c.storedRate : "none");
        EXPECT_EQ(channels, c.shownChannels) << c.storedChannels;
        std::string shownRate = c.shownRate;
        // Cuts the shown text at its blank, so "16000 Hz" is compared as "16000". The record is
        // therefore expected to change from 12000 to 16000 by pressing OK alone.
        EXPECT_EQ(Stored("DCTEncoder", "SampleRate"), shownRate.substr(0, shownRate.find(' ')));
        // OK writes the flag in every case: a missing one becomes "0", the same as a stored "0".
        EXPECT_EQ(Stored("DCTEncoder", "MatchSourceChannels"), c.match && *c.match == '1' ? "1" : "0");
    }
    std::string rate, channels;
    // The last case left 22050 and stereo with the flag off, so "Match Source" is the text that
    // shows the button at work.
    Run<DctSaveSettingsPage>(".dct", [&](SaveFormatOptionsDialog& d, DctSaveSettingsPage& p) {
        Press(d, 103);
        rate = SelectedText(p, kDctRateListId);
        channels = SelectedText(p, kDctChannelListId);
    });
    EXPECT_EQ(rate, "22050 Hz");
    EXPECT_EQ(channels, "Match Source");
}

// The bitrate is stored as the entry's place in the list: "12.2" is the last of the 8 entries, so
// 7. With no stored value the list opens on "7.4".
TEST_F(SaveFormatPagesTest, AmrBitrateIndex)
{
    std::vector<std::string> rates;
    std::string shown, restored;
    EXPECT_TRUE(Run<AmrSaveSettingsPage>(".amr", [&](SaveFormatOptionsDialog& d, AmrSaveSettingsPage& p) {
        rates = Items(p, kAmrBitrateListId);
        shown = SelectedText(p, kAmrBitrateListId);
        PickText(p, kAmrBitrateListId, "12.2");
        Press(d, kCmdOK);
    }));
    EXPECT_EQ(rates, (std::vector<std::string>(kAmrBitrates, kAmrBitrates + 8)));
    EXPECT_EQ(shown, "7.4");
    EXPECT_EQ(Stored("AMREncoder", "ModeRateSelection"), "7");
    Run<AmrSaveSettingsPage>(".amr", [&](SaveFormatOptionsDialog& d, AmrSaveSettingsPage& p) {
        Press(d, 102);
        restored = SelectedText(p, kAmrBitrateListId);
    });
    EXPECT_EQ(restored, "7.4");
    // Still the index from the first window: the restored "7.4" was shown, but the window was
    // cancelled.
    EXPECT_EQ(Stored("AMREncoder", "ModeRateSelection"), "7");
}

// Every control changed, then Cancel: the settings and the record are as they were.
TEST_F(SaveFormatPagesTest, CancelAfterChangingEveryControlLeavesTheFilesAlone)
{
    // A few values differ from the defaults beforehand, so a page that wrote its defaults or its
    // controls on Cancel would change the folder.
    Put("WavSettings", "Preset", "1");
    Put("FlacEncoder", "Compression", "3");
    Put("OPUSEncoder", "Biterate", "80");
    // Compared once, after all the windows have been closed, so a difference tells that one of
    // them wrote but not which. No window here presses a button of the frame: Run sends the
    // Cancel.
    const auto before = FolderBytes(folder_);
    EXPECT_FALSE(Run<WaveSaveSettingsPage>(".wav", [&](SaveFormatOptionsDialog&, WaveSaveSettingsPage& p) {
        PickText(p, kWaveEncodingListId, "A-LAW");
        PickText(p, kWaveChannelListId, "Mono");
        PickText(p, kWaveRateListId, "16000 Hz");
        Pick(p, kWaveSizeListId, 0);
        Press(p, kWaveDitherId);
        // Picked last, because a preset overwrites the lists changed before it.
        Pick(p, kWavePresetListId, kWavePresetMedium);
    }));
    EXPECT_FALSE(Run<FlacSaveSettingsPage>(".flac", [&](SaveFormatOptionsDialog&, FlacSaveSettingsPage& p) {
        Pick(p, kFlacCompressionListId, 0);
        LComboBox::SetText(&p, kFlacRateComboId, "8000 Hz");
        PickText(p, kFlacChannelListId, "Mono");
        Pick(p, kFlacDepthListId, 1);
        Press(p, kFlacDitherId);
    }));
    EXPECT_FALSE(Run<OpusSaveSettingsPage>(".opus", [&](SaveFormatOptionsDialog&, OpusSaveSettingsPage& p) {
        Press(p, kOpusConstrainedRadioId);
        // Set after the radio button, which is what enables the input.
        LInputUpDown::SetValue(p.view.get(), kOpusBitrateInputId, 200);
    }));
    // Opened by ".aifc", and the M4A page further down by ".m4b": further extensions that lead to
    // the same pages.
    EXPECT_FALSE(Run<AiffSaveSettingsPage>(".aifc", [&](SaveFormatOptionsDialog&, AiffSaveSettingsPage& p) {
        PickText(p, kAiffFormatListId, "CCITT A-Law");
        LComboBox::SetText(&p, kAiffRateComboId, "8000 Hz");
        PickText(p, kAiffChannelListId, "Stereo");
        Press(p, kAiffDitherId);
    }));
    EXPECT_FALSE(Run<QuickTimeSaveSettingsPage>(".mov", [&](SaveFormatOptionsDialog&, QuickTimeSaveSettingsPage& p) {
        PickText(p, kMovCodecListId, "PCM Uncompressed");
        LComboBox::SetText(&p, kMovRateComboId, "8000 Hz");
        Pick(p, kMovSizeListId, 2);
        PickText(p, kMovChannelListId, "Mono");
        // Reaches into the AAC page nested in this one, so a change there is covered as well, even
        // while the PCM part is the one chosen.
        PickText(p.aac, kAacProfileListId, "HE-AAC");
    }));
    EXPECT_FALSE(Run<M4aSaveSettingsPage>(".m4b", [&](SaveFormatOptionsDialog&, M4aSaveSettingsPage& p) {
        Press(p, kM4aAlacRadioId);
        LComboBox::SetText(&p, kM4aRateComboId, "8000 Hz");
        Pick(p, kM4aSizeListId, 2);
        PickText(p, kM4aChannelListId, "Mono");
        PickText(p.aac, kAacModeListId, "Constant Bitrate (CBR)");
        Pick(p.aac, kAacBitrateListId, 0);
        Pick(p.aac, kAacQualityListId, 0);
    }));
    EXPECT_FALSE(Run<AlacSaveSettingsPage>(".caf", [&](SaveFormatOptionsDialog&, AlacSaveSettingsPage& p) {
        LComboBox::SetText(&p, kAlacRateComboId, "8000 Hz");
        Pick(p, kAlacSizeListId, 2);
        PickText(p, kAlacChannelListId, "Mono");
    }));
    EXPECT_FALSE(Run<SpeexSaveSettingsPage>(".spx", [&](SaveFormatOptionsDialog&, SpeexSaveSettingsPage& p) {
        Press(p, kSpeexVbrRadioId);
        // These lists belong to options that are not chosen; they are moved too, since OK would
        // store them all.
        Pick(p, kSpeexPresetListId, 0);
        Pick(p, kSpeexCbrListId, 3);
        Pick(p, kSpeexVbrListId, 4);
        Pick(p, kSpeexAbrListId, 5);
        Press(p, kSpeexAgcId);
        Press(p, kSpeexDenoiseId);
    }));
    EXPECT_FALSE(Run<DctSaveSettingsPage>(".dct", [&](SaveFormatOptionsDialog&, DctSaveSettingsPage& p) {
        PickText(p, kDctRateListId, "8000 Hz");
        PickText(p, kDctChannelListId, "Mono");
    }));
    EXPECT_FALSE(Run<AmrSaveSettingsPage>(".amr", [&](SaveFormatOptionsDialog&, AmrSaveSettingsPage& p) {
        Pick(p, kAmrBitrateListId, 0);
    }));
    EXPECT_FALSE(Run<AuSaveSettingsPage>(".au", [&](SaveFormatOptionsDialog&, AuSaveSettingsPage& p) {
        PickText(p, kAuCodecListId, "aLaw");
        LComboBox::SetText(&p, kAuRateComboId, "8000 Hz");
        PickText(p, kAuChannelListId, "Mono");
    }));
    // Covers the settings and the WAV record together, as both lie in this folder; a new file
    // would show up as well as a changed one.
    EXPECT_EQ(FolderBytes(folder_), before);
}

} // namespace
