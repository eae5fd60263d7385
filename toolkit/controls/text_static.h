#pragma once

// The toolkit's static text: a label that, in the dark appearance, draws its
// text and background itself (dark/dark_texts.cpp).

#include "platform/ui/controls.h"
#include "toolkit/controls/dark/dark_theme.h"

class LCocoaTextStaticImpl : public platform::TextLabel, public LDarkThemeHooks
{
public:
    using platform::TextLabel::TextLabel;
    // White on 75 grey while dark; the theme's colours again when not.
    void EnableDarkThemeForView(bool on) override;
    bool DrawsDarkTheme() const override { return true; }
    void DrawRectDarkTheme(const LRectangle& rect, platform::Canvas& ctx) override;
    bool DrawsOverWidget() const override;
    void DrawRect(const platform::Rect& dirty, platform::Canvas* ctx) override;
};
