/*
 * Turns what the format pages' channel, rate and size controls show into the numbers their records
 * hold, and back again. The channel pair maps list entries to counts. The rate pair writes and
 * reads the combo's text, and the size parser takes an entry's leading number.
 */
#include "editor/files/save_pages/save_page_lists.h"

#include "editor/files/raw_settings_dialogs.h"
#include "editor/files/save_pages/save_page_controls.h"
#include "toolkit/controls/combo_box.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace formatpage;

int32_t ChannelCountForItem(int32_t item)
{
    switch (item) {
    case 1:
        return 1;
    case 3:
        return 6;
    case 4:
        return 8;
    default:
        return 2;
    }
}

int32_t ChannelItemForCount(int32_t count, bool matchSource)
{
    if (matchSource)
        return 0;
    switch (count) {
    case 1:
        return 1;
    case 6:
        return 3;
    case 8:
        return 4;
    default:
        return 2;
    }
}

void ShowSampleRate(LWindow* page, int32_t comboId, bool matchSource, uint32_t rate)
{
    if (matchSource || rate == 0) {
        LComboBox::SetSelectedIndex(ViewOf(page), comboId, 0);
        LComboBox::SetText(page, comboId, kRawRateItems[0]);
        return;
    }
    char text[32];
    snprintf(text, sizeof text, "%d Hz", int32_t(rate));
    LComboBox::SetText(page, comboId, text);
}

bool ReadSampleRate(LWindow* page, BubbleTip* tip, int32_t comboId, int32_t maxRate, uint32_t* rate,
                    uint8_t* matchSource)
{
    char text[260];
    LComboBox::GetText(ViewOf(page), comboId, text);
    const int item = LComboBox::GetSelectedIndex(ViewOf(page), comboId);
    int32_t value = 0;
    // Both the index and the text are checked, as either can say "Match Source"; value then stays
    // 0. "44100 Hz" is cut to "44100", and text that doesn't start with a number also gives 0.
    if (item != 0 && strcmp(text, kRawRateItems[0]) != 0) {
        if (char* hz = strstr(text, " Hz"))
            *hz = 0;
        value = int32_t(strtol(text, nullptr, 10));
    }
    // Only the flag is written here; *rate keeps its old value.
    if (value == 0) {
        *matchSource = 1;
        return true;
    }
    if (value < 6000 || value > maxRate) {
        char message[128];
        snprintf(message, sizeof message, "Please select a sample rate between 6000 and %d.", maxRate);
        LWindow::ShowControlBubbleTip(page, tip, comboId, message);
        return false;
    }
    *matchSource = 0;
    *rate = uint32_t(value);
    return true;
}

int32_t ParseSampleSize(const char* text)
{
    // The cut is written into a copy, as text is const; null reads as empty and gives 0.
    char copy[260];
    snprintf(copy, sizeof copy, "%s", text ? text : "");
    for (const char* tail : {" bits Integer", " bits Floating Point"})
        if (char* at = strstr(copy, tail))
            *at = 0;
    return int32_t(strtol(copy, nullptr, 10));
}
