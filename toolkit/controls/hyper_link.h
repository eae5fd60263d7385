#pragma once

// Link texts in dialogs: a press opens the link's address in the desktop's
// browser, or sends the link's id to the window when it has no address.

#include "toolkit/window/paint/paint_types.h"

#include <cstdint>
#include <string>

class LWindow;
namespace platform {
class View;
}

// The colours of links, red, green and blue of 255.
struct LLinkColour
{
    int red, green, blue;
};
LLinkColour LinkColour(bool darkWindow, bool enabled);

// The address a link opens for the text: characters that may not stand in an
// address are percent-escaped as UTF-8; the reserved ones stay.
std::string EscapeLinkAddress(const char* text);

struct LHyperLink
{
    static void Create(LWindow* window, int32_t id, const char* text);
    static void CreateAt(LWindow* window, int32_t id, const char* text, const char* url, int style, int x, int y,
                         int width, int height);
    // An empty or null text clears the address.
    static void SetURL(platform::View* view, int32_t id, const char* url);
    static void SetText(platform::View* view, int32_t id, const char* text);
    static void SetColor(platform::View* view, int32_t id, const LGuiColor& colour);
    // Takes effect with the next change of the text or colour.
    static void SetUnderLine(platform::View* view, int32_t id, bool underline);
    static void SetEnabled(platform::View* view, int32_t id, bool enabled);
};
