#pragma once

// A cool button's label as its dark drawing paints it, for code that sizes a
// button to its label.

class LCocoaButtonImpl;

// The width in points the label takes (its own font, one line, the one-pixel
// shadow included); 0 without a label.
double CoolButtonLabelWidth(const LCocoaButtonImpl* button);
