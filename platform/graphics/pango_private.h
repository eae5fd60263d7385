#pragma once

// Private to platform/graphics: pango contexts set up the one way every
// backend uses (72 dpi, greyscale, no hinting, unrounded positions).

#include "platform/graphics/font.h"

#include <pango/pangocairo.h>

namespace platform {

PangoContext* NewPangoContext();
PangoFontDescription* NewFontDescription(const Font& font);

} // namespace platform
