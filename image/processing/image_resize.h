#pragma once

// Resizing a picture to a new size in its own format, and copying the
// top-left region of one picture into another at a column offset, converting
// between the packed formats. Neither reports anything: the caller looks at
// the destination.

#include "image/processing/image_buffer.h"

class LTaskContext;

// mode 0 nearest sample (formats 0 to 5), 1 the smooth scale. A width or
// height below 1 empties the destination. Pixels no route fills (mode 0 for
// other formats, other modes) are cleared rather than left as they were.
void ResizeImage(LImageBuffer& source, LImageBuffer& destination, int32_t width, int32_t height, uint32_t mode);

// Source column 0 lands on destination column x (which may be negative);
// width and height bound the region. Formats up to 7; different formats
// (0 to 6) convert pixel by pixel with format-4 destinations always getting
// bit 15. Cancellation is asked before the first pixel and then about every
// 100 ms, timed from the first row.
void CopyImageRegion(LTaskContext* task, LImageBuffer& source, LImageBuffer& destination, int32_t x, int32_t width,
                     int32_t height);

// Rows between cancellation tests when one row took the given microseconds.
uint32_t RegionCopyRowsPerTest(uint32_t rowMicroseconds);
// A format's pixel widened to R, G, B, A (5- and 6-bit fields by bit
// replication), and packed back; formats 0 to 6.
void WidenPixel(int32_t format, const uint8_t* pixel, uint8_t rgba[4]);
void PackPixel(int32_t format, const uint8_t rgba[4], uint8_t* pixel);
