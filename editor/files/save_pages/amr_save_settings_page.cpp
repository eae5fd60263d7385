/*
 * Shows and saves the one AMR option, the encoding bitrate. There is no record here: Create reads
 * the setting straight from the store and Save writes it straight back. What is stored is the
 * position in kAmrBitrates, not the bitrate itself.
 */
#include "editor/files/save_pages/amr_save_settings_page.h"

#include "core/settings/settings_store.h"
#include "editor/files/save_pages/save_page_controls.h"
#include "editor/files/save_pages/save_page_help.h"
#include "editor/files/save_pages/save_page_settings.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/controls.h"

using namespace formatpage;

// The order is part of the stored setting: reordering or inserting entries would change what saved
// positions mean. Position 0 is 4.75 kbps and 7 is 12.2.
const char* const kAmrBitrates[8] = {"4.75", "5.15", "5.9", "6.7", "7.4", "7.95", "10.2", "12.2"};

namespace {

void BuildAmrPage(LWindow* page, int x, int y, bool)
{
    if (!page)
        return;
    ApplyDarkTheme(page);
    Label(page, kAmrBitrateLabelId, "Encoding Bitrate (kbps):", x + 18, y + 14, 260);
    LPullDownList::CreateAt(page, kAmrBitrateListId, x + 296, y + 12, 262);
}

} // namespace

void AmrSaveSettingsPage::GetPanelSize(int32_t* width, int32_t* height) const
{
    *width = 576;
    *height = 44;
}

LDialogBuildFunction AmrSaveSettingsPage::BuildFunction() const
{
    return BuildAmrPage;
}

void AmrSaveSettingsPage::Create()
{
    FillList(this, kAmrBitrateListId, kAmrBitrates, 8);
    const int32_t stored = ReadSettingInt("AMREncoder", "ModeRateSelection", 4);
    // A stored position outside 0 to 7 selects nothing, and Save then leaves it alone. The default
    // of 4 selects "7.4".
    LPullDownList::SetSelectedIndex(ViewOf(this), kAmrBitrateListId, stored >= 0 && stored < 8 ? stored : -1);
}

bool AmrSaveSettingsPage::Save()
{
    const int item = LPullDownList::GetSelectedIndex(ViewOf(this), kAmrBitrateListId);
    if (item < 0)
        return true; // nothing chosen: the stored value stays
    WriteSettingNumber("AMREncoder", "ModeRateSelection", item);
    return true;
}

void AmrSaveSettingsPage::RestoreDefaults()
{
    LPullDownList::SetSelectedIndex(ViewOf(this), kAmrBitrateListId, 4);
}

void AmrSaveSettingsPage::ShowHelp()
{
    OpenSaveFormatHelpArticle(10091);
}
