#pragma once

// The settings pane's header: the shown effect's name (text 4000, "No
// Effect Selected" without one), centred, in the system font made bold at
// 1.4 times its size.

#include <cstdint>

class LSoundProcess;
class LWindow;

class EffectSettingsHeader
{
public:
    // Makes the text in the pane; effect may be null.
    void Create(LWindow* pane, const LSoundProcess* effect);
    // Places the text across the pane's width: 1.25 average character
    // widths from either side, 0.59 line heights from the top.
    void Layout(LWindow* pane, int width, double charWidth, double lineHeight) const;
    // The text's own height, and the band it takes with its margins above
    // and below, in pixels.
    static int TextHeight(double lineHeight);
    static int BlockHeight(double lineHeight);
};
