/*
 * Exports a graph picture as a PNG with optional grid labels and a caption line.
 * ExportTfftGraphImage drives it: it takes a copy of the picture, asks for the options, converts
 * the copy to BGRA32, draws on it, asks for a path and writes the result. Giving up or failing at
 * a step ends the export with false. The two options live in the user settings, so the dialog
 * opens with the choice last saved. The control builder, option reader and caption drawing get
 * their section, titles, weight and colour as parameters, so they are not tied to this graph.
 */
#include "editor/commands/dialogs/graph_export.h"

#include "core/files/app_folders.h"
#include "core/formats/rounding.h"
#include "core/settings/settings_store.h"
#include "image/codecs/image_files.h"
#include "image/processing/image_buffer.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/paint/brush.h"
#include "toolkit/window/paint/paint_surfaces.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSection = "ExportTFFTGraph";

bool StoredOn(const char* name)
{
    return GraphExportOptionOn(kSection, name);
}

} // namespace

bool GraphExportOptionOn(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    // Only the first character counts, so a stored "01" also reads as off.
    return value[0] != '0';
}

std::string TfftCaptionText()
{
    char text[128];
    snprintf(text, sizeof text, "Created by Klangor Audio Editor %s Orvo Software", "\xC2\xA9");
    return text;
}

size_t Utf8CharacterCount(const char* text)
{
    size_t n = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped, so a character counts once, at
    // its lead byte. A null text counts as 0.
    for (const char* p = text; p && *p; ++p)
        if ((uint8_t(*p) & 0xC0) != 0x80)
            ++n;
    return n;
}

int TfftCaptionFontSize(int imageWidth, size_t captionLength, double cw, double lh)
{
    // Returning here keeps a zero captionLength out of the division below.
    if (captionLength == 0)
        return RoundHalfAwayFromZero(2 * lh);
    // The product is formed in 64 bits so that a long caption can't overflow it. With cw 8, lh 17
    // and 47 characters the text needs 16 x 47 = 752 pixels: a width of 800 gives size 34, while
    // 600 gives 600 / 47 x 17 / 8 = 27.1, cut to 27.
    if (int64_t(RoundHalfAwayFromZero(2 * cw)) * int64_t(captionLength) > imageWidth) {
        const int rcw = RoundHalfAwayFromZero(cw);
        // A character width that rounds to 0 can't be a divisor; size 0 makes DrawGraphCaption
        // draw nothing.
        if (rcw <= 0)
            return 0;
        return int(double(imageWidth) / double(captionLength) *
                   (double(RoundHalfAwayFromZero(lh)) / double(rcw)));
    }
    return RoundHalfAwayFromZero(2 * lh);
}

int TfftCaptionTop(int imageHeight, int captionHeight, double cw)
{
    return imageHeight - captionHeight - RoundHalfAwayFromZero(3 * cw);
}

void BuildGraphExportControls(LWindow* window, int x, int y, const char* const* titles, int count, bool buttons,
                              int buttonRow)
{
    if (!window)
        return;
    ApplyDarkTheme(window);
    // Ids follow the order of the titles, so titles[1] gets kTfftGridLinesId. Swapping titles
    // without the ids would swap the options that Create and OnOK handle.
    for (int i = 0; i < count; ++i)
        LButton::CreateCheckBox(window, kTfftWatermarkId + i, titles[i], x + 18, y + 14 + 26 * i, 524, 21);
    LSeparator::CreateAt(window, kDialogSeparatorId, x + 18, y + 14 + 26 * count, 524);
    if (!buttons)
        return;
    // buttonRow is not derived from count: the caller has to place it below the separator, which
    // for two titles lies at y + 66.
    LButton::CreatePushButtonAt(window, kCmdHelp, "", x + 18, y + buttonRow, 21, 21);
    LButton::CreatePushButtonAt(window, kCmdCancel, "Cancel", x + 328, y + buttonRow, 100, 21);
    LButton::CreatePushButtonAt(window, kCmdOK, "Save", x + 442, y + buttonRow, 100, 21);
    if (!window->view)
        return;
    LButton::SetCancelKey(window->view.get());
    LButton::SetDefaultKey(window->view.get(), kCmdOK);
}

void BuildExportTfftGraphDialog(LWindow* window, int x, int y, bool buttons)
{
    static const char* const titles[] = {"Include Klangor watermark", "Include grid lines"};
    BuildGraphExportControls(window, x, y, titles, 2, buttons, 82);
}

void ExportTfftGraphDlg::Create()
{
    LButton::SetState(view.get(), kTfftWatermarkId, StoredOn("IncludeWatermark") ? 1 : 0);
    LButton::SetState(view.get(), kTfftGridLinesId, StoredOn("IncludeGridlines") ? 1 : 0);
}

bool ExportTfftGraphDlg::OnOK()
{
    // A state other than 1 is stored as off.
    const bool watermark = LButton::GetState(view.get(), kTfftWatermarkId) == 1;
    const bool grid = LButton::GetState(view.get(), kTfftGridLinesId) == 1;
    WriteSettingString(kSettingsCurrentUser, kSection, "IncludeWatermark", watermark ? "1" : "0");
    WriteSettingString(kSettingsCurrentUser, kSection, "IncludeGridlines", grid ? "1" : "0");
    // Either pointer may be null; the settings are stored all the same.
    if (watermark_)
        *watermark_ = watermark;
    if (gridLines_)
        *gridLines_ = grid;
    return true;
}

bool RunExportTfftGraphDialog(platform::View* owner, bool* watermark, bool* gridLines)
{
    ExportTfftGraphDlg dialog(watermark, gridLines);
    LDialogGenData record;
    SetDialogGenData(&record, 560, 119, "Export the TFFT to a graph", false, BuildExportTfftGraphDialog);
    return dialog.RunDialog(owner, record);
}

void DrawTfftCaption(LPaintContext& context, int width, int height, double cw, double lh)
{
    const std::string caption = TfftCaptionText();
    DrawGraphCaption(context, caption.c_str(), Utf8CharacterCount(caption.c_str()), width, height, cw, lh, 700,
                     LRGBColor::FromBytes(255, 255, 255));
}

void DrawGraphCaption(LPaintContext& context, const char* caption, size_t length, int width, int height, double cw,
                      double lh, int32_t weight, LRGBColor colour)
{
    const int size = TfftCaptionFontSize(width, length, cw, lh);
    if (size <= 0)
        return;
    // The font must be set before measuring, as the measured height fixes both the top and the
    // bottom of the box.
    context.font.SetSystemFont(size, weight);
    int32_t textWidth = 0, textHeight = 0;
    context.font.MeasureText(caption, -1, &textWidth, &textHeight);
    const float top = float(TfftCaptionTop(height, textHeight, cw));
    const float box[4] = {0, top, float(width), top + float(textHeight)};
    const int format[4] = {1, 0, 0, 0};
    context.DrawTextInRect(caption, box, format, LGuiSolidBrush(LGuiColorAlpha{colour, 255}));
}

bool SaveGraphPng(const LImageBuffer& image, const std::string& path, platform::View* owner)
{
    // SaveImageFile reports success as 0.
    if (SaveImageFile(&image, path.c_str()) == 0)
        return true;
    const std::string text = "The image could not be saved to \"" + path + "\".";
    ShowErrorBox(owner, text.c_str(), "Save Image");
    return false;
}

bool ExportTfftGraphImage(KRTfftGraph* graph, LWindow* parent)
{
    platform::View* owner = parent ? parent->view.get() : nullptr;
    LImageBuffer graphImage;
    // The tests run left to right, so a null graph is not called and the size is read only from a
    // usable picture. A picture without pixels gets the same notice as one that is not ready.
    if (!graph || !graph->CopyGraphImage(&graphImage) || !graphImage.IsUsable() ||
        graphImage.format.width < 1 || graphImage.format.height < 1) {
        LMessageBox box(owner, "Please wait for the graph to finish generating before exporting it.",
                        "TFFT graph generation in progress");
        box.Show();
        return false;
    }
    bool watermark = true, grid = true;
    if (!RunExportTfftGraphDialog(owner, &watermark, &grid))
        return false;
    const int width = graphImage.format.width, height = graphImage.format.height;
    // Grid and caption go onto a second buffer of the same size with a fixed pixel format,
    // whatever format the graph delivered.
    LImageBuffer image;
    LImageFormat format;
    format.pixelFormat = kPixelFormatBGRA32;
    format.width = width;
    format.height = height;
    if (!image.Create(format) || !LImageBuffer::ConvertPixels(image, graphImage))
        return false;
    {
        // The inner scope ends the paint context, flushed after the last drawing call, before the
        // image is saved.
        LImageBufferPaintContext surface(&image);
        if (!surface.paint.canvas)
            return false;
        // The grid goes first, so the caption lies on top where they overlap.
        if (grid)
            graph->DrawGridLabels(surface.paint, width, height);
        if (watermark) {
            // Without a parent window there are no measured character sizes, and 8 x 17 is used.
            const double cw = parent ? parent->charWidthPixels : 8;
            const double lh = parent ? parent->charHeightPixels : 17;
            DrawTfftCaption(surface.paint, width, height, cw, lh);
        }
        surface.Flush();
    }
    std::string documents;
    GetUserFolder(documents, LUserFolderKind::Documents, "Documents");
    char stored[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "TFFTSaveFolder", documents.c_str(), stored);
    std::string folder = stored;
    std::string path;
    int32_t group = 0;
    // The filter holds zero-terminated strings; its last \0 and the literal's own terminator
    // together end the list.
    if (!ShowSaveFileDialog(owner, &path, "Save TFFT Analysis Graph", &folder,
                            "Portable Network Graphics (*.png)\0*.png\0", "png", &group))
        return false;
    if (!SaveGraphPng(image, path, owner))
        return false;
    // The panel got folder by address, so this stores the value it left there. A cancelled panel
    // or a failed write returns earlier and keeps the old entry.
    WriteSettingString(kSettingsCurrentUser, "Settings", "TFFTSaveFolder", folder.c_str());
    return true;
}
