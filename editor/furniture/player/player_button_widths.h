#pragma once

// How wide the transport buttons want to be, for the panel's own layout and
// the main window's band.

#include <cstdint>
#include <vector>

class KRPlayerPanel;

// The least width of each made button in points, in the order made: a
// labelled button holds its label with a margin each side; 0 for a picture
// alone, which takes a square of the panel's height.
std::vector<int32_t> PlayerButtonMinWidths(const KRPlayerPanel& panel);
