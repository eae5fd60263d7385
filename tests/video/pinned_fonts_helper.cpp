#include "pinned_fonts.h"

namespace {
// Runs at start-up, before any test touches a font.
const bool kPinned = (testfonts::PinDejaVu(), true);
} // namespace
