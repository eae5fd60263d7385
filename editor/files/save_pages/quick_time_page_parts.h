#pragma once

// The rows the QuickTime, M4A and ALAC pages share: the rate combo, the
// sizes and channel lists and their reading on OK, and the placing of one
// page inside another (the AAC page in the QuickTime and M4A pages).

#include <cstdint>

class LSaveFormatPanel;
class LWindow;

namespace formatpage {

// The sizes list of the QuickTime pages: the record's size, 16 when 0.
void ShowQuickTimeSize(LWindow* page, int32_t id, uint8_t size);
void FillRateCombo(LWindow* page, int32_t id);
void ShowChannels(LWindow* page, int32_t id, uint8_t channels, bool match);
// Creates a page inside another at the point (in points) given.
void CreateInside(LSaveFormatPanel& inner, LWindow* outer, int x, int y);
// Rate, size and channels of a QuickTime record's PCM or ALAC part; false
// when the typed rate is refused.
bool ReadPcmPart(LWindow* page, int32_t rateId, int32_t sizeId, int32_t channelId, uint32_t* rate,
                 uint8_t* matchRate, uint8_t* size, uint8_t* channels, uint8_t* matchChannels);

} // namespace formatpage
