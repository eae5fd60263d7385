/*
 * Turns the measured size, scale and character width of the main window into positions for its
 * parts. ComputeMainWindowLayout takes the bottom band off the height first, then the side strip
 * off the width, then the tab strip off what remains, and fills the band from left to right.
 * FitTransportButtons runs afterwards on that result, when buttons need more than a square, and
 * moves the later controls along.
 */
#include "app/mainwindow/frame/main_window_layout.h"
#include "app/mainwindow/frame/transport_fit.h"

#include <algorithm>

int CharUnits(double units, double charWidth)
{
    return int(units * charWidth + 0.5);
}

int PointUnits(double points, double scale)
{
    return int(points * scale);
}

void ComputeMainWindowLayout(const MainLayoutInput& in, MainLayoutResult* out)
{
    MainLayoutResult r;
    const double s = in.scale, c = in.charWidth;
    const int W = in.width;
    int H = in.height;

    r.edges[0] = CharUnits(45, c);
    r.edges[1] = r.edges[0] + CharUnits(28, c);
    r.edges[2] = r.edges[1] + CharUnits(18, c);
    r.edges[3] = r.edges[2] + CharUnits(26, c);
    // The fifth edge is measured from the right, so the part before it takes up the slack as the
    // window widens.
    r.edges[4] = W - CharUnits(27.5, c);
    r.edges[5] = -1;
    r.statusShown = !in.startScreenOnly;

    // The bottom band.
    const int band = PointUnits(52, s);
    r.bandX = 0;
    r.bandTop = in.top + H - band;
    if (!in.startScreenOnly)
        H -= band;

    // The command bar: wanted, its width, docked.
    r.commandBarWanted = in.showCommandBar && W > 599 && !in.startScreenOnly;
    r.commandBarWidth = in.commandBarWideTopic ? PointUnits(320, s) : PointUnits(220, s);
    // A wanted bar docks above 1000 points of width. With the variant on and four or more files
    // open it also needs more than 150 character widths: at scale 1 and charWidth 7, a width of
    // 1020 docks with three files but not with four.
    r.commandBarDocked = r.commandBarWanted && W > PointUnits(1000, s) &&
                         (W > CharUnits(150, c) || in.openFiles < 4 || !in.variantVZDj);

    // The side strip.
    int strip = 0;
    // The assistant bar takes the strip even when the command bar is docked; the two never add up.
    if (in.assistantBarShown)
        strip = PointUnits(400, s);
    else if (r.commandBarDocked && in.commandBarAlive)
        strip = r.commandBarWidth;
    r.sideWidth = strip;
    r.sideX = in.commandBarLeft ? 0 : W - strip;
    r.areaX = in.commandBarLeft ? strip : 0;
    r.areaY = in.top;
    r.areaWidth = W - strip;
    r.areaHeight = H;

    // The document tab strip.
    const int k = in.tabbedWindows;
    if (k <= 1)
        r.tabStrip = false;
    else if (k - in.containers == 1 && in.singleEmptyWindow)
        r.tabStrip = false;
    else {
        r.tabStrip = true;
        r.areaHeight -= PointUnits(32, s);
    }

    // The band's controls.
    const int m = PointUnits(4, s);
    const int h = band - 2 * m;
    r.margin = m;
    r.buttonHeight = h;
    if (!in.startScreenOnly) {
        const int n = in.transportButtons;
        // At scale 1 the band is 52, the margin 4 and the button 44, so seven buttons give 7 * 44
        // + 6 * 4 = 332. The max covers zero buttons, where the sum would be -4.
        r.panel = {true, m, std::max(0, n * h + (n - 1) * m)};
        int x = 2 * m + r.panel.width;
        if (W > CharUnits(140, c)) {
            r.quad = {true, x, in.quadTextWidth + 4 * CharUnits(1.25, c)};
            x += r.quad.width + m;
        }
        const int side = PointUnits(186, s);
        r.cursor = {true, x, side};
        x += side + m;
        const int least = CharUnits(12, c);
        if (W - x >= least) {
            // The magnifier and the spectrum are placed only if the meter still keeps its least
            // width after them.
            if (in.showMagnifier && W - x - side - m >= least) {
                r.magnifier = {true, x, side};
                x += side + m;
            }
            if (in.showSpectrum && W - x - side - m >= least) {
                r.spectrum = {true, x, side};
                x += side + m;
            }
            r.meter = {true, x, std::max(0, W - x - m)};
        }
    }

    r.fileLeft = r.commandBarDocked && in.commandBarAlive && in.commandBarLeft && !in.assistantBarShown
                     ? r.commandBarWidth
                     : 0;
    r.fileWidth = W - r.fileLeft;
    r.fileBottom = r.bandTop + m - 2 - PointUnits(32, s);
    *out = r;
}

void FitTransportButtons(const std::vector<int32_t>& least, MainLayoutResult* r)
{
    if (!r || !r->panel.shown)
        return;
    int extra = 0;
    // Only the excess over the square counts: with a height of 44, least widths of 60, 0 and 50
    // give 16 + 0 + 6 = 22.
    for (int32_t w : least)
        extra += std::max(0, int(w) - r->buttonHeight);
    if (extra == 0)
        return;
    r->panel.width += extra;
    for (MainLayoutPlace* p : {&r->quad, &r->cursor, &r->magnifier, &r->spectrum})
        if (p->shown)
            p->x += extra;
    if (r->meter.shown) {
        r->meter.x += extra;
        // The meter's right end stays put, so it pays for the extra width until it reaches zero.
        r->meter.width = std::max(0, r->meter.width - extra);
    }
}
