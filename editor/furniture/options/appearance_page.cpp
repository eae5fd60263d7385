/*
 * Fills two settings tabs from the current user's stored settings and writes them back on OK. The
 * first tab is driven by one table of check boxes: building, showing and saving take the caption,
 * section and key from there, and a rule per box says what an absent value means. BuildControls
 * makes the controls, Create sets their states and OnOK stores them, so a change stays in the
 * controls until OK. The second tab handles a single either-or choice with two radio buttons and
 * also records that the choice was changed.
 */
#include "editor/furniture/options/appearance_page.h"

#include "core/settings/auto_action_setting.h"
#include "core/settings/feature_flags.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/time_ruler.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"

#include <cstddef>
#include <string>

namespace {

enum class Missing
{
    kOff,
    kOn,
    kBeatMarks,
    // The feature flag counts only while the key does not exist.
    kKeyFlag,
    // The feature flag counts while the key is absent or holds an empty text.
    kFilesFlag,
};

struct Box
{
    int32_t id;
    const char* text;
    const char* section;
    const char* key;
    Missing missing;
};

// In page order; the boxes stand 26 points apart from y 14 (34614 does not exist).
constexpr Box kBoxes[] = {
    {34600, "Auto rearrange file windows so they are all visible", "Settings", "AutoArrangeWindows",
     Missing::kOff},
    {34601, "Maximize newly opened file windows if others are maximized", "Settings", "MaximizeWindows",
     Missing::kOff},
    {34602, "Show Bookmark List every time a new bookmark is created", "Settings", "ShowBookmarkList",
     Missing::kOn},
    {34603, "Show Decibel (db) markers on waveforms by default", "Settings", "ShowDBLines", Missing::kOff},
    {34604, "Show Audio Beat markers", "Settings", "ShowBeatMarks", Missing::kBeatMarks},
    {34605, "Show Custom Tool Tab", "Settings", "ShowCustomTab", Missing::kOn},
    {34606, "Auto add region after pasting clip", "Settings", "MarkPastedClip", Missing::kOn},
    {34607, "Show start screen", "Settings", "ShowStartScreen", Missing::kOff},
    {34608, "Show the Magnifier Tool beneath the waveform", "Settings", "ShowMagnifyWin", Missing::kOn},
    {34609, "Show top tools context menu for waveform selections", "Settings", "MSelContextMenu",
     Missing::kOn},
    {34610, "Show Spectrum Analyzer", "FreqSpectrum", "Show", Missing::kOn},
    {34611, "Show notification if Recording is too loud", "Settings", "InfoBarWarnRecordingTooLoud",
     Missing::kOn},
    {34612, "Show warning for regions not yet saved when closing the file window ", "Settings",
     "RegionsWarnUserWhenClosing", Missing::kOn},
    {34613, "Prompt when a CD is inserted", "Settings", "WarnWhenCdIsLoaded", Missing::kOn},
    {34615, "Auto detect music key signature when a file is opened", "Settings", "AutoDetectKeyOnLoad",
     Missing::kKeyFlag},
    {34616, "Show transcript edit when clip is classified as voice", "TranscriptBtn", "bEnabled",
     Missing::kOn},
    {34617, "Show Multiple Files Button when loading multiple files", "Settings",
     "MultipleFilesButtonEnabled", Missing::kFilesFlag},
};

const Box* FindBox(int32_t id)
{
    for (const Box& b : kBoxes)
        if (b.id == id)
            return &b;
    return nullptr;
}

// Returns whether the key exists and puts its text in out. A missing key and an empty one both
// read as an empty text, so existence is asked separately; only kKeyFlag needs the difference.
bool ReadValue(const char* section, const char* key, std::string* out)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "", value);
    *out = value;
    char full[kSettingKeySize];
    MakeSettingKey(full, section, key);
    return SettingExists(kSettingsCurrentUser, full);
}

bool MultipleFilesFlag()
{
    // The static keeps the first answer until the program ends, so a later change of the flag is
    // not seen here.
    static const bool on = IsFeatureVariantOn("Lc9i");
    return on;
}

bool InitialState(const Box& b)
{
    std::string value;
    const bool stored = ReadValue(b.section, b.key, &value);
    switch (b.missing) {
    case Missing::kBeatMarks:
        return IsShowBeatMarksEnabled();
    case Missing::kKeyFlag:
        // A stored key decides, even empty (off).
        if (stored)
            return !value.empty() && value != "0";
        return IsFeatureVariantOn("Xdrh");
    case Missing::kFilesFlag:
        if (!value.empty())
            return value != "0";
        return MultipleFilesFlag();
    case Missing::kOn:
        if (b.id == kAppearanceTranscriptId)
            return AutoActionSetting("TranscriptBtn", true, true).IsEnabled();
        // Only an exact "0" turns the box off: missing, empty, "1" and "00" all show it on. The
        // last return of this function differs only in showing a missing or empty value as off.
        return value.empty() || value != "0";
    case Missing::kOff:
        break;
    }
    return !value.empty() && value != "0";
}

} // namespace

KRAppearanceOptionsPage::KRAppearanceOptionsPage(bool variant)
    : KROptionsPage(kOptionsAppearancePage), keyDetection(variant)
{
}

void KRAppearanceOptionsPage::BuildControls(int x, int y)
{
    int k = 0;
    for (const Box& b : kBoxes) {
        if (b.id == kAppearanceKeyDetectionId && !keyDetection) {
            // With y at 0 the skipped row is k 14 at 378, and the next box still lands at 14 + 26
            // * 15 = 404, just as when the key box is shown.
            ++k; // its row stays empty
            continue;
        }
        LButton::CreateCheckBox(this, b.id, b.text, x + 18, y + 14 + 26 * k, 552, 21);
        ++k;
    }
}

void KRAppearanceOptionsPage::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    beatMarksPending = false;
    for (const Box& b : kBoxes) {
        if (b.id == kAppearanceKeyDetectionId && !keyDetection)
            continue;
        LButton::SetState(v, b.id, InitialState(b) ? 1 : 0);
    }
    UpdateControls();
}

void KRAppearanceOptionsPage::UpdateControls()
{
    platform::View* v = view.get();
    if (!v)
        return;
    // The two arrangements exclude each other; rearranging wins.
    if (LButton::GetState(v, kAppearanceArrangeId) == 1) {
        LButton::SetState(v, kAppearanceMaximizeId, 0);
        LControl::Enable(this, kAppearanceMaximizeId, false);
    } else {
        LControl::Enable(this, kAppearanceMaximizeId, true);
    }
    // Tested after the first block has cleared the maximize box, so with both boxes stored as on
    // only rearranging is left, and its own box stays enabled.
    if (LButton::GetState(v, kAppearanceMaximizeId) == 1) {
        LButton::SetState(v, kAppearanceArrangeId, 0);
        LControl::Enable(this, kAppearanceArrangeId, false);
    } else {
        LControl::Enable(this, kAppearanceArrangeId, true);
    }
}

void KRAppearanceOptionsPage::OnCommand(int command, int extraDetail)
{
    // Each click on the box counts, so clicking twice restores the state but leaves the mark set.
    if (command == kAppearanceBeatMarksId)
        beatMarksPending = true;
    KROptionsPage::OnCommand(command, extraDetail);
    UpdateControls();
}

bool KRAppearanceOptionsPage::OnOK()
{
    platform::View* v = view.get();
    if (!v)
        return true;
    // Precondition: the id is one from kBoxes, because FindBox gives null for others.
    auto write = [v](int32_t id) {
        const Box* b = FindBox(id);
        WriteSettingString(kSettingsCurrentUser, b->section, b->key,
                           LButton::GetState(v, id) == 1 ? "1" : "0");
    };
    // Stored before the message goes out, because the message carries no value of its own: both
    // arguments are 0.
    write(kAppearanceStartScreenId);
    if (platform::View* ownerView = GetOwnerView(v))
        SendInterWinMessage(ownerView, kStartScreenSettingMessage, 0, 0);
    for (int32_t id : {34600, 34601, 34602, 34603, 34604, 34605, 34606})
        write(id);
    WriteSettingString(kSettingsCurrentUser, "BeatMarks", "Pending", beatMarksPending ? "1" : "0");
    for (int32_t id : {34608, 34610, 34609, 34611, 34612, 34613})
        write(id);
    // Without the variant the box was not made, and writing its state would store a choice the
    // user was not offered.
    if (keyDetection)
        write(kAppearanceKeyDetectionId);
    write(kAppearanceTranscriptId); // the transcript action is always available
    write(kAppearanceLastId);
    return true;
}

KRMouseOptionsPage::KRMouseOptionsPage() : KROptionsPage(kOptionsMousePage) {}

void KRMouseOptionsPage::BuildControls(int x, int y)
{
    LTextStatic::CreateAt(this, kMouseTitleId, "Zoom Options", {}, x + 18, y + 14, 552, 21);
    LButton::StartRadioGroup(this);
    LButton::CreateRadioButton(this, kMouseCursorId, "Zoom to playback cursor", x + 18, y + 40, 552, 21);
    LButton::CreateRadioButton(this, kMouseLocationId, "Zoom to mouse location", x + 18, y + 66, 552, 21);
}

namespace {

// Missing, empty and "0" mean the playback cursor; other text, such as "1" or "00", means the
// mouse location.
bool ZoomToMouseStored()
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "bZoomToMouse", "", value);
    return value[0] != 0 && !(value[0] == '0' && value[1] == 0);
}

} // namespace

void KRMouseOptionsPage::Create()
{
    platform::View* v = view.get();
    if (!v)
        return;
    const bool mouse = ZoomToMouseStored();
    LButton::SetState(v, kMouseLocationId, mouse ? 1 : 0);
    LButton::SetState(v, kMouseCursorId, mouse ? 0 : 1);
}

bool KRMouseOptionsPage::OnOK()
{
    platform::View* v = view.get();
    if (!v)
        return true;
    const bool mouse = LButton::GetState(v, kMouseLocationId) == 1;
    // Has to compare before the new choice is written below, or the two would match and the change
    // mark would not be set. The mark is set to "1" here and not taken back.
    if (mouse != ZoomToMouseStored())
        WriteSettingString(kSettingsCurrentUser, "Settings", "bZoomTypeChanged", "1");
    WriteSettingString(kSettingsCurrentUser, "Settings", "bZoomToMouse", mouse ? "1" : "0");
    return true;
}
