#pragma once

// The value lists the save format pages share: the channel list, the
// sample-rate combo and the sample-size texts.

#include "toolkit/controls/tooltip.h"
#include "toolkit/window/base/window.h"

#include <cstdint>

// Channel list entry (0 "Match Source", "Mono", "Stereo", "5.1", "7.1") to
// a count: 1, 2, 6, 8; any other entry 2.
int32_t ChannelCountForItem(int32_t item);
// A stored count to its entry: 1 "Mono", 6 "5.1", 8 "7.1", anything else
// "Stereo"; "Match Source" while the flag is set.
int32_t ChannelItemForCount(int32_t count, bool matchSource);
// Shows "Match Source" for a flagged or zero rate, else "<rate> Hz" (the
// entry with that text when there is one).
void ShowSampleRate(LWindow* page, int32_t comboId, bool matchSource, uint32_t rate);
// Reads the rate combo: entry 0, its text, an empty text or one reading 0
// set the flag; else the number before " Hz". A number outside 6000..maxRate
// is refused with the bubble tip at the combo (the record untouched).
bool ReadSampleRate(LWindow* page, BubbleTip* tip, int32_t comboId, int32_t maxRate, uint32_t* rate,
                    uint8_t* matchSource);
// The number of a size entry: the text cut at " bits Integer" or
// " bits Floating Point".
int32_t ParseSampleSize(const char* text);
