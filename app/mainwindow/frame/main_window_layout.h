#pragma once

// Where the main window's parts go for a client size: the status bar's part
// edges, the bottom band and its controls, the command bar or assistant
// strip at one side, the document tab strip and the file-window area. Pure
// arithmetic over what the window measured, so the rules can be checked at
// any scale without a screen.

#include <cstdint>

struct MainLayoutInput
{
    int width = 0;        // W, client pixels
    int top = 0;          // under the tool bar and message bar
    int height = 0;       // what is left between top and the status bar
    double scale = 1;     // s, pixels per point
    double charWidth = 7; // c
    bool startScreenOnly = false;
    bool showCommandBar = true;
    bool commandBarLeft = true;
    // Only a command bar view that exists takes its strip (no empty gap).
    bool commandBarAlive = true;
    bool commandBarWideTopic = false; // its first topic, or the user's main topic, is open
    int openFiles = 0;
    bool variantVZDj = false;
    bool assistantBarShown = false;
    int tabbedWindows = 0; // k: entries of the window tab bar
    int containers = 0;    // t
    bool singleEmptyWindow = false;
    int transportButtons = 0;
    // 2 x width("000:00:00.000") + the wider start/end label + the wider length label.
    int quadTextWidth = 0;
    bool showMagnifier = true;
    bool showSpectrum = true;
};

struct MainLayoutPlace
{
    bool shown = false;
    int x = 0, width = 0;
};

struct MainLayoutResult
{
    int edges[6] = {};
    bool statusShown = false;
    int bandX = 0, bandTop = 0, margin = 0, buttonHeight = 0;
    bool commandBarWanted = false, commandBarDocked = false;
    int commandBarWidth = 0;
    // The side strip: the assistant bar's, else the docked command bar's.
    int sideX = 0, sideWidth = 0;
    int areaX = 0, areaY = 0, areaWidth = 0, areaHeight = 0;
    bool tabStrip = false;
    MainLayoutPlace panel, quad, cursor, magnifier, spectrum, meter;
    // For the file windows: left offset, width and bottom line.
    int fileLeft = 0, fileWidth = 0, fileBottom = 0;
};

// Products with c round (add 0.5) before truncating; products with s truncate.
int CharUnits(double units, double charWidth);
int PointUnits(double points, double scale);

void ComputeMainWindowLayout(const MainLayoutInput& in, MainLayoutResult* out);
