#pragma once

// The bottom band made room for transport buttons wider than the square the
// layout gives each: the panel widens and the band's later places move right.

#include "app/mainwindow/frame/main_window_layout.h"

#include <cstdint>
#include <vector>

// least: each button's least width in the panel's order (0: the square of
// the band's button height).
void FitTransportButtons(const std::vector<int32_t>& least, MainLayoutResult* r);
