/*
 * Checks the raw and VOX settings dialogs from layout to stored result. The layout tests mostly
 * call the layout functions on a recording window, while the others run the real dialog and act as
 * its user in a Respond callback, which has to be registered before the call that opens the
 * dialog. Inside the callback, Choose sets the controls, Read copies out what they show, and a
 * press on OK or Cancel ends the run. The assertions that follow compare those copies, the record
 * passed in and the settings store, which Stored reads back. The last test takes the same dialog
 * through a whole file open.
 */
#include "editor/files/raw_settings_dialogs.h"

#include "audio/io/raw/raw_file.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"
#include "platform/ui/controls.h"
#include "platform/ui/list_controls.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/tooltip.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/layout/layout_cells.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using rawdialogs::Press;
using rawdialogs::Respond;
using rawdialogs::TipAt;

std::string Stored(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "<none>", value);
    return value;
}

// What the panel shows.
struct Shown
{
    // The three selected texts come first, then the full item lists in display order. They are
    // string copies, so they can be compared after the dialog is gone.
    std::string format, rate, channels;
    std::vector<std::string> formats, rates, channelItems;
};

// Reads the live controls, so it has to be called from the Respond callback while the dialog is
// still open.
Shown Read(RawFormatSettingsPanel& panel)
{
    Shown s;
    platform::View* v = panel.view.get();
    // The getters below share this buffer, so each result is turned into a string before the next
    // call can overwrite it.
    char text[260];
    s.format = LPullDownList::GetItemText(v, kRawFormatListId, LPullDownList::GetSelectedIndex(v, kRawFormatListId),
                                          text);
    // The rate is free text and need not match a list item, so it is read as text and not through
    // a selected index as the two pull-down lists are.
    s.rate = LComboBox::GetText(v, kRawRateComboId, text);
    s.channels = LPullDownList::GetItemText(v, kRawChannelsListId,
                                            LPullDownList::GetSelectedIndex(v, kRawChannelsListId), text);
    for (int i = 0; i < LPullDownList::GetItemCount(v, kRawFormatListId); ++i)
        s.formats.push_back(LPullDownList::GetItemText(v, kRawFormatListId, i, text));
    // The combo box keeps its items in its manager. If the control is absent or of another class
    // the loop does not run and the rates stay empty, which fails the caller's list comparison
    // instead of crashing here.
    auto* combo = dynamic_cast<LCocoaComboBoxImpl*>(LControl::Find(v, kRawRateComboId));
    for (int i = 0; combo && i < combo->manager()->getItemCount(); ++i)
        s.rates.push_back(combo->manager()->getItemText(text, i, true));
    for (int i = 0; i < LPullDownList::GetItemCount(v, kRawChannelsListId); ++i)
        s.channelItems.push_back(LPullDownList::GetItemText(v, kRawChannelsListId, i, text));
    return s;
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class RawSettingsDialogTest : public ToolkitUiWithSettings
{
};

// Calls the panel's layout function directly at origin 0,0 in a fixed window, without running a
// dialog, so the expected frames are plain numbers.
TEST_F(RawSettingsDialogTest, PanelControlsSitAtTheirPlaces)
{
    RecordingWindow w;
    w.Open({100, 100, 700, 300});
    LayoutRawFormatControls(&w, 0, 0, false);
    struct Case
    {
        int32_t id;
        platform::Rect frame;
    } cases[] = {
        {kRawFormatLabelId, {18, 16, 261, 21}},
        {kRawRateLabelId, {18, 46, 262, 21}},
        {kRawChannelsLabelId, {18, 78, 261, 21}},
    };
    for (const Case& c : cases) {
        platform::View* v = LControl::Find(w.view.get(), c.id);
        // This has to be an ASSERT: the next line dereferences the view, and a null would end the
        // whole test program.
        ASSERT_NE(v, nullptr) << c.id;
        EXPECT_EQ(v->Frame(), c.frame) << c.id;
    }
    // For the three value controls the position and width are fixed here; their height is left
    // open, unlike that of the labels above.
    struct ListCase
    {
        int32_t id;
        float x, y, width;
    } lists[] = {{kRawFormatListId, 280, 14, 262}, {kRawRateComboId, 280, 44, 262}, {kRawChannelsListId, 280, 76, 262}};
    for (const ListCase& c : lists) {
        platform::View* v = LControl::Find(w.view.get(), c.id);
        ASSERT_NE(v, nullptr) << c.id;
        EXPECT_EQ(v->Frame().x, c.x) << c.id;
        EXPECT_EQ(v->Frame().y, c.y) << c.id;
        EXPECT_EQ(v->Frame().width, c.width) << c.id;
    }
    // A plain pull-down list would pass the frame checks above, but users must be able to type a
    // rate that is not in the list, so the class is checked too.
    EXPECT_NE(dynamic_cast<LCocoaComboBoxImpl*>(LControl::Find(w.view.get(), kRawRateComboId)), nullptr);
    auto* label = dynamic_cast<platform::TextLabel*>(LControl::Find(w.view.get(), kRawRateLabelId));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "Sample rate:");
}

// Shown in its dialog the panel lays its three rows out as a table: each
// label-and-control row a nested table of weight 0.3, labels in one column
// 20 average characters wide at the margin, the controls after a gap over
// the rest of the width, rows top to bottom.
TEST_F(RawSettingsDialogTest, PanelRowsAreWeightedNestedTables)
{
    // The raw and VOX variants share one panel, and the layout must come out the same for both.
    for (bool vox : {false, true}) {
        RawAudioSettings record{44100, 2, 3, false, false};
        // Proves that the callback ran. Without it, a dialog that did not open would skip all the
        // checks inside and the test would still pass.
        bool checked = false;
        Respond<RawAudioSettingsDialog>([&](RawAudioSettingsDialog& d) {
            RawFormatSettingsPanel& p = d.panel;
            const int32_t rows[3][2] = {{kRawFormatLabelId, kRawFormatListId},
                                        {kRawRateLabelId, kRawRateComboId},
                                        {kRawChannelsLabelId, kRawChannelsListId}};
            int weighted = 0;
            // A std::function, because the lambda has to call itself by name. A weighted cell is
            // counted and not entered, while a plain nested table is searched further, so the rows
            // are found at whatever depth of plain tables they sit.
            std::function<void(LGUILayoutTable*)> walk = [&](LGUILayoutTable* t) {
                for (LGUILayoutRow* r = t->FirstRow(); r; r = r->next)
                    for (LGUILayoutCell* cell = r->firstCell; cell; cell = cell->next)
                        if (auto* w = dynamic_cast<LGUIWeightedNestedTable*>(cell)) {
                            EXPECT_DOUBLE_EQ(w->weight, 0.3);
                            // The table holds the same weight as a whole number too: 0.3 appears
                            // as 30.
                            EXPECT_EQ(w->horizontalWeight, 30);
                            std::vector<int32_t> ids;
                            w->CollectIds(&ids);
                            EXPECT_EQ(ids.size(), 2u) << "a label and its control";
                            ++weighted;
                        } else if (auto* inner = dynamic_cast<LGUILayoutTable*>(cell)) {
                            walk(inner);
                        }
            };
            walk(&p.rootTable);
            EXPECT_EQ(weighted, 3);
            // Character widths are in device pixels but frames are not, so each frame value is
            // multiplied by the backing scale before it is compared. With a width of 13 pixels and
            // a scale of 2, the margin of two characters is 26 pixels, which is a label x of 13.
            const double cw = p.charWidthPixels, s = GetBackingScaleFactor(p.view.get());
            double labelX = -1, controlX = -1, lastY = -1;
            for (auto& row : rows) {
                platform::Rect label = LControl::Find(p.view.get(), row[0])->Frame();
                platform::Rect control = LControl::Find(p.view.get(), row[1])->Frame();
                // The first row sets the two column positions, with -1 meaning not yet set; the
                // later rows have to match them exactly.
                if (labelX < 0) {
                    labelX = label.x;
                    controlX = control.x;
                }
                EXPECT_EQ(label.x, labelX) << row[0];
                EXPECT_NEAR(label.x * s, std::round(2 * cw), 1) << "at the margin";
                EXPECT_EQ(control.x, controlX) << row[1];
                // The label column and the gap are rounded separately and then added. At 13 pixels
                // per character that is 260 + 16 = 276 pixels; the tolerance of 2 leaves room for
                // the rounding of both parts.
                EXPECT_NEAR((control.x - label.x) * s, std::round(20 * cw) + std::round(1.25 * cw), 2) << row[1];
                EXPECT_NEAR((control.x + control.width) * s, p.view->Frame().width * s - std::round(2 * cw), 2)
                    << "to the right margin";
                // Starting from -1, each label must lie below the one before, which checks the
                // order of the rows without fixing their heights.
                EXPECT_GT(label.y, lastY) << row[0];
                lastY = label.y;
            }
            checked = true;
            // Closes the dialog; until then the call that runs it does not return.
            Press(d, kCmdCancel);
        });
        RunRawEncoderOptionsDialog(nullptr, &record, vox ? kVoxAudioSection : kRawAudioSection, vox, nullptr);
        EXPECT_TRUE(checked);
    }
}

// Compares the two button layouts over the same panel. In the encoder form Restore Defaults stands
// in the button row at 134; in the open form it keeps a row of its own at 118 and the buttons move
// down by 32 to 166.
TEST_F(RawSettingsDialogTest, ButtonRowsOfBothForms)
{
    struct Case
    {
        bool openForm;
        float row;
    } cases[] = {{false, 134}, {true, 166}};
    for (const Case& c : cases) {
        RecordingWindow w;
        w.Open({100, 100, 700, 300});
        if (c.openForm)
            LayoutOpenSettingsButtons(&w, 0, 0, true);
        else
            LayoutEncoderOptionsButtons(&w, 0, 0, true);
        for (int32_t id : {kCmdHelp, kCmdCancel, kCmdOK}) {
            platform::View* v = LControl::Find(w.view.get(), id);
            ASSERT_NE(v, nullptr) << id;
            EXPECT_EQ(v->Frame().y, c.row) << id << " open " << c.openForm;
        }
        // The horizontal place of OK and the height of Help do not depend on the form, so one
        // number serves both cases.
        EXPECT_EQ(LControl::Find(w.view.get(), kCmdOK)->Frame().x, 444);
        EXPECT_EQ(LControl::Find(w.view.get(), kCmdHelp)->Frame().height, 21);
        platform::View* restore = LControl::Find(w.view.get(), kRawRestoreDefaultsId);
        ASSERT_NE(restore, nullptr);
        auto* restoreButton = dynamic_cast<platform::Button*>(restore);
        ASSERT_NE(restoreButton, nullptr);
        EXPECT_EQ(restoreButton->title, "Restore Defaults");
        platform::View* remember = LControl::Find(w.view.get(), kRawRememberId);
        if (c.openForm) {
            // Restore Defaults keeps its row; the check box joins the buttons.
            EXPECT_EQ(restore->Frame(), (platform::Rect{18, 118, 157, 21}));
            ASSERT_NE(remember, nullptr);
            EXPECT_EQ(dynamic_cast<platform::Button*>(remember)->title, "Remember for next files");
            EXPECT_EQ(remember->Frame().y, c.row);
        } else {
            EXPECT_EQ(restore->Frame().y, c.row);
            EXPECT_EQ(remember, nullptr);
        }
        platform::View* separator = LControl::Find(w.view.get(), kDialogSeparatorId);
        ASSERT_NE(separator, nullptr);
        // The separator must lie within the 20 units above the buttons. For the open form that
        // means between 146 and 166, which also keeps it below Restore Defaults, whose bottom edge
        // is 118 + 21 = 139.
        EXPECT_LT(separator->Frame().y, c.row);
        EXPECT_GT(separator->Frame().y, c.row - 20);
    }
}

TEST_F(RawSettingsDialogTest, PanelShowsTheRecord)
{
    // The order matters beyond display: a codec number is an index into this list, so codec 5
    // shows "8 bit signed". Moving an entry would change the meaning of settings already stored.
    const std::vector<std::string> formats = {"Dialogic ADPCM",          "G711 uLaw",
                                              "G711 aLaw",               "16 bit PCM (Intel Endian)",
                                              "8 bit unsigned",          "8 bit signed",
                                              "16 bit PCM (Big Endian)", "32 bit float (Intel Endian)",
                                              "32 bit float (Big Endian)"};
    const std::vector<std::string> rates = {"Match Source", "6000 Hz",  "8000 Hz",  "11025 Hz", "16000 Hz",
                                            "22050 Hz",     "24000 Hz", "32000 Hz", "44100 Hz", "48000 Hz",
                                            "64000 Hz",     "88200 Hz", "96000 Hz", "176400 Hz", "192000 Hz"};
    const std::vector<std::string> channels = {"Match Source", "Mono", "Stereo", "5.1", "7.1"};
    struct Case
    {
        // The values are rate, channels, codec, the flag to follow the source's channels and the
        // flag to follow its rate. So {48000, 6, 7, false, true} shows "Match Source" in spite of
        // its 48000, and 6 channels as "5.1". A rate of 0 also shows "Match Source", an unlisted
        // 12345 is shown as text, and 4 channels, which have no item, show as "Stereo".
        RawAudioSettings record;
        bool vox;
        const char *format, *rate, *channels;
    } cases[] = {
        {{22050, 2, 5, false, false}, false, "8 bit signed", "22050 Hz", "Stereo"},
        {{8000, 1, 0, false, false}, true, "Dialogic ADPCM", "8000 Hz", "Mono"},
        {{48000, 6, 7, false, true}, false, "32 bit float (Intel Endian)", "Match Source", "5.1"},
        {{0, 8, 8, false, false}, false, "32 bit float (Big Endian)", "Match Source", "7.1"},
        {{12345, 3, 1, true, false}, false, "G711 uLaw", "12345 Hz", "Match Source"},
        {{44100, 4, 6, false, false}, false, "16 bit PCM (Big Endian)", "44100 Hz", "Stereo"},
        // A codec the list does not hold shows the variant's default.
        {{8000, 1, 12, false, false}, true, "Dialogic ADPCM", "8000 Hz", "Mono"},
        {{8000, 1, -1, false, false}, false, "16 bit PCM (Intel Endian)", "8000 Hz", "Mono"},
    };
    for (const Case& c : cases) {
        // Each case works on its own copy, because the dialog takes a pointer it may write
        // through.
        RawAudioSettings record = c.record;
        Shown shown;
        std::string title;
        Respond<RawAudioSettingsDialog>([&](RawAudioSettingsDialog& d) {
            shown = Read(d.panel);
            title = d.nsWindow->Title();
            Press(d, kCmdCancel);
        });
        // The section stays the raw one even for the VOX cases: variant and section are separate
        // arguments. That is why the store check at the end needs to look at one section only.
        EXPECT_FALSE(RunRawEncoderOptionsDialog(nullptr, &record, kRawAudioSection, c.vox, nullptr));
        EXPECT_EQ(shown.format, c.format) << c.format;
        EXPECT_EQ(shown.rate, c.rate) << c.format;
        EXPECT_EQ(shown.channels, c.channels) << c.format;
        EXPECT_EQ(shown.formats, formats);
        EXPECT_EQ(shown.rates, rates);
        EXPECT_EQ(shown.channelItems, channels);
        EXPECT_EQ(title, c.vox ? "VOX Encoder Options" : "Raw Encoder Options");
    }
    // Cancel wrote nothing.
    EXPECT_EQ(Stored("RawAudio", "Codec"), "<none>");
    EXPECT_EQ(Stored("RawAudio", "SampleRate"), "<none>");
}

// One OK press with the controls set as a user would.
struct Choice
{
    // An index into the format list, which is also the codec number that gets stored.
    int format;
    // Null leaves the combo box as the dialog filled it.
    const char* rateText;
    // An index into the channel list and not a channel count: 0 is Match Source, 1 Mono, 2 Stereo,
    // 3 is 5.1 and 4 is 7.1.
    int channelItem;
};

void Choose(RawFormatSettingsPanel& panel, const Choice& c)
{
    platform::View* v = panel.view.get();
    LPullDownList::SetSelectedIndex(v, kRawFormatListId, c.format);
    // The combo box is set through the panel, whereas the pull-down lists are set through its
    // view.
    if (c.rateText)
        LComboBox::SetText(&panel, kRawRateComboId, c.rateText);
    LPullDownList::SetSelectedIndex(v, kRawChannelsListId, c.channelItem);
}

// Follows a choice into the store. Channel items become counts, so item 3 is stored as 6 and item
// 4 as 8, and a rate is accepted with or without " Hz". Both ends of the range, 6000 and 196000,
// pass. "Match Source" sets its flag and keeps the record's rate, 32000 in the sixth case; when
// that rate is 0, the variant's default is stored instead, 8000 for VOX and 44100 for raw. A typed
// "0" counts as Match Source.
TEST_F(RawSettingsDialogTest, OkStoresTheChoiceInTheSection)
{
    struct Case
    {
        bool vox;
        RawAudioSettings start;
        Choice choice;
        const char *rate, *channels, *codec, *matchRate, *matchChannels;
    } cases[] = {
        {false, {44100, 1, 3, false, false}, {6, "11025 Hz", 2}, "11025", "2", "6", "0", "0"},
        {false, {44100, 1, 3, false, false}, {1, "22050", 3}, "22050", "6", "1", "0", "0"},
        {false, {44100, 2, 3, false, false}, {8, "192000 Hz", 4}, "192000", "8", "8", "0", "0"},
        {false, {44100, 2, 3, false, false}, {4, "6000 Hz", 1}, "6000", "1", "4", "0", "0"},
        {false, {44100, 2, 3, false, false}, {5, "196000", 1}, "196000", "1", "5", "0", "0"},
        // Following the source keeps a usable rate for opens.
        {false, {32000, 2, 3, false, false}, {3, "Match Source", 0}, "32000", "2", "3", "1", "1"},
        {true, {0, 1, 0, false, false}, {0, "Match Source", 1}, "8000", "1", "0", "1", "0"},
        {false, {0, 1, 3, false, false}, {3, "0", 2}, "44100", "2", "3", "1", "0"},
    };
    for (const Case& c : cases) {
        const char* section = c.vox ? kVoxAudioSection : kRawAudioSection;
        RawAudioSettings record = c.start;
        Respond<RawAudioSettingsDialog>([&](RawAudioSettingsDialog& d) {
            Choose(d.panel, c.choice);
            Press(d, kCmdOK);
        });
        EXPECT_TRUE(RunRawEncoderOptionsDialog(nullptr, &record, section, c.vox, nullptr)) << c.choice.rateText;
        EXPECT_EQ(Stored(section, "SampleRate"), c.rate) << c.choice.rateText;
        EXPECT_EQ(Stored(section, "Channels"), c.channels) << c.choice.rateText;
        EXPECT_EQ(Stored(section, "Codec"), c.codec) << c.choice.rateText;
        EXPECT_EQ(Stored(section, "MatchSourceSampleRate"), c.matchRate) << c.choice.rateText;
        EXPECT_EQ(Stored(section, "MatchSourceChannels"), c.matchChannels) << c.choice.rateText;
        // The record handed in is the one stored.
        RawAudioSettings back = ReadRawAudioSettings(section);
        EXPECT_EQ(back.sampleRate, record.sampleRate);
        EXPECT_EQ(back.codec, record.codec);
        EXPECT_EQ(back.channels, record.channels);
    }
}

// 5999 and 196001 lie one step outside the range whose ends the test above accepts; the others are
// further out, one of them negative.
TEST_F(RawSettingsDialogTest, RatesOutsideTheRangeAreRefusedAtTheComboBox)
{
    for (const char* rate : {"5000 Hz", "5999", "196001 Hz", "-8000", "2000000"}) {
        RawAudioSettings record;
        std::string tip;
        bool stillOpen = false;
        RawAudioSettings during;
        Respond<RawAudioSettingsDialog>([&](RawAudioSettingsDialog& d) {
            Choose(d.panel, {7, rate, 1});
            Press(d, kCmdOK);
            // The tooltip belongs to the open dialog, so it is read right after the refused OK and
            // before Cancel closes the window.
            tip = TipAt(d.panel, kRawRateComboId);
            stillOpen = d.IsAlive() && d.IsShown();
            // A copy taken while the dialog is open. The choice asks for codec 7 and a fresh
            // record holds 3, so a refused OK that had already written its values would show up as
            // 7.
            during = record;
            // A refused OK does not end the dialog, so this press is needed for the run to return.
            Press(d, kCmdCancel);
        });
        EXPECT_FALSE(RunRawEncoderOptionsDialog(nullptr, &record, kRawAudioSection, false, nullptr)) << rate;
        EXPECT_EQ(tip, "Please select a sample rate between 6000 and 196000.") << rate;
        EXPECT_TRUE(stillOpen) << rate;
        EXPECT_EQ(during.codec, 3) << "a refused OK leaves the record";
        EXPECT_EQ(Stored("RawAudio", "SampleRate"), "<none>") << rate;
        EXPECT_EQ(Stored("RawAudio", "Codec"), "<none>") << rate;
    }
}

// A stored record the reader could not use is refused as it stands, and a
// stored codec outside the list is replaced by the format's default on OK.
TEST_F(RawSettingsDialogTest, StoredRecordsOutsideTheRangesNeverPassUnchanged)
{
    // Written straight to the store, past the dialog's own check: the rate is below 6000 and codec
    // 12 is not in the list.
    WriteRawAudioSettings({5000, 1, 12, false, false}, kVoxAudioSection);
    RawAudioSettings record = ReadRawAudioSettings(kVoxAudioSection);
    std::string tip, shownRate;
    Respond<RawAudioSettingsDialog>([&](RawAudioSettingsDialog& d) {
        char text[260];
        shownRate = LComboBox::GetText(d.panel.view.get(), kRawRateComboId, text);
        // The first OK goes in with untouched controls, so the refusal concerns the stored rate
        // itself. Only the rate is then corrected, and the second OK goes through.
        Press(d, kCmdOK);
        tip = TipAt(d.panel, kRawRateComboId);
        LComboBox::SetText(&d.panel, kRawRateComboId, "8000 Hz");
        Press(d, kCmdOK);
    });
    EXPECT_TRUE(RunRawEncoderOptionsDialog(nullptr, &record, kVoxAudioSection, true, nullptr));
    EXPECT_EQ(shownRate, "5000 Hz");
    EXPECT_EQ(tip, "Please select a sample rate between 6000 and 196000.");
    EXPECT_EQ(Stored("VoxAudio", "SampleRate"), "8000");
    // Codec 12 became 0, the VOX default, although the user did not touch the format list.
    EXPECT_EQ(Stored("VoxAudio", "Codec"), "0");
}

TEST_F(RawSettingsDialogTest, RestoreDefaultsChangesOnlyTheControls)
{
    struct Case
    {
        bool vox, openForm;
        const char* format;
    } cases[] = {
        {false, false, "16 bit PCM (Intel Endian)"},
        {true, false, "Dialogic ADPCM"},
        {false, true, "16 bit PCM (Intel Endian)"},
        {true, true, "Dialogic ADPCM"},
    };
    for (const Case& c : cases) {
        // Three codecs are in play so that the outcomes can be told apart: 5 in the record, 7
        // chosen by hand, and 3 or 0 as the variant's default.
        RawAudioSettings record{22050, 2, 5, false, false};
        Shown shown;
        bool remember = false;
        Respond<RawAudioSettingsDialog>([&](RawAudioSettingsDialog& d) {
            Choose(d.panel, {7, "48000 Hz", 4});
            Press(d, kRawRestoreDefaultsId);
            shown = Read(d.panel);
            Press(d, kCmdCancel);
        });
        const char* section = c.vox ? kVoxAudioSection : kRawAudioSection;
        // Both forms run the same dialog class, so the one callback registered above serves either
        // call.
        bool ok = c.openForm ? RunRawOpenSettingsDialog(nullptr, &record, section, c.vox, &remember)
                             : RunRawEncoderOptionsDialog(nullptr, &record, section, c.vox, nullptr);
        EXPECT_FALSE(ok);
        EXPECT_EQ(shown.format, c.format);
        EXPECT_EQ(shown.rate, "Match Source");
        EXPECT_EQ(shown.channels, "Match Source");
        EXPECT_EQ(record.codec, 5) << "nothing is saved until OK";
        EXPECT_EQ(Stored(section, "Codec"), "<none>");
    }
}

TEST_F(RawSettingsDialogTest, OpenFormsCarryTheirTitlesAndTheRememberBox)
{
    for (bool vox : {false, true}) {
        const char* section = vox ? kVoxAudioSection : kRawAudioSection;
        RawAudioSettings record = ReadRawAudioSettings(section);
        bool remember = false;
        // Copied between the two OK presses, because the second one writes the creator's bool
        // again.
        bool rememberAfterRefusal = false;
        std::string title;
        Respond<RawAudioSettingsDialog>([&](RawAudioSettingsDialog& d) {
            title = d.nsWindow->Title();
            LButton::SetState(d.view.get(), kRawRememberId, 1);
            // The format is the variant's own default, 0 for VOX and 3 for raw, so that the rate
            // is the sole reason for the refusal.
            Choose(d.panel, {vox ? 0 : 3, "5000 Hz", 1});
            Press(d, kCmdOK);
            // Refused, yet the creator already knows the box.
            rememberAfterRefusal = remember;
            LButton::SetState(d.view.get(), kRawRememberId, 0);
            Choose(d.panel, {vox ? 0 : 3, "16000 Hz", 1});
            Press(d, kCmdOK);
        });
        EXPECT_TRUE(RunRawOpenSettingsDialog(nullptr, &record, section, vox, &remember));
        EXPECT_EQ(title, vox ? "VOX Settings" : "RAW Settings");
        EXPECT_TRUE(rememberAfterRefusal);
        EXPECT_FALSE(remember) << "the later OK with the box cleared";
        EXPECT_EQ(Stored(section, "SampleRate"), "16000");

        // Cancel leaves the creator's bool and the section alone.
        remember = true;
        Respond<RawAudioSettingsDialog>([&](RawAudioSettingsDialog& d) {
            LButton::SetState(d.view.get(), kRawRememberId, 0);
            Choose(d.panel, {1, "8000 Hz", 2});
            Press(d, kCmdCancel);
        });
        EXPECT_FALSE(RunRawOpenSettingsDialog(nullptr, &record, section, vox, &remember));
        EXPECT_TRUE(remember);
        EXPECT_EQ(Stored(section, "SampleRate"), "16000");
    }
}

TEST_F(RawSettingsDialogTest, OkCarriesTheCreatorsLabel)
{
    // The cast gives both elements the type const char*; with a bare nullptr the compiler could
    // not deduce one element type for the list. A null label stands for the plain "OK".
    for (const char* label : {"Save", static_cast<const char*>(nullptr)}) {
        RawAudioSettings record;
        std::string shown;
        Respond<RawAudioSettingsDialog>([&](RawAudioSettingsDialog& d) {
            shown = dynamic_cast<platform::Button*>(LControl::Find(d.view.get(), kCmdOK))->title;
            Press(d, kCmdCancel);
        });
        RunRawEncoderOptionsDialog(nullptr, &record, kRawAudioSection, false, label);
        EXPECT_EQ(shown, label ? label : "OK");
    }
}

// An interactive open of a headerless file asks through the dispatch's
// settings stage and opens with what the dialog left; Cancel cancels.
TEST_F(RawSettingsDialogTest, InteractiveOpenAsksForTheSettings)
{
    std::string path = folder_ + "/take.raw";
    {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // Sixteen bytes make the expected lengths easy to follow: 16 frames as 8-bit mono, 16 / 4
        // = 4 frames as 16-bit stereo, and 16 / 2 = 8 frames as 16-bit mono.
        uint8_t bytes[16] = {};
        ASSERT_EQ(write(fd, bytes, sizeof bytes), 16);
        close(fd);
    }
    // The stages are set for the whole program, so the present set is kept here and put back at
    // the end of the test.
    LOpenStages saved = GetOpenStages();
    LOpenStages stages = saved;
    stages.raw = OpenRawAudioFile;
    stages.rawDialog = AskRawOpenSettings;
    SetOpenStages(stages);

    // Each open starts from stored settings that would give the reader no rate.
    struct Case
    {
        Choice choice;
        bool confirm;
        int result;
        int32_t rate;
        LSoundTime length;
    } cases[] = {
        {{5, "16000 Hz", 1}, true, kOpenDone, 16000, 16},
        {{3, "8000 Hz", 2}, true, kOpenDone, 8000, 4},
        // Following the source: the opener still gets a usable rate.
        {{3, "Match Source", 1}, true, kOpenDone, 44100, 8},
        {{5, "22050 Hz", 1}, false, kOpenCancelled, 0, 0},
    };
    for (const Case& c : cases) {
        // Written again for each case, because an OK in the case before has stored its own choice
        // in this section.
        WriteRawAudioSettings({0, 1, 3, false, false}, kRawAudioSection);
        Respond<RawAudioSettingsDialog>([&](RawAudioSettingsDialog& d) {
            Choose(d.panel, c.choice);
            Press(d, c.confirm ? kCmdOK : kCmdCancel);
        });
        LNullTaskContext inner;
        // The second argument makes the open interactive. The quiet context further down leaves it
        // out, and there the stored 11025 Hz is used without a dialog.
        LOpenTaskContext ctx(&inner, true, nullptr);
        LSoundSource s;
        EXPECT_EQ(OpenSoundFile(s, path.c_str(), &ctx, true, ""), c.result) << c.choice.rateText;
        // A cancelled open leaves no sound to question, so the checks on the source are skipped.
        if (c.result != kOpenDone)
            continue;
        EXPECT_EQ(s->GetStatus(), 0);
        EXPECT_EQ(s->GetRate(), c.rate) << c.choice.rateText;
        EXPECT_EQ(s->GetLength(), c.length) << c.choice.rateText;
    }
    // Not interactive: no dialog, the stored settings.
    WriteRawAudioSettings({11025, 1, 5, false, false}, kRawAudioSection);
    LNullTaskContext inner;
    LOpenTaskContext quiet(&inner);
    LSoundSource s;
    EXPECT_EQ(OpenSoundFile(s, path.c_str(), &quiet, true, ""), kOpenDone);
    EXPECT_EQ(s->GetRate(), 11025);
    SetOpenStages(saved);
}

} // namespace
