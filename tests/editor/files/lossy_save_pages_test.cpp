// The Musepack, WMA and Ogg Vorbis pages in their windows under the headless
// backend, worked through their controls; the Ogg page's questions answered
// by a scripted alert presenter; results read back from the settings store.

#include "editor/files/lossy_save_pages.h"

#include "editor/files/save_format_pages.h"
#include "editor/files/save_pages/au_save_settings_page.h"
#include "editor/files/save_pages/save_page_help.h"
#include "audio/io/save/save_registry.h"
#include "core/settings/settings_sections.h"
#include "platform/ui/alert.h"
#include "tests/editor/files/commands_test_helper.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/editor/files/save_format_test_helper.h"
#include "toolkit/window/base/geometry.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

using rawdialogs::Press;
using rawdialogs::Respond;
using rawdialogs::TipAt;
using savepages::FolderBytes;
using savepages::Pick;
using savepages::PickText;
using savepages::Put;
using savepages::SelectedText;
using savepages::Stored;

// Lists the entries in menu order, so a comparison covers wording and order together. Each one
// becomes a string of its own before the next call reuses the buffer.
std::vector<std::string> Items(LWindow& page, int32_t id)
{
    std::vector<std::string> items;
    char text[260];
    for (int i = 0; i < LPullDownList::GetItemCount(page.view.get(), id); ++i)
        items.push_back(LPullDownList::GetItemText(page.view.get(), id, i, text));
    return items;
}

bool On(LWindow& page, int32_t id)
{
    return LButton::GetState(page.view.get(), id) == 1;
}

// A control that is not found answers false, the same as a disabled one.
bool Enabled(LWindow& page, int32_t id)
{
    platform::View* v = LControl::Find(page.view.get(), id);
    return v && v->IsEnabled();
}

// A global because the link opener is a plain function with no fixture to reach. SetUp empties it,
// so the counts checked in a test are that test's own.
std::vector<std::string> gOpened;

// Stands in for the real opener: pressing Help only notes the address.
bool RecordLink(const char* url)
{
    gOpened.push_back(url);
    return true;
}

// Shared ground for the page tests: it installs the panel maker, a link recorder and a scripted
// alert presenter, and Run opens a dialog for one extension and hands its page to a script.
class LossyPagesTest : public savepages::SaveFormatDialogFixture
{
protected:
    void SetUp() override
    {
        SaveFormatDialogFixture::SetUp();
        SetSaveFormatPanelMaker(MakeSaveFormatPanel);
        SetSaveFormatLinkOpener(RecordLink);
        gOpened.clear();
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            std::string buttons;
            for (const std::string& b : alert.buttons)
                buttons += (buttons.empty() ? "" : "/") + b;
            // The whole alert is flattened to "message|details|button/button", so one string
            // comparison covers its texts as well as the buttons and their order.
            alerts_.push_back(alert.messageText + "|" + alert.informativeText + "|" + buttons);
            // Answers are used up from the front, one for each alert. With none left the reply is
            // 2, "Cancel", so an unplanned question is declined and still shows up in alerts_.
            const int answer = answers_.empty() ? 2 : answers_.front();
            if (!answers_.empty())
                answers_.pop_front();
            // Answers count from 1 and button codes from kAlertFirstButton: answer 1 gives the
            // first button, answer 2 the one after it.
            alert.Respond(platform::kAlertFirstButton + answer - 1);
        });
    }
    void TearDown() override
    {
        // The presenter captured this fixture by pointer, so it must be gone before the fixture
        // is.
        platform::SetAlertPresenter(nullptr);
        SetSaveFormatPanelMaker(nullptr);
        SetSaveFormatLinkOpener(nullptr);
        SaveFormatDialogFixture::TearDown();
    }

    // Opens the options dialog for an extension, lets the script work on its page and returns what
    // the dialog returned: true when the script's OK was accepted, false after a Cancel. Scripts
    // copy what they want to check into outer variables, because the page is used only while the
    // dialog is open.
    template <class Page>
    bool Run(const char* extension, std::function<void(SaveFormatOptionsDialog&, Page&)> script,
             uint8_t channels = 2)
    {
        bool ran = false;
        Respond<SaveFormatOptionsDialog>([&](SaveFormatOptionsDialog& d) {
            // The extension decides which page is built. If it is of another type the script is
            // skipped and the check on ran reports it.
            auto* page = dynamic_cast<Page*>(d.panel.get());
            ran = page != nullptr;
            if (page)
                script(d, *page);
            // Closes whatever the script left open, either because it pressed no closing button or
            // because OK was refused. Without this the dialog would stay up and the call below
            // would not come back.
            if (d.IsAlive())
                Press(d, kCmdCancel);
        });
        const bool result = ShowSaveFormatOptionsDialog(extension, "", nullptr, 44100, channels, true, {});
        EXPECT_TRUE(ran) << extension << ": the page was not there";
        return result;
    }

    // Grows over all the dialogs of one test; tests that check row by row clear it themselves.
    std::vector<std::string> alerts_;
    std::deque<int> answers_; // 1 "Continue", 2 "Cancel"
};

// ---- Musepack

TEST_F(LossyPagesTest, MpcQualityPresetsMapToQualityThreeToSeven)
{
    // The list runs from quality 3 to 7, so the entry's index is the quality less 3: a stored 5
    // shows the third entry. A stored 9 selects nothing, yet a pick followed by OK replaces it
    // with a proper value.
    const struct
    {
        const char* stored;
        const char* shown;
        const char* picked;
        const char* storedAfter;
    } rows[] = {
        {"7", "Insane (for archiving)", "Thumb (low/medium quality)", "3"},
        {"3", "Thumb (low/medium quality)", "Extreme (excellent quality)", "6"},
        {"5", "Standard (high quality)", "Insane (for archiving)", "7"},
        {"9", "", "Radio (medium quality)", "4"}, // out of range: nothing chosen
    };
    for (const auto& r : rows) {
        Put("MPCEncoder", "Quality", r.stored);
        std::string shown;
        std::vector<std::string> items;
        EXPECT_TRUE(Run<MPCEncoderPage>(".mpc", [&](SaveFormatOptionsDialog& d, MPCEncoderPage& p) {
            items = Items(p, kMpcQualityListId);
            shown = SelectedText(p, kMpcQualityListId);
            PickText(p, kMpcQualityListId, r.picked);
            Press(d, kCmdOK);
        }));
        EXPECT_EQ(shown, r.shown) << r.stored;
        EXPECT_EQ(Stored("MPCEncoder", "Quality"), r.storedAfter) << r.stored;
        EXPECT_EQ(items, (std::vector<std::string>{"Thumb (low/medium quality)", "Radio (medium quality)",
                                                   "Standard (high quality)", "Extreme (excellent quality)",
                                                   "Insane (for archiving)"}));
    }

    // Restore Defaults (102) changes the list only; Help opens topic 10138.
    Put("MPCEncoder", "Quality", "7");
    // Taken after the Put, so any later difference in the settings folder would come from the
    // dialog. The script presses neither OK nor Cancel, and Run ends it with Cancel.
    const auto before = FolderBytes(folder_);
    std::string restored;
    Run<MPCEncoderPage>(".mpc", [&](SaveFormatOptionsDialog& d, MPCEncoderPage& p) {
        Press(d, 102);
        restored = SelectedText(p, kMpcQualityListId);
        Press(d, kCmdHelp);
    });
    EXPECT_EQ(restored, "Standard (high quality)");
    EXPECT_EQ(FolderBytes(folder_), before);
    ASSERT_EQ(gOpened.size(), 1u);
    EXPECT_NE(gOpened[0].find("/kb/10138.html"), std::string::npos) << gOpened[0];
}

// ---- WMA

TEST_F(LossyPagesTest, WmaShowsTheStoredRecord)
{
    // Either sign is enough for "Match Source": a stored 0, or the match flag, which wins over a
    // concrete value. So 48000 with the flag set shows "Match Source", and so does a channel count
    // of 2 with its flag. A count of 5, which the list does not offer, shows as Stereo.
    const struct
    {
        const char *rate, *matchRate, *channels, *matchChannels, *bitRate;
        const char *rateShown, *channelsShown, *bitRateShown;
    } rows[] = {
        {"22050", "0", "1", "0", "96", "22050 Hz", "Mono", "96"},
        {"0", "0", "2", "0", "320", "Match Source", "Stereo", "320"},
        {"48000", "1", "0", "0", "32", "Match Source", "Match Source", "32"},
        {"8000", "0", "2", "1", "128", "8000 Hz", "Match Source", "128"},
        {"16000", "0", "5", "0", "160", "16000 Hz", "Stereo", "160"},
    };
    for (const auto& r : rows) {
        Put("WMAEncoder", "SampleRate", r.rate);
        Put("WMAEncoder", "MatchSourceSampleRate", r.matchRate);
        Put("WMAEncoder", "Channels", r.channels);
        Put("WMAEncoder", "MatchSourceChannels", r.matchChannels);
        Put("WMAEncoder", "BitRate", r.bitRate);
        std::string rate, channels, bitRate;
        Run<WMAEncoderPage>(".wma", [&](SaveFormatOptionsDialog&, WMAEncoderPage& p) {
            rate = SelectedText(p, kWmaRateListId);
            channels = SelectedText(p, kWmaChannelListId);
            bitRate = SelectedText(p, kWmaBitRateListId);
        });
        EXPECT_EQ(rate, r.rateShown) << r.rate;
        EXPECT_EQ(channels, r.channelsShown) << r.channels;
        EXPECT_EQ(bitRate, r.bitRateShown) << r.bitRate;
    }
}

TEST_F(LossyPagesTest, WmaStoresItsChoicesAndMatchSourceBothWays)
{
    // Nothing is reset between the rows. The first leaves both match flags at 1, so the second
    // also proves that picking a concrete rate and channel count writes them back to 0. "Match
    // Source" itself is stored as 0 with the flag at 1.
    const struct
    {
        const char *rate, *channels, *bitRate;
        std::vector<std::pair<const char*, const char*>> stored;
    } rows[] = {
        {"Match Source", "Match Source", "48",
         {{"SampleRate", "0"}, {"MatchSourceSampleRate", "1"}, {"Channels", "0"}, {"MatchSourceChannels", "1"},
          {"BitRate", "48"}}},
        {"11025 Hz", "Mono", "256",
         {{"SampleRate", "11025"}, {"MatchSourceSampleRate", "0"}, {"Channels", "1"}, {"MatchSourceChannels", "0"},
          {"BitRate", "256"}}},
        {"48000 Hz", "Stereo", "80",
         {{"SampleRate", "48000"}, {"MatchSourceSampleRate", "0"}, {"Channels", "2"}, {"MatchSourceChannels", "0"},
          {"BitRate", "80"}}},
    };
    // Filled again by each row and compared once after the loop.
    std::vector<std::string> rates, channels, bitRates;
    for (const auto& r : rows) {
        EXPECT_TRUE(Run<WMAEncoderPage>(".wma", [&](SaveFormatOptionsDialog& d, WMAEncoderPage& p) {
            rates = Items(p, kWmaRateListId);
            channels = Items(p, kWmaChannelListId);
            bitRates = Items(p, kWmaBitRateListId);
            PickText(p, kWmaRateListId, r.rate);
            PickText(p, kWmaChannelListId, r.channels);
            PickText(p, kWmaBitRateListId, r.bitRate);
            Press(d, kCmdOK);
        }));
        for (const auto& [key, value] : r.stored)
            EXPECT_EQ(Stored("WMAEncoder", key), value) << r.rate << " " << key;
    }
    EXPECT_EQ(rates, (std::vector<std::string>{"Match Source", "8000 Hz", "11025 Hz", "16000 Hz", "22050 Hz",
                                               "32000 Hz", "44100 Hz", "48000 Hz"}));
    EXPECT_EQ(channels, (std::vector<std::string>{"Match Source", "Mono", "Stereo"}));
    EXPECT_EQ(bitRates,
              (std::vector<std::string>{"32", "48", "64", "80", "96", "128", "160", "192", "256", "320"}));

    // Restore Defaults (103) sets the lists only; Cancel stores nothing.
    const auto before = FolderBytes(folder_);
    std::string rate, channel, bitRate;
    bool rowsLaidOut = true;
    Run<WMAEncoderPage>(".wma", [&](SaveFormatOptionsDialog& d, WMAEncoderPage& p) {
        // The last row left 48000 Hz, Stereo and 80 in the store, so the 44100 Hz and 128 read
        // below can only come from this button.
        Press(d, 103);
        rate = SelectedText(p, kWmaRateListId);
        channel = SelectedText(p, kWmaChannelListId);
        bitRate = SelectedText(p, kWmaBitRateListId);
        rowsLaidOut = d.AddsLayoutRows();
        Press(d, kCmdHelp);
    });
    EXPECT_EQ(rate, "44100 Hz");
    EXPECT_EQ(channel, "Stereo");
    EXPECT_EQ(bitRate, "128");
    EXPECT_FALSE(rowsLaidOut) << "the WMA frame keeps its builder's places";
    EXPECT_EQ(FolderBytes(folder_), before);
    ASSERT_EQ(gOpened.size(), 1u);
    EXPECT_NE(gOpened[0].find("/kb/10098.html"), std::string::npos) << gOpened[0];
}

// ---- Ogg Vorbis

void PutOgg(const char* quality, const char* channels, const char* maximum, const char* match = "0")
{
    // "Quality" holds the mode, not a level: 1 encodes by quality, 0 by a bitrate range. The level
    // is in "VBRQuality". The minimum is fixed at 96, so rows vary only the maximum.
    Put("OggEncoder", "Quality", quality);
    Put("OggEncoder", "Channels", channels);
    Put("OggEncoder", "VBRMinBitRate", "96");
    Put("OggEncoder", "VBRMaxBitRate", maximum);
    Put("OggEncoder", "MatchSourceChannels", match);
    // Every key in its normal form, so that opening the page writes nothing.
    Put("OggEncoder", "VBRQuality", "4");
    Put("OggEncoder", "StripComments", "0");
}

TEST_F(LossyPagesTest, OggOpensWithWhatTheEncoderCanMake)
{
    // Opening the page mends in silence what a pick would ask about. With range mode, 8 channels
    // and a maximum of 128, 7.1 drops to 5.1, and because 5.1 needs 224 the maximum rises as well;
    // OK then stores 6. Channel counts the list does not have, 3, 4, 5 and 7, become Stereo and
    // are stored as 2.
    const struct
    {
        const char *quality, *channels, *maximum, *match;
        const char *channelShown, *maximumShown;
        const char* storedChannelsAfterOk;
    } rows[] = {
        {"0", "6", "160", "0", "5.1", "224", "6"},  // range mode: 5.1 needs 224
        {"0", "8", "128", "0", "5.1", "224", "6"},  // range mode: no 7.1
        {"1", "8", "128", "0", "7.1", "128", "8"},  // quality mode keeps 7.1
        {"1", "6", "160", "0", "5.1", "160", "6"},  // quality mode: the maximum does not count
        {"1", "3", "128", "0", "Stereo", "128", "2"},
        {"1", "4", "128", "0", "Stereo", "128", "2"},
        {"0", "5", "128", "0", "Stereo", "128", "2"},
        {"1", "7", "128", "0", "Stereo", "128", "2"},
        {"1", "1", "128", "0", "Mono", "128", "1"},
        {"1", "6", "128", "1", "Match Source", "128", "6"}, // the old count stays
    };
    for (const auto& r : rows) {
        PutOgg(r.quality, r.channels, r.maximum, r.match);
        std::string channel, maximum;
        EXPECT_TRUE(Run<OggEncoderPage>(".ogg", [&](SaveFormatOptionsDialog& d, OggEncoderPage& p) {
            channel = SelectedText(p, kOggChannelListId);
            maximum = SelectedText(p, kOggMaxListId);
            Press(d, kCmdOK);
        }));
        EXPECT_EQ(channel, r.channelShown) << r.quality << " " << r.channels;
        EXPECT_EQ(maximum, r.maximumShown) << r.quality << " " << r.channels;
        EXPECT_EQ(Stored("OggEncoder", "Channels"), r.storedChannelsAfterOk) << r.quality << " " << r.channels;
        // The match flag must come through OK unchanged. In the row that sets it the channel count
        // of 6 stays stored beside it, although the list shows "Match Source".
        EXPECT_EQ(Stored("OggEncoder", "MatchSourceChannels"), r.match) << r.quality << " " << r.channels;
        // The alerts are not cleared between rows, so one question at any opening fails this and
        // the rows after it.
        EXPECT_TRUE(alerts_.empty()) << "opening asks nothing";
    }
}

// These four are in the form the presenter records and are compared whole, so spacing and
// punctuation count. Each question offers to change the other control, not the one just touched:
// picking 5.1 offers to raise the maximum.
constexpr const char* kLowFor51Max =
    "Maximum bitrate too low|Maximum bitrate too low for 5.1 Channels. If you wish to continue, Maximum bitrate "
    "will be changed to 224.|Continue/Cancel";
// Asked from the maximum list: the new maximum is kept and the channels give way.
constexpr const char* kLowFor51Stereo =
    "Maximum bitrate too low|Maximum bitrate too low for 5.1 Channels. If you wish to continue, Channels will be "
    "changed to Stereo.|Continue/Cancel";
// Asked from the channel list in range mode: 7.1 is kept and the mode gives way, which leaves the
// quality radio on.
constexpr const char* kVbr71Quality =
    "Variable Bitrate with 7.1 Channels|OGG Encoder cannot encode Variable Bitrate (VBR) with 7.1 Channels.If you "
    "wish to continue, VBR will be changed to constant bitrate|Continue/Cancel";
// Asked from the VBR radio: range mode is kept and 7.1 gives way to 5.1.
constexpr const char* kVbr71To51 =
    "Variable Bitrate with 7.1 Channels|OGG Encoder cannot encode Variable Bitrate (VBR) with 7.1 Channels.If you "
    "wish to continue, Channels will be changed to 5.1|Continue/Cancel";

TEST_F(LossyPagesTest, OggListsAskBeforeMakingWhatTheEncoderCannot)
{
    // The single control each row touches after the page has opened with the stored values.
    enum Act { kPickChannel, kPickMaximum, kClickVbr, kClickQuality };
    // One change can bring on a second without another question. In "VBR with 7.1, Continue" the
    // answer turns 7.1 into 5.1, which needs 224, so the maximum goes from 128 to 224 under the
    // same single alert. Cancel puts back the control that was touched: the list returns to its
    // former entry, or the quality radio comes on again.
    const struct
    {
        const char* name;
        const char *quality, *channels, *maximum; // stored
        Act act;
        const char* choice; // the entry picked
        // 1 is Continue and 2 is Cancel, as the presenter counts them.
        int answer;         // 0 none expected
        const char* question;
        const char *channelAfter, *maximumAfter;
        bool qualityOnAfter;
    } rows[] = {
        {"7.1 in range mode, Continue", "0", "2", "128", kPickChannel, "7.1", 1, kVbr71Quality, "7.1", "128", true},
        {"7.1 in range mode, Cancel", "0", "2", "128", kPickChannel, "7.1", 2, kVbr71Quality, "Stereo", "128", false},
        {"5.1 under 224, Continue", "0", "2", "160", kPickChannel, "5.1", 1, kLowFor51Max, "5.1", "224", false},
        {"5.1 under 224, Cancel", "0", "1", "160", kPickChannel, "5.1", 2, kLowFor51Max, "Mono", "160", false},
        {"5.1 at 224 asks nothing", "0", "2", "224", kPickChannel, "5.1", 0, "", "5.1", "224", false},
        {"7.1 in quality mode asks nothing", "1", "2", "128", kPickChannel, "7.1", 0, "", "7.1", "128", true},
        {"5.1 maximum to 192, Continue", "0", "6", "224", kPickMaximum, "192", 1, kLowFor51Stereo, "Stereo", "192",
         false},
        {"5.1 maximum to 192, Cancel", "0", "6", "224", kPickMaximum, "192", 2, kLowFor51Stereo, "5.1", "224",
         false},
        {"stereo maximum to 32 asks nothing", "0", "2", "224", kPickMaximum, "32", 0, "", "Stereo", "32", false},
        {"VBR with 5.1 raises the maximum", "1", "6", "128", kClickVbr, nullptr, 0, "", "5.1", "224", false},
        {"VBR with 7.1, Continue", "1", "8", "128", kClickVbr, nullptr, 1, kVbr71To51, "5.1", "224", false},
        {"VBR with 7.1, Cancel", "1", "8", "128", kClickVbr, nullptr, 2, kVbr71To51, "7.1", "128", true},
        {"VBR with stereo", "1", "2", "160", kClickVbr, nullptr, 0, "", "Stereo", "160", false},
        {"Quality from range mode", "0", "6", "224", kClickQuality, nullptr, 0, "", "5.1", "224", true},
    };
    for (const auto& r : rows) {
        PutOgg(r.quality, r.channels, r.maximum);
        // Both queues outlive a row: an old alert would spoil the count, and an unused answer
        // would go to the next row's question.
        alerts_.clear();
        answers_.clear();
        if (r.answer)
            answers_.push_back(r.answer);
        std::string channel, maximum;
        bool qualityOn = false, vbrOn = true;
        Run<OggEncoderPage>(".ogg", [&](SaveFormatOptionsDialog&, OggEncoderPage& p) {
            switch (r.act) {
            case kPickChannel:
                PickText(p, kOggChannelListId, r.choice);
                break;
            case kPickMaximum:
                PickText(p, kOggMaxListId, r.choice);
                break;
            case kClickVbr:
                Press(p, kOggVbrRadioId);
                break;
            case kClickQuality:
                Press(p, kOggQualityRadioId);
                break;
            }
            // Read while the page is still open, as Run then cancels the dialog. The rows judge
            // the controls and not the store.
            channel = SelectedText(p, kOggChannelListId);
            maximum = SelectedText(p, kOggMaxListId);
            qualityOn = On(p, kOggQualityRadioId);
            vbrOn = On(p, kOggVbrRadioId);
        });
        if (r.answer) {
            // An ASSERT, because the next line reads the first alert and there must be one.
            ASSERT_EQ(alerts_.size(), 1u) << r.name;
            EXPECT_EQ(alerts_[0], r.question) << r.name;
        } else {
            EXPECT_TRUE(alerts_.empty()) << r.name << ": " << (alerts_.empty() ? "" : alerts_[0]);
        }
        EXPECT_EQ(channel, r.channelAfter) << r.name;
        EXPECT_EQ(maximum, r.maximumAfter) << r.name;
        EXPECT_EQ(qualityOn, r.qualityOnAfter) << r.name;
        // Exactly one of the two radios may be on, also after a cancelled click.
        EXPECT_EQ(vbrOn, !r.qualityOnAfter) << r.name;
    }
}

TEST_F(LossyPagesTest, OggCancelPutsBackThePositionsOfWhenTheMenuOpened)
{
    // The remembered index is the one at the menu's opening, not the one at
    // the page's creation: two picks in a row, the second cancelled.
    PutOgg("0", "2", "224");
    // Only the 7.1 question has a scripted answer; the later one, about the maximum, gets the
    // presenter's default.
    answers_ = {2};
    std::string channel, maximum;
    Run<OggEncoderPage>(".ogg", [&](SaveFormatOptionsDialog&, OggEncoderPage& p) {
        PickText(p, kOggChannelListId, "Mono");
        PickText(p, kOggChannelListId, "7.1"); // asked, cancelled: back to Mono
        channel = SelectedText(p, kOggChannelListId);
        PickText(p, kOggChannelListId, "5.1");  // 224: nothing asked
        PickText(p, kOggMaxListId, "160");      // asked, answered Cancel by default
        maximum = SelectedText(p, kOggMaxListId);
    });
    // Read before 5.1 was picked, hence still Mono. Had the page gone back to the position it was
    // created with, this would be Stereo.
    EXPECT_EQ(channel, "Mono");
    EXPECT_EQ(maximum, "224");
    // Picking Mono, and 5.1 at a maximum of 224, raised nothing; only 7.1 and the drop to 160 did.
    EXPECT_EQ(alerts_.size(), 2u);
}

TEST_F(LossyPagesTest, OggApplyRefusesAReversedRangeAndStoresTheSevenKeys)
{
    // The minimum starts at 96 and the maximum at 128, so picking 160 as the minimum alone turns
    // the range round.
    PutOgg("0", "2", "128");
    bool openAfterOk = false;
    std::string tip;
    const auto before = FolderBytes(folder_);
    EXPECT_FALSE(Run<OggEncoderPage>(".ogg", [&](SaveFormatOptionsDialog& d, OggEncoderPage& p) {
        PickText(p, kOggMinListId, "160");
        Press(d, kCmdOK);
        // OK was refused, so the dialog is still there and the message can be read from the tip at
        // the maximum list. Run then cancels, which is why the result is false.
        openAfterOk = d.IsAlive();
        tip = TipAt(p, kOggMaxListId);
    }));
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(tip, "Your VBR maximum bitrate cannot be smaller than the minimum bitrate.");
    EXPECT_EQ(FolderBytes(folder_), before) << "nothing stored";

    // The same reversed range in quality mode does not count.
    EXPECT_TRUE(Run<OggEncoderPage>(".ogg", [&](SaveFormatOptionsDialog& d, OggEncoderPage& p) {
        // The refused run stored nothing, so this page opens with 96 to 128 again and the range
        // has to be reversed anew.
        PickText(p, kOggMinListId, "160");
        Press(p, kOggQualityRadioId);
        Pick(p, kOggQualityListId, 9);
        PickText(p, kOggChannelListId, "Mono");
        Press(p, kOggDiscardCommentsId);
        Press(d, kCmdOK);
    }));
    // The range goes to the store as it stands, 160 over 128, since quality mode does not check
    // it. Index 9 in the quality list is stored as 9, so the levels start at 0.
    const std::pair<const char*, const char*> stored[] = {
        {"Quality", "1"},  {"VBRQuality", "9"},    {"VBRMinBitRate", "160"},     {"VBRMaxBitRate", "128"},
        {"Channels", "1"}, {"StripComments", "1"}, {"MatchSourceChannels", "0"},
    };
    for (const auto& s : stored)
        EXPECT_EQ(Stored("OggEncoder", s.first), s.second) << s.first;
}

TEST_F(LossyPagesTest, OggRadiosEnableTheirListsAndRestoreDefaults)
{
    // Mode, channels, maximum, level and the comment switch all start away from their defaults, so
    // each one shows that Restore Defaults set it. The minimum is 96 before and after.
    PutOgg("0", "6", "224", "0");
    Put("OggEncoder", "VBRQuality", "8");
    Put("OggEncoder", "StripComments", "1");
    // Labels have no disabled state in this toolkit: the lists tell.
    struct State
    {
        // Whether each list can be used, taken once in range mode and once after the defaults are
        // back.
        bool qualityList, minList, maxList;
    } range{}, restored{};
    std::string quality, minimum, maximum, channel;
    bool qualityOn = false, vbrOn = true, discard = true;
    const auto before = FolderBytes(folder_);
    Run<OggEncoderPage>(".ogg", [&](SaveFormatOptionsDialog& d, OggEncoderPage& p) {
        auto state = [&] {
            return State{Enabled(p, kOggQualityListId), Enabled(p, kOggMinListId), Enabled(p, kOggMaxListId)};
        };
        range = state();
        // Each page has its own id for Restore Defaults: 104 here, 102 for Musepack and 103 for
        // WMA.
        Press(d, 104);
        restored = state();
        quality = SelectedText(p, kOggQualityListId);
        minimum = SelectedText(p, kOggMinListId);
        maximum = SelectedText(p, kOggMaxListId);
        channel = SelectedText(p, kOggChannelListId);
        qualityOn = On(p, kOggQualityRadioId);
        vbrOn = On(p, kOggVbrRadioId);
        discard = On(p, kOggDiscardCommentsId);
        Press(d, kCmdHelp);
    });
    // The mode decides which lists are live: range mode has minimum and maximum, quality mode just
    // the level. The defaults switch to quality mode, so all three turn over.
    EXPECT_FALSE(range.qualityList);
    EXPECT_TRUE(range.minList && range.maxList);
    EXPECT_TRUE(restored.qualityList);
    EXPECT_FALSE(restored.minList || restored.maxList);
    EXPECT_EQ(quality, "4");
    EXPECT_EQ(minimum, "96");
    EXPECT_EQ(maximum, "128");
    EXPECT_EQ(channel, "Match Source");
    EXPECT_TRUE(qualityOn);
    EXPECT_FALSE(vbrOn);
    EXPECT_FALSE(discard);
    EXPECT_EQ(FolderBytes(folder_), before) << "Restore Defaults and Cancel store nothing";
    ASSERT_EQ(gOpened.size(), 1u);
    EXPECT_NE(gOpened[0].find("/kb/10096.html"), std::string::npos) << gOpened[0];
}

TEST_F(LossyPagesTest, AuDialogWorksOnTheCallersRecord)
{
    const struct
    {
        int button;
        const char* caption;
        bool result;
        uint32_t codecAfter;
        const char* storedCodec;
    } rows[] = {
        {kCmdOK, "Export", true, 2, "2"},
        {kCmdCancel, nullptr, false, 0, "<none>"},
    };
    for (const auto& r : rows) {
        AuSaveSettings record;
        std::string title, caption;
        // Run is not used here, because this dialog is opened by a different function that takes
        // the caller's record and a button caption.
        Respond<SaveFormatOptionsDialog>([&](SaveFormatOptionsDialog& d) {
            title = d.nsWindow->Title();
            char text[260];
            caption = LControl::GetText(&d, kCmdOK, text);
            PickText(*d.panel, kAuCodecListId, "aLaw");
            Press(d, r.button);
        });
        EXPECT_EQ(ShowAUEncoderDialog(&record, nullptr, r.caption), r.result);
        EXPECT_EQ(title, "AU Encoder Options");
        EXPECT_EQ(caption, r.caption ? r.caption : "OK");
        EXPECT_EQ(record.codecIndex, r.codecAfter);
        EXPECT_EQ(Stored("AuEncoder", "CodecIndex"), r.storedCodec);
        // The OK row has stored a codec. Left in place it would make the Cancel row find "2" where
        // it expects no key.
        DeleteSettingsSection(kSettingsCurrentUser, "AuEncoder");
    }
}

// ---- AU: "Match Source" reaches the writer as the sound's rate

std::string SoxRate(const std::string& path)
{
    // The error output is dropped, so a file that soxi cannot read gives an empty text and fails
    // the comparison with the expected rate.
    std::string out = cmdtest::Shell("soxi -r '" + path + "' 2>/dev/null");
    // The line end is stripped to leave the bare number; the test for empty comes first because
    // back() needs a character.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

TEST_F(LossyPagesTest, AuMatchSourceRateIsTheSoundsRateInTheFile)
{
    // The page stores the choice, and the sink is then created with the sound's rate. "Match
    // Source" lets that rate through, so 8000 stays 8000, while a concrete 11025 overrides the
    // sound's 22050 in the file.
    const struct
    {
        const char* picked; // the rate combo's text on OK
        int32_t soundRate;
        const char* fileRate;
    } rows[] = {
        {"Match Source", 22050, "22050"},
        {"Match Source", 8000, "8000"},
        {"11025 Hz", 22050, "11025"},
    };
    Put("AuEncoder", "SampleRate", "44100"); // an older choice that must not win
    for (const auto& r : rows) {
        EXPECT_TRUE(Run<AuSaveSettingsPage>(".au", [&](SaveFormatOptionsDialog& d, AuSaveSettingsPage& p) {
            // The rate is a combo box with a text of its own, so the text is set directly instead
            // of picking a list entry.
            LComboBox::SetText(&p, kAuRateComboId, r.picked);
            Press(d, kCmdOK);
        }));
        const std::string path = folder_ + "/take.au";
        {
            // The inner block ends the sink's life before soxi opens the file, so the rate is read
            // from a finished file.
            LSoundSink sink;
            CreateSoundFileSink(&sink, path.c_str(), uint32_t(r.soundRate), 1);
            ASSERT_FALSE(sink->HasFailed()) << r.picked;
            // The file may keep the stored channel count: frames are the sink's own.
            const LSoundTime frames = 4000;
            // Sized by the sink's channel count, not the 1 asked for above: with two channels,
            // 4000 frames take 8000 samples, and a mono buffer would be read past its end.
            std::vector<float> samples(size_t(frames) * sink->GetChannels(), 0.25f);
            sink->Write(samples.data(), frames);
        }
        EXPECT_EQ(SoxRate(path), r.fileRate) << r.picked << " at " << r.soundRate;
    }
}

} // namespace
