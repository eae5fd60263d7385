/*
 * Creates link controls and changes them later by id. A press runs OnLinkPressed, which opens the
 * stored address or, without one, sends the link's id as a command to the nearest window above it.
 * Addresses are escaped when they are set, so the press handler uses them as they are. Colours are
 * given as 0 to 255 and stored on the control as fractions of 1.
 */
#include "toolkit/controls/hyper_link.h"

#include "core/files/process.h"
#include "platform/graphics/colour.h"
#include "toolkit/controls/control_support.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/view_base.h"
#include "toolkit/window/base/window.h"

#include <cstring>

using namespace controls_detail;

namespace {

// The nearest bound window above the view decides; a view outside any window counts as light.
bool DarkWindow(platform::View* view)
{
    for (platform::View* v = view; v; v = v->Superview())
        if (LWindow* window = GetBoundWindow(v))
            return window->darkTheme;
    return false;
}

void ApplyColour(platform::HyperLink* link, LLinkColour c)
{
    // 255 becomes 1.0 and 141 becomes about 0.553.
    link->linkRed = c.red / 255.0;
    link->linkGreen = c.green / 255.0;
    link->linkBlue = c.blue / 255.0;
    link->SetNeedsDisplay();
    platform::ControlChanged(link);
}

// Every press ends text editing first; then the address opens, or the id goes
// to the window.
void OnLinkPressed(platform::HyperLink* link)
{
    // Comes before the enabled test, so pressing a disabled link ends text editing too.
    LoseEditControlFocus(link);
    if (!link->linkEnabled)
        return;
    if (!link->url.empty()) {
        OpenURL(link->url.c_str());
        return;
    }
    // The walk stops at the first bound window, so windows further out don't get the command from
    // here.
    for (platform::View* v = link; v; v = v->Superview())
        if (LWindow* window = GetBoundWindow(v)) {
            SendCommandWithExtraDetail(link, int32_t(link->Tag()), 0, window);
            return;
        }
}

// Builds the link in its enabled colour without adding it to the window. The window must not be
// null; both callers test that first.
platform::Ref<platform::HyperLink> MakeLink(LWindow* window, platform::Rect frame, int32_t id, const char* text)
{
    auto link = platform::MakeRef<platform::HyperLink>(frame);
    link->SetTag(id);
    link->text = text ? text : "";
    LLinkColour c = LinkColour(window->darkTheme, true);
    link->linkRed = c.red / 255.0;
    link->linkGreen = c.green / 255.0;
    link->linkBlue = c.blue / 255.0;
    link->action = OnLinkPressed;
    return link;
}

} // namespace

LLinkColour LinkColour(bool darkWindow, bool enabled)
{
    if (darkWindow)
        return enabled ? LLinkColour{141, 178, 229} : LLinkColour{160, 160, 160};
    if (enabled)
        return {0, 0, 238};
    // The desktop's disabled control text.
    platform::Colour grey = platform::GetSystemColour(platform::SystemColour::DisabledText);
    // Adding 0.5 before the cut rounds to the nearest value: 0.25 * 255 = 63.75 becomes 64.
    return {int(grey.r * 255 + 0.5), int(grey.g * 255 + 0.5), int(grey.b * 255 + 0.5)};
}

// Works byte by byte, so a character of several UTF-8 bytes gives several escapes: a space becomes
// "%20" and the bytes C3 A9 become "%C3%A9". The percent sign is kept, so text that already holds
// "%20" is not escaped twice. Null gives an empty string.
std::string EscapeLinkAddress(const char* text)
{
    static const char kKept[] = "!*'\"();:@&=+$,/?%#[]-._~";
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (plain || (c < 0x80 && std::strchr(kKept, c))) {
            out += char(c);
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

void LHyperLink::Create(LWindow* window, int32_t id, const char* text)
{
    if (!window || !window->view)
        return;
    double scale = Scale(window);
    // The height is rounded in pixels and then divided back to points: with characters 20 pixels
    // high and a scale of 2, 24.6 becomes 25 pixels, or 12.5 points.
    auto link = MakeLink(window, {0, -300, 8, RoundAddHalfTruncate(1.23 * window->charHeightPixels) / scale},
                         id, text);
    AddToWindow(window, link.get());
}

void LHyperLink::CreateAt(LWindow* window, int32_t id, const char* text, const char* url, int style, int x,
                          int y, int width, int height)
{
    if (!window || !window->view)
        return;
    platform::Rect r = AlignToBacking({double(x), double(y), double(width), double(height)}, Scale(window));
    auto link = MakeLink(window, r, id, text);
    link->alignment = style == 1 ? 1 : style == 2 ? 2 : 0;
    AddToWindow(window, link.get());
    // The address is set by looking the id up in the view, so the link must have been added before
    // this.
    SetURL(window->view.get(), id, url);
}

void LHyperLink::SetURL(platform::View* view, int32_t id, const char* url)
{
    if (auto* link = Find<platform::HyperLink>(view, id)) {
        link->url = url && *url ? EscapeLinkAddress(url) : std::string();
        platform::ControlChanged(link);
    }
}

void LHyperLink::SetText(platform::View* view, int32_t id, const char* text)
{
    if (auto* link = Find<platform::HyperLink>(view, id)) {
        link->SetText(text ? text : "");
        platform::ControlChanged(link);
    }
}

// The colour holds until SetEnabled changes the state, which puts the standard link colour back.
void LHyperLink::SetColor(platform::View* view, int32_t id, const LGuiColor& colour)
{
    if (auto* link = Find<platform::HyperLink>(view, id))
        ApplyColour(link, {colour.rgb.Red8(), colour.rgb.Green8(), colour.rgb.Blue8()});
}

void LHyperLink::SetUnderLine(platform::View* view, int32_t id, bool underline)
{
    if (auto* link = Find<platform::HyperLink>(view, id))
        link->underline = underline;
}

void LHyperLink::SetEnabled(platform::View* view, int32_t id, bool enabled)
{
    auto* link = Find<platform::HyperLink>(view, id);
    // Leaving early when nothing changes also keeps a colour given by SetColor.
    if (!link || link->linkEnabled == enabled)
        return;
    link->linkEnabled = enabled;
    ApplyColour(link, LinkColour(DarkWindow(link), enabled));
}
