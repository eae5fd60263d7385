/*
 * Small helpers behind menu commands: id lookups, title and suffix text, a clock, a limiter range,
 * the search for the last saved undo state, a rendered beep and tutorial links. Most stand alone.
 * The two region title functions share stored settings: one formats a suggestion from them, the
 * other learns the digit width from the title finally chosen and hands the number back to its
 * caller.
 */
#include "app/mainwindow/commands/command_groups.h"

#include "app/shell/web_links.h"
#include "audio/stream/peak_limiter.h"
#include "audio/stream/tone_source.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/edit_document.h"

#include <time.h>

#include <cctype>
#include <cstdio>
#include <cstring>

// Rows run from slowest to fastest while the command ids do not ascend, so an index has to be
// searched for, not computed from the id.
const PlaySpeedRow kPlaySpeedTable[9] = {
    {3033, "Play Speed 0.1x"},   {3034, "Play Speed 0.2x"},  {3003, "Play Speed 0.5x"},
    {3004, "Play Speed Normal"}, {3035, "Play Speed 1.25x"}, {3005, "Play Speed 1.5x"},
    {3036, "Play Speed 2x"},     {3037, "Play Speed 3x"},    {3038, "Play Speed 5x"},
};

// Command 3005 gives 5, for example; an id outside the table gives -1, which callers must check
// before indexing.
int PlaySpeedIndexOf(int32_t command)
{
    for (int i = 0; i < 9; ++i)
        if (kPlaySpeedTable[i].command == command)
            return i;
    return -1;
}

int32_t RecordModeCommand(int32_t mode)
{
    switch (mode) {
    case 0:
        return 3052;
    case 1:
        return 3051;
    case 2:
        return 3053;
    default:
        return 3050;
    }
}

// Counts from an arbitrary start and ignores wall clock changes, so only differences between two
// readings mean anything. 2 s and 345678901 ns give 2345.
uint64_t MonotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
}

// The channel is zero-based, but the fallback text counts from one: channel 8 gives " - Channel
// 9".
std::string ComponentChannelSuffix(int channel)
{
    static const char* const kNames[8] = {"Left Channel",
                                          "Right Channel",
                                          "Center Channel",
                                          "Low Frequency Channel",
                                          "Surround Left Channel",
                                          "Surround Right Channel",
                                          "Surround Back Left Channel",
                                          "Surround Back Right Channel"};
    char text[64];
    if (channel >= 0 && channel < 8)
        snprintf(text, sizeof text, " - %s", kNames[channel]);
    else
        snprintf(text, sizeof text, " - Channel %d", channel + 1);
    return text;
}

std::string SuggestRegionTitle(const char* documentTitle)
{
    int32_t digits = ReadSettingInt("Settings", "SaveRegionDigits", 3);
    // The width is held to 1 to 18 because printf would take a negative one as a request for left
    // alignment. It is a minimum: with width 3, count 7 prints as 007 and 1000 stays whole.
    if (digits < 1)
        digits = 1;
    if (digits > 18)
        digits = 18;
    const int32_t count = ReadSettingInt("Settings", "SaveRegionCount", 0);
    char text[600];
    snprintf(text, sizeof text, "%s-region-%0*d", documentTitle ? documentTitle : "", digits, count);
    return text;
}

// "Talk-region-012" stores a width of 3 and returns 12. The number itself is not stored here.
int32_t TakeRegionTitleNumber(const char* chosenTitle)
{
    const size_t length = chosenTitle ? strlen(chosenTitle) : 0;
    size_t first = length;
    // The cast matters because isdigit is undefined for negative values, which bytes of non-ASCII
    // titles can be where char is signed.
    while (first > 0 && isdigit(static_cast<unsigned char>(chosenTitle[first - 1])))
        --first;
    const size_t digits = length - first;
    // Nine digits is the longest run that always fits in int32_t. With none or more, the stored
    // count is returned and the width setting stays untouched.
    if (digits == 0 || digits > 9)
        return ReadSettingInt("Settings", "SaveRegionCount", 0);
    char value[16];
    snprintf(value, sizeof value, "%d", int(digits));
    WriteSettingString(kSettingsCurrentUser, "Settings", "SaveRegionDigits", value);
    return int32_t(strtol(chosenTitle + first, nullptr, 10));
}

double ClampPeakLimiterPercent(double percent)
{
    // Written as a negated comparison so that NaN also ends up at 50.
    if (!(percent > 50.0))
        return 50.0;
    return percent > 100.0 ? 100.0 : percent;
}

// The target may be null when just the answer is wanted, and it is written only on success.
bool FindLastSavedState(const KREditDocument* document, uint32_t* target)
{
    // The range check has to come before the slot is looked up with this index.
    if (!document || document->revertTarget >= kUndoRingSize)
        return false;
    const uint32_t t = uint32_t(document->revertTarget);
    const UndoSlot& slot = document->Slot(t);
    // The slot still holds what was saved, and it is not the present state.
    if (!slot.HoldsState() || slot.modified != 0 || !document->modified)
        return false;
    if (target)
        *target = t;
    return true;
}

int RenderRedactionBeep(int32_t rate, LSoundTime frames, float peak, LCutListAudio* out)
{
    LSoundSource tone(new LSineTableSource(rate, frames));
    LSoundSource limited;
    PeakLimiterProcess limiter(peak);
    limiter.CreateStream(limited, tone);
    // A limiter stream that failed to start returns 2 before anything is rendered into out;
    // otherwise the renderer's own result is passed on.
    if (limited->GetStatus() != kStreamOk)
        return 2;
    return RenderStreamToAudio(nullptr, {out, limited.Get()});
}

// Themes without a section give null, which OpenTutorialPage accepts and answers with the plain
// page.
const char* TutorialSectionForTheme(int32_t theme)
{
    switch (theme) {
    case 1:
        return "equalize";
    case 3:
        return "noise";
    case 6:
        return "record";
    case 8:
        return "mp3";
    case 9:
        return "combine";
    case 10:
        return "save";
    case 11:
        return "vocals";
    case 12:
        return "trim";
    case 14:
        return "audiofx";
    default:
        return nullptr;
    }
}

void OpenTutorialPage(const char* section)
{
    char page[260];
    MakeMakerPageURL(page, "klangor/tutorial");
    std::string url = page;
    // No section: the page itself.
    if (section && section[0]) {
        url += "#";
        url += section;
    }
    OpenWebLink(url.c_str());
}
