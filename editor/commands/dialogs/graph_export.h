#pragma once

// Saving the temporal frequency-analysis graph as a PNG picture: the options
// dialog (watermark, grid lines), the caption line's size and place, and the
// export itself.

#include "editor/commands/dialogs/small_param_dialogs.h"
#include "toolkit/window/paint/paint_types.h"

#include <cstddef>
#include <cstdint>
#include <string>

class LImageBuffer;
class LPaintContext;

constexpr int32_t kTfftWatermarkId = 101;
constexpr int32_t kTfftGridLinesId = 102;

// An export option of the section: on unless stored as "0" (missing or empty is on).
bool GraphExportOptionOn(const char* section, const char* name);

// "Created by Klangor Audio Editor © Orvo Software".
std::string TfftCaptionText();
// Characters (not bytes) of UTF-8 text.
size_t Utf8CharacterCount(const char* text);
// The caption's pixel size: with cw the character width and lh the line
// height, 2 x lh rounded while round(2 x cw) x length fits the width; else
// (width / length) x (round(lh) / round(cw)), truncated.
int TfftCaptionFontSize(int imageWidth, size_t captionLength, double cw, double lh);
// The top of the caption's box: the image height less its height and round(3 x cw).
int TfftCaptionTop(int imageHeight, int captionHeight, double cw);

// "Export the TFFT to a graph": check boxes from "ExportTFFTGraph"/
// "IncludeWatermark" and "IncludeGridlines" (on unless stored as "0"); "Save"
// stores both and fills the caller's flags.
class ExportTfftGraphDlg : public KRSmallParamDialog
{
public:
    ExportTfftGraphDlg(bool* watermark, bool* gridLines) : watermark_(watermark), gridLines_(gridLines)
    {
        helpTopic = "frequencyanalysis";
    }
    void Create() override;
    bool OnOK() override;

private:
    bool* watermark_;
    bool* gridLines_;
};

// The export dialogs' controls from (x, y): a check box per title (ids from
// 101) at x + 18, one every 26 pixels from y + 14, 524 x 21; the separator
// below them; with buttons, help, "Cancel" and "Save" in a row at y + buttonRow.
void BuildGraphExportControls(LWindow* window, int x, int y, const char* const* titles, int count, bool buttons,
                              int buttonRow);
// The controls in points from (x, y); the buttons only when asked.
void BuildExportTfftGraphDialog(LWindow* window, int x, int y, bool buttons);
// True on "Save".
bool RunExportTfftGraphDialog(platform::View* owner, bool* watermark, bool* gridLines);

// What the export needs of the graph it saves.
class KRTfftGraph
{
public:
    virtual ~KRTfftGraph() = default;
    // A copy of the graph's picture; false while it is not ready.
    virtual bool CopyGraphImage(LImageBuffer* out) = 0;
    // The time and frequency grid with its labels over a picture of the graph's size.
    virtual void DrawGridLabels(LPaintContext& context, int width, int height) = 0;
};

// Draws the caption into the context over an image of width x height, its
// size from the parent's character width and line height.
void DrawTfftCaption(LPaintContext& context, int width, int height, double cw, double lh);
// A caption of length characters centred at the bottom of the picture, its
// size as TfftCaptionFontSize gives it, in the system font of the weight.
void DrawGraphCaption(LPaintContext& context, const char* caption, size_t length, int width, int height, double cw,
                      double lh, int32_t weight, LRGBColor colour);

// The whole export: the not-ready notice, the options, the picture with grid
// and caption, the save panel at "Settings"/"TFFTSaveFolder" and the write.
// True when a file was written.
bool ExportTfftGraphImage(KRTfftGraph* graph, LWindow* parent);

// Writes a picture through the image file writer, its type by the path's
// extension (".png" from the save panel); failures are reported over the
// owner. True when written.
bool SaveGraphPng(const LImageBuffer& image, const std::string& path, platform::View* owner);
