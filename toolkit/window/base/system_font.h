#pragma once

// The system font's measurements the toolkit's text metrics rest on.

struct LFontSample
{
    double averageCharWidth = 0; // points
    double lineHeight = 0;       // points
};

// "A..Za..z0..9" (62 characters) in the system font at its size: the width
// divided by 62 and the height.
LFontSample MeasureSystemFontSample();
// The system font's height-to-size ratio, measured once; 1.3076923 when the
// measurement gives nothing.
float GetFontHeightScale();
