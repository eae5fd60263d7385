#pragma once

// The compact time labels of the time axis and its read-outs: the shortest
// text that states a position exactly to the millisecond.

#include <cstdint>

class ViewRange;

// Writes nothing unless the range shows time. With less than 20 ms visible
// the label is the sample number.
void FormatRulerTime(const ViewRange& range, int64_t position, char out[260]);
