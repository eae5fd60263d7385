/*
 * Fills and reads the rate, size and channel rows for pages over a QuickTime style record, and
 * embeds one panel in another. The size and channel functions fill their list before selecting in
 * it, and ReadPcmPart later takes the rows back into the caller's variables.
 */
#include "editor/files/save_pages/quick_time_page_parts.h"

#include "core/formats/rounding.h"
#include "editor/files/raw_settings_dialogs.h"
#include "editor/files/save_format_dialogs.h"
#include "editor/files/save_pages/save_page_controls.h"
#include "editor/files/save_pages/save_page_lists.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"

#include <cstdio>

namespace {

const char* const kQuickTimeSizes[3] = {"16 bits Integer", "24 bits Integer", "32 bits Integer"};

} // namespace

namespace formatpage {

void ShowQuickTimeSize(LWindow* page, int32_t id, uint8_t size)
{
    FillList(page, id, kQuickTimeSizes, 3);
    char text[32];
    // The text has to match an entry of kQuickTimeSizes: 24 gives "24 bits Integer", and 0 is
    // shown as 16.
    snprintf(text, sizeof text, "%d bits Integer", size ? size : 16);
    LPullDownList::SelectItemWithText(ViewOf(page), id, text);
}

void FillRateCombo(LWindow* page, int32_t id)
{
    // Entries are only added, with no clearing first as in FillList, so this is meant to run once
    // for a new combo.
    for (const char* rate : kRawRateItems)
        LComboBox::AddItem(ViewOf(page), id, rate);
}

void ShowChannels(LWindow* page, int32_t id, uint8_t channels, bool match)
{
    FillList(page, id, kRawChannelItems, 5);
    LPullDownList::SetSelectedIndex(ViewOf(page), id, ChannelItemForCount(channels, match));
}

void CreateInside(LSaveFormatPanel& inner, LWindow* outer, int x, int y)
{
    int32_t w = 0, h = 0;
    inner.GetPanelSize(&w, &h);
    LDialogGenData record;
    SetDialogGenData(&record, w, h, "", false, inner.BuildFunction());
    static_cast<LEmbeddedWindow&>(inner).Create(outer, record);
    const double s = outer->view ? GetBackingScaleFactor(outer->view.get()) : 1.0;
    // The point values are scaled here: at a scale of 2, a top of 200 is placed at 400.
    inner.SetRect(RoundAddHalfTruncate(x * s), RoundAddHalfTruncate(y * s), RoundAddHalfTruncate(w * s),
                  RoundAddHalfTruncate(h * s));
}

bool ReadPcmPart(LWindow* page, int32_t rateId, int32_t sizeId, int32_t channelId, uint32_t* rate,
                 uint8_t* matchRate, uint8_t* size, uint8_t* channels, uint8_t* matchChannels)
{
    // The rate comes first because it is the one row that can be refused; size and channels then
    // stay unwritten.
    if (!ReadSampleRate(page, &page->bubbleTip, rateId, 196000, rate, matchRate))
        return false;
    char text[260];
    const int32_t bits = ParseSampleSize(SelectedText(page, sizeId, text));
    // Without a usable size the caller's value is kept.
    if (bits > 0)
        *size = uint8_t(bits);
    ReadChannels(page, channelId, channels, matchChannels);
    return true;
}

} // namespace formatpage
