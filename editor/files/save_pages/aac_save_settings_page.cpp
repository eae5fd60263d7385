/*
 * Shows the AAC settings as four lists and moves their values between the controls, a record and
 * the settings store. LoadAacSaveSettings fills the record, Create selects its values in the
 * lists, and Save reads the lists back and writes both the store and the record. The chosen
 * profile decides which bitrates are offered, so a profile change refills that list. The chosen
 * mode decides whether the bitrate or the quality list is enabled.
 */
#include "editor/files/save_pages/aac_save_settings_page.h"

#include "core/formats/rounding.h"
#include "core/settings/settings_store.h"
#include "editor/files/save_pages/save_page_controls.h"
#include "editor/files/save_pages/save_page_help.h"
#include "editor/files/save_pages/save_page_layout.h"
#include "editor/files/save_pages/save_page_settings.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/dialogs/list_layout_cells.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/layout/native_rows.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace formatpage;

namespace {

constexpr const char* kAacSection = "AACEncoder";
const char* const kAacProfiles[3] = {"AAC-LC", "HE-AAC", "HE-AAC V2"};
const char* const kAacModes[4] = {"Constant Bitrate (CBR)", "Average Bitrate (ABR)",
                                  "Constrained Variable Bitrate (CVBR)", "True Variable Bitrate (VBR)"};
// One row per entry of kAacProfiles, in the same order, since the profile's index picks the row.
const std::vector<int> kAacBitrates[3] = {
    {32, 40, 48, 56, 64, 72, 80, 96, 112, 128, 144, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640, 768, 960},
    {16, 24, 28, 32, 40, 48, 56, 64, 72, 80, 96, 112, 128, 144, 160, 192, 224, 256},
    {16, 24, 28, 32, 40, 48},
};
// Selected by text, so each entry has to occur in its profile's row above: 128 in the first, 80 in
// the second, 48 in the third.
const char* const kAacDefaultBitrates[3] = {"128", "80", "48"};
// The index of the last entry of kAacModes; it has to move along when that list is reordered.
constexpr int32_t kAacTrueVbr = 3;

// Places the controls at fixed offsets from x and y. When the page lays out its rows,
// LayoutAacPage arranges the same controls again by their ids, so both functions must name the
// same set.
void BuildAacPage(LWindow* page, int x, int y, bool)
{
    if (!page)
        return;
    ApplyDarkTheme(page);
    LGroup::CreateAt(page, kAacGroupId, "AAC Settings", x + 18, y + 10, 524, 180);
    ListRow(page, kAacProfileLabelId, "Profile:", kAacProfileListId, x + 12, y + 34, true);
    ListRow(page, kAacModeLabelId, "Bitrate Control Mode:", kAacModeListId, x + 12, y + 64, true);
    ListRow(page, kAacBitrateLabelId, "Bitrate (kbps):", kAacBitrateListId, x + 12, y + 94, true);
    ListRow(page, kAacQualityLabelId, "VBR Quality:", kAacQualityListId, x + 12, y + 124, true);
    Label(page, kAacNoteId, " (Higher quality = Larger file)", x + 292, y + 152, 240);
}

// The AAC page's rows in its group, the note under the quality list.
void LayoutAacPage(LLayoutWindow* page)
{
    if (!page->view)
        return;
    const double cw = page->charWidthPixels, line = page->charHeightPixels;
    const double labelColumns = 26;
    page->rootTable.DeleteRows();
    page->rootTable.Reset(page);
    // Margins follow the character size: with characters 8 wide and 16 high, 2 * 8 gives 16 at the
    // sides and 0.94 * 16 = 15.04 gives 15 above and below.
    LGUILayoutTable* table =
        page->rootTable.AddMarginTable(RoundAddHalfTruncate(2 * cw), RoundAddHalfTruncate(0.94 * line),
                                       RoundAddHalfTruncate(2 * cw), RoundAddHalfTruncate(0.94 * line));
    const int32_t rows[4][2] = {{kAacProfileLabelId, kAacProfileListId},
                                {kAacModeLabelId, kAacModeListId},
                                {kAacBitrateLabelId, kAacBitrateListId},
                                {kAacQualityLabelId, kAacQualityListId}};
    LGroupBoxTable* group = AddGroupRows(page, table, kAacGroupId, rows, 4, labelColumns);
    group->BeginRow();
    group->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0));
    group->EndRow();
    group->BeginRow();
    LGUILayoutTable* note = AddWeightedNestedTable(group, page, 0.3);
    // Two empty cells push the note to the right, past the label column: at a character width of 8
    // they take 26 * 8 = 208 and 1.25 * 8 = 10 pixels.
    note->AddCell(new LGUILayoutCell(RoundAddHalfTruncate(labelColumns * cw), 0, 0, 0));
    note->AddCell(new LGUILayoutCell(RoundAddHalfTruncate(1.25 * cw), 0, 0, 0));
    note->AddCell(new LGUILayoutControlCell(kAacNoteId, WidestNativeControl(page, kAacNoteId),
                                            RoundAddHalfTruncate(1.23 * line), 100, 0, 0, 1));
    group->End();
    page->rootTable.AddFillerRow();
}

} // namespace

namespace formatpage {

// The key names must stay the same as in LoadAacSaveSettings. Bitrate and quality are both written
// whatever the mode, so the value the mode does not use is still there after switching back.
void WriteAacRecord(const AacSaveSettings& a)
{
    WriteSettingNumber(kAacSection, "Profile", a.profile);
    WriteSettingNumber(kAacSection, "BitRateControlMode", a.bitRateControlMode);
    WriteSettingNumber(kAacSection, "ABRBitRate", a.bitRate);
    WriteSettingNumber(kAacSection, "VBRQuality", a.vbrQuality);
}

} // namespace formatpage

// A key that is not stored yields the default given here. Ranges are not checked at this point:
// Create replaces a profile above 2 or a mode above 3 when it selects, and the cast keeps only the
// low 16 bits, so 65664 would become 128.
AacSaveSettings LoadAacSaveSettings()
{
    AacSaveSettings a;
    a.profile = StoredByte(kAacSection, "Profile", 0);
    a.bitRateControlMode = StoredByte(kAacSection, "BitRateControlMode", 1);
    a.bitRate = uint16_t(ReadSettingInt(kAacSection, "ABRBitRate", 128));
    a.vbrQuality = uint16_t(ReadSettingInt(kAacSection, "VBRQuality", 100));
    return a;
}

void AacSaveSettingsPage::GetPanelSize(int32_t* width, int32_t* height) const
{
    *width = 560;
    *height = 200;
}

LDialogBuildFunction AacSaveSettingsPage::BuildFunction() const
{
    return BuildAacPage;
}

// Refills the bitrate list for a profile and keeps the chosen rate if the new row has it. Going
// from AAC-LC to HE-AAC, 64 stays selected; 320 is not in the second row, so 80 is selected
// instead.
void AacSaveSettingsPage::FillBitrates(int32_t profile)
{
    // Also covers -1, the index of a list without a selection, which would otherwise read outside
    // the table.
    if (profile < 0 || profile > 2)
        profile = 0;
    platform::View* v = ViewOf(this);
    char kept[260];
    // Has to be read before the items are deleted, as the selection goes with them.
    SelectedText(this, kAacBitrateListId, kept);
    LPullDownList::DeleteAllItems(v, kAacBitrateListId);
    for (int kbps : kAacBitrates[profile])
        LPullDownList::AddItem(v, kAacBitrateListId, std::to_string(kbps).c_str());
    const int found = kept[0] ? LPullDownList::FindItem(v, kAacBitrateListId, kept) : -1;
    if (found >= 0)
        LPullDownList::SetSelectedIndex(v, kAacBitrateListId, found);
    else
        LPullDownList::SelectItemWithText(v, kAacBitrateListId, kAacDefaultBitrates[profile]);
}

void AacSaveSettingsPage::Create()
{
    platform::View* v = ViewOf(this);
    if (!v || !record)
        return;
    FillList(this, kAacProfileListId, kAacProfiles, 3);
    LPullDownList::SetSelectedIndex(v, kAacProfileListId, record->profile <= 2 ? record->profile : 0);
    FillList(this, kAacModeListId, kAacModes, 4);
    LPullDownList::SetSelectedIndex(v, kAacModeListId, record->bitRateControlMode <= 3 ? record->bitRateControlMode : 1);
    // The profile must be selected by now, because it decides which rates are listed; the stored
    // rate can only be looked up after that.
    FillBitrates(LPullDownList::GetSelectedIndex(v, kAacProfileListId));
    const int stored = LPullDownList::FindItem(v, kAacBitrateListId, std::to_string(record->bitRate).c_str());
    // A stored rate the profile does not offer leaves FillBitrates' choice in place: 128 with
    // HE-AAC V2 shows 48.
    if (stored >= 0)
        LPullDownList::SetSelectedIndex(v, kAacBitrateListId, stored);
    LPullDownList::DeleteAllItems(v, kAacQualityListId);
    for (int q = 0; q <= 100; q += 10)
        LPullDownList::AddItem(v, kAacQualityListId, std::to_string(q).c_str());
    LPullDownList::SelectItemWithText(v, kAacQualityListId, std::to_string(record->vbrQuality).c_str());
    // Attached after the lists are filled, so the selections made above come before either command
    // is set.
    LPullDownList::SetSelectionChangeCommand(v, kAacProfileListId, kAacProfileChanged);
    LPullDownList::SetSelectionChangeCommand(v, kAacModeListId, kAacModeChanged);
    if (laysOutRows)
        LayoutAacPage(this);
}

void AacSaveSettingsPage::UpdateControls()
{
    // Exactly one of the two lists ends up enabled. Any mode but the last, and also no selection,
    // gives the bitrate list.
    const bool trueVbr = LPullDownList::GetSelectedIndex(ViewOf(this), kAacModeListId) == kAacTrueVbr;
    LControl::Enable(this, kAacBitrateListId, !trueVbr);
    LControl::Enable(this, kAacQualityListId, trueVbr);
}

// Treats all four lists alike and ignores the mode; only UpdateControls chooses between bitrate
// and quality.
void AacSaveSettingsPage::EnableLists(bool enable)
{
    for (int32_t id : {kAacProfileListId, kAacModeListId, kAacBitrateListId, kAacQualityListId})
        LControl::Enable(this, id, enable);
}

void AacSaveSettingsPage::OnCommand(int command, int extraDetail)
{
    if (command == kAacProfileChanged) {
        FillBitrates(LPullDownList::GetSelectedIndex(ViewOf(this), kAacProfileListId));
        return;
    }
    if (command == kAacModeChanged)
        return; // UpdateControls follows every command
    LSaveFormatPanel::OnCommand(command, extraDetail);
}

bool AacSaveSettingsPage::Save()
{
    platform::View* v = ViewOf(this);
    if (!v || !record)
        return false;
    // Works on a copy, so a list without a selection leaves that field at the record's value. The
    // disabled list is read too, since its text remains selected.
    AacSaveSettings a = *record;
    const int profile = LPullDownList::GetSelectedIndex(v, kAacProfileListId);
    const int mode = LPullDownList::GetSelectedIndex(v, kAacModeListId);
    if (profile >= 0)
        a.profile = uint8_t(profile);
    if (mode >= 0)
        a.bitRateControlMode = uint8_t(mode);
    char text[260];
    if (*SelectedText(this, kAacBitrateListId, text))
        a.bitRate = uint16_t(strtol(text, nullptr, 10));
    if (*SelectedText(this, kAacQualityListId, text))
        a.vbrQuality = uint16_t(strtol(text, nullptr, 10));
    WriteAacRecord(a);
    *record = a;
    return true;
}

// The profile goes back to AAC-LC before its rates are listed.
void AacSaveSettingsPage::RestoreDefaults()
{
    platform::View* v = ViewOf(this);
    LPullDownList::SetSelectedIndex(v, kAacProfileListId, 0);
    LPullDownList::SetSelectedIndex(v, kAacModeListId, 1);
    FillBitrates(0);
    // Needed although the list was just refilled: FillBitrates keeps a rate that the first row
    // also has, so 48 chosen under HE-AAC V2 would otherwise stay.
    LPullDownList::SelectItemWithText(v, kAacBitrateListId, "128");
    LPullDownList::SelectItemWithText(v, kAacQualityListId, "50");
}

void AacSaveSettingsPage::ShowHelp()
{
    OpenSaveFormatHelpArticle(10089);
}
