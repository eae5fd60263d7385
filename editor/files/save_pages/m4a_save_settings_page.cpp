/*
 * Builds and runs the M4A panel, where two radio buttons choose between AAC and ALAC. The build
 * function makes the native controls; Create fills them from the record, places the embedded AAC
 * page below them and then lays both out. UpdateControls enables the part that belongs to the
 * chosen codec and disables the other. Save collects the values in a copy and replaces the record
 * only once the rows have been read.
 */
#include "editor/files/save_pages/m4a_save_settings_page.h"

#include "core/formats/rounding.h"
#include "editor/files/save_pages/quick_time_page_parts.h"
#include "editor/files/save_pages/save_page_controls.h"
#include "editor/files/save_pages/save_page_help.h"
#include "editor/files/save_pages/save_page_layout.h"
#include "editor/files/save_pages/save_page_lists.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/paint/dialogs/list_layout_cells.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/layout/layout_cells.h"
#include "toolkit/window/layout/native_rows.h"

#include <algorithm>

using namespace formatpage;

namespace {

// Tops in points from the panel's top. The ALAC group is 120 high, so it ends at 70 + 120 = 190
// and the AAC page starts 10 points below it.
constexpr int kM4aAlacTop = 70, kM4aAacTop = 200;

void BuildM4aPage(LWindow* page, int x, int y, bool)
{
    if (!page)
        return;
    ApplyDarkTheme(page);
    LGroup::CreateAt(page, kM4aCodecGroupId, "Codec", x + 18, y + 10, 524, 52);
    LButton::StartRadioGroup(page);
    LButton::CreateRadioButton(page, kM4aAacRadioId, "Advanced Audio Coding (AAC)", x + 30, y + 32, 250, 21);
    LButton::CreateRadioButton(page, kM4aAlacRadioId, "Apple Lossless (ALAC)", x + 290, y + 32, 240, 21);
    LGroup::CreateAt(page, kM4aAlacGroupId, "ALAC Settings", x + 18, y + kM4aAlacTop, 524, 120);
    ComboRow(page, kM4aRateLabelId, "Sample Rate:", kM4aRateComboId, x + 12, y + kM4aAlacTop + 24, true);
    ListRow(page, kM4aSizeLabelId, "Sample Size:", kM4aSizeListId, x + 12, y + kM4aAlacTop + 54, true);
    ListRow(page, kM4aChannelLabelId, "Channels:", kM4aChannelListId, x + 12, y + kM4aAlacTop + 84, true);
}

// The codec choice and the ALAC rows in their groups, then the AAC page,
// whose own margins part it from the groups above.
void LayoutM4aPage(LLayoutWindow* page, LEmbeddedWindow* aac)
{
    if (!page->view)
        return;
    const double cw = page->charWidthPixels, line = page->charHeightPixels;
    const int32_t lineHeight = RoundAddHalfTruncate(1.23 * line);
    // Starts from an empty table, so laying out again does not add a second set of rows.
    page->rootTable.DeleteRows();
    page->rootTable.Reset(page);
    LGUILayoutTable* table = page->rootTable.AddMarginTable(
        RoundAddHalfTruncate(2 * cw), RoundAddHalfTruncate(0.94 * line), RoundAddHalfTruncate(2 * cw), 0);
    LGroupBoxTable* codec = AddSubTableRow(table, kM4aCodecGroupId);
    codec->Begin(page);
    codec->BeginRow();
    LGUILayoutTable* radios = AddWeightedNestedTable(codec, page, 0.3);
    for (int32_t id : {kM4aAacRadioId, kM4aAlacRadioId}) {
        if (id != kM4aAacRadioId)
            radios->AddCell(new LGUILayoutCell(RoundAddHalfTruncate(1.25 * cw), 0, 0, 0));
        // Each button gets the larger of its ideal and its measured width, and at least one text
        // line of height, so that its caption has room.
        radios->AddCell(new LGUILayoutControlCell(id,
                                                  std::max(LButton::GetCheckBoxIdealWidth(page, id),
                                                           WidestNativeControl(page, id)),
                                                  std::max(lineHeight, TallestNativeControl(page, id)), 50, 0, 0,
                                                  1));
    }
    codec->End();
    table->BeginRow();
    table->AddCell(new LGUILayoutCell(0, RoundAddHalfTruncate(0.59 * line), 100, 0));
    table->EndRow();
    const int32_t rows[3][2] = {{kM4aRateLabelId, kM4aRateComboId},
                                {kM4aSizeLabelId, kM4aSizeListId},
                                {kM4aChannelLabelId, kM4aChannelListId}};
    // AddGroupRows hands the group back still open; End closes it here before the AAC page gets
    // its row.
    AddGroupRows(page, table, kM4aAlacGroupId, rows, 3, 20)->End();
    page->rootTable.BeginRow();
    auto* inner = new LGUILayoutWindowCell(aac, 0, 0, 100, 0);
    inner->sizeFromChild = true;
    page->rootTable.AddCell(inner);
    page->rootTable.EndRow();
    page->rootTable.AddFillerRow();
}

} // namespace

void M4aSaveSettingsPage::GetPanelSize(int32_t* width, int32_t* height) const
{
    *width = 560;
    *height = 412;
}

LDialogBuildFunction M4aSaveSettingsPage::BuildFunction() const
{
    return BuildM4aPage;
}

void M4aSaveSettingsPage::Create()
{
    platform::View* v = ViewOf(this);
    if (!v || !record)
        return;
    // Any codec type other than 0 ticks ALAC, so exactly one button is on whatever number was
    // stored.
    Check(this, kM4aAacRadioId, record->codecType == 0);
    Check(this, kM4aAlacRadioId, record->codecType != 0);
    FillRateCombo(this, kM4aRateComboId);
    ShowSampleRate(this, kM4aRateComboId, record->matchSourceSampleRate, record->sampleRate);
    ShowQuickTimeSize(this, kM4aSizeListId, record->sampleSize);
    ShowChannels(this, kM4aChannelListId, record->channels, record->matchSourceChannels);
    CreateInside(aac, this, 0, kM4aAacTop);
    // Runs last, since the rows are measured from controls already filled and the AAC page gets a
    // cell of its own.
    LayoutM4aPage(this, &aac);
}

void M4aSaveSettingsPage::OnDestroy()
{
    // The AAC page is a member and not a heap object, so only its window is taken down here.
    aac.DestroyWindow();
}

void M4aSaveSettingsPage::UpdateControls()
{
    const bool alac = Checked(this, kM4aAlacRadioId);
    for (int32_t id : {kM4aRateComboId, kM4aSizeListId, kM4aChannelListId})
        LControl::Enable(this, id, alac);
    if (!aac.view)
        return;
    aac.EnableLists(!alac);
    // The AAC page's own rule applies only while AAC is chosen: otherwise it
    // would enable a list of the codec not in use.
    if (!alac)
        aac.UpdateControls();
}

bool M4aSaveSettingsPage::Save()
{
    if (!view || !record)
        return false;
    // The copy takes the new values, so a refused rate leaves the record as it was. The ALAC rows
    // are read for either codec.
    QuickTimeSaveSettings s = *record;
    if (!ReadPcmPart(this, kM4aRateComboId, kM4aSizeListId, kM4aChannelListId, &s.sampleRate,
                     &s.matchSourceSampleRate, &s.sampleSize, &s.channels, &s.matchSourceChannels))
        return false;
    s.codecType = Checked(this, kM4aAlacRadioId) ? 1 : 0;
    aac.Save();
    // The copy was made before the AAC page saved, so its AAC part is taken from the record again;
    // otherwise the last assignment would put the earlier values back.
    s.aac = record->aac;
    WriteAacRecord(s.aac);
    WriteQuickTimeRecord("M4AEncoder", s);
    *record = s;
    return true;
}

void M4aSaveSettingsPage::RestoreDefaults()
{
    platform::View* v = ViewOf(this);
    Check(this, kM4aAacRadioId, true);
    Check(this, kM4aAlacRadioId, false);
    ShowSampleRate(this, kM4aRateComboId, true, 0);
    LPullDownList::SelectItemWithText(v, kM4aSizeListId, "16 bits Integer");
    LPullDownList::SetSelectedIndex(v, kM4aChannelListId, 0);
    if (aac.view)
        aac.RestoreDefaults();
}

void M4aSaveSettingsPage::ShowHelp()
{
    OpenSaveFormatHelpArticle(10089);
}
