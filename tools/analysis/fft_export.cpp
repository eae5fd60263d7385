/*
 * Asks for the options of an FFT graph export, draws the panel into an image with them and saves
 * that image as a PNG. RunExportFftGraphDialog runs the dialog; Create loads the stored options
 * into the check boxes, and OnOK stores them again and calls ExportFftGraphImage. That function
 * can also be called without the dialog, with the options as arguments. The panel is borrowed
 * throughout and must outlive the dialog.
 */
#include "tools/analysis/fft_export.h"

#include "core/files/app_folders.h"
#include "core/settings/settings_store.h"
#include "editor/commands/dialogs/graph_export.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/layout/layout_table.h"
#include "image/processing/image_buffer.h"
#include "toolkit/window/paint/paint_surfaces.h"
#include "tools/analysis/fft_panel.h"

#include <cmath>

namespace {

void BuildExportFftGraphDialog(LWindow* window, int x, int y, bool buttons)
{
    static const char* const titles[] = {"Include Klangor watermark on FFT screens", "Include grid lines",
                                         "Include time stamp"};
    BuildGraphExportControls(window, x, y, titles, 3, buttons, 108);
}

// In the order of the check boxes: key i belongs to control kTfftWatermarkId + i. The titles above
// and the values in OnOK must keep the same order.
const char* const kOptionKeys[] = {"IncludeWatermark", "IncludeGridlines", "IncludeTimestamp"};

} // namespace

bool ExportFftGraphDlg::OffersTimeStamp() const
{
    return panel_ && !panel_->videoFrame && panel_->timeLabel[0];
}

void ExportFftGraphDlg::Create()
{
    const bool stamp = OffersTimeStamp();
    // The box goes before LayOut runs, which then gets a count of 2 and makes no row for it.
    if (!stamp)
        if (platform::View* box = LControl::Find(view.get(), kFftTimeStampId))
            box->RemoveFromSuperview();
    for (int i = 0; i < 3; ++i)
        LButton::SetState(view.get(), kTfftWatermarkId + i,
                          GraphExportOptionOn(kFftExportSection, kOptionKeys[i]) ? 1 : 0);
    LayOut(stamp ? 3 : 2);
}

void ExportFftGraphDlg::LayOut(int boxes)
{
    // The boxes as one group, then the separator and the button row; the
    // window takes the size the table needs, so a missing box leaves no gap.
    const double cw = charWidthPixels, ch = charHeightPixels;
    // With characters 7 wide and 16 high the gaps are 14 and 15 pixels and a row is 20 high.
    const int32_t gapX = int32_t(std::lround(2 * cw)), gapY = int32_t(std::lround(0.94 * ch));
    const int32_t rowHeight = int32_t(std::lround(1.23 * ch));
    rootTable.DeleteRows();
    LGUILayoutTable* group = rootTable.ResetWithMargins(gapX, gapY, gapX, gapY);
    for (int i = 0; i < boxes; ++i) {
        // Spacer rows stand only between boxes, so three boxes get two of them.
        if (i > 0) {
            group->BeginRow();
            group->AddCell(new LGUILayoutCell(0, gapY, 0, 0));
            group->EndRow();
        }
        group->BeginRow();
        group->AddControl(kTfftWatermarkId + i, LButton::GetCheckBoxIdealWidth(this, kTfftWatermarkId + i), rowHeight,
                          100, 0);
        group->EndRow();
    }
    rootTable.BeginRow();
    rootTable.AddCell(new LGUILayoutControlCell(kDialogSeparatorId, 0, 2, 100, 0, 0, 1));
    rootTable.EndRow();
    rootTable.AddDialogButtonRow(true, true, true, 0, -1, -1, -1);
    // Measure fills in minWidth and minHeight, so it has to come after the last row and before the
    // window is resized.
    rootTable.Measure(2.0);
    LWindow::SetClientSize(this, rootTable.minWidth, rootTable.minHeight, false);
    int width = 0, height = 0;
    // The size is read back, so the controls are laid out for what the window really got.
    GetSize(&width, &height);
    OnLayout(0, 0, width, height);
}

bool ExportFftGraphDlg::OnOK()
{
    const bool watermark = LButton::GetState(view.get(), kTfftWatermarkId) == 1;
    const bool grid = LButton::GetState(view.get(), kTfftGridLinesId) == 1;
    // Without the box the time stamp is off, and stays stored so.
    const bool stamp = OffersTimeStamp() && LButton::GetState(view.get(), kFftTimeStampId) == 1;
    const bool values[3] = {watermark, grid, stamp};
    // The options are stored before the export starts, so they are kept even if the user then
    // cancels the save panel.
    for (int i = 0; i < 3; ++i)
        WriteSettingString(kSettingsCurrentUser, kFftExportSection, kOptionKeys[i], values[i] ? "1" : "0");
    ExportFftGraphImage(panel_, defaultFileName, watermark, grid, stamp);
    return true;
}

bool RunExportFftGraphDialog(platform::View* owner, FftPanel* panel)
{
    ExportFftGraphDlg dialog(panel);
    LDialogGenData record;
    SetDialogGenData(&record, 560, 145, "Export the FFT to a graph", false, BuildExportFftGraphDialog);
    return dialog.RunDialog(owner, record);
}

bool ExportFftGraphImage(FftPanel* panel, const std::string& defaultFileName, bool watermark, bool gridLines,
                         bool timeStamp)
{
    // A missing panel or one without an area has nothing to draw, and no save panel appears.
    if (!panel || panel->width < 1 || panel->height < 1)
        return false;
    LImageBuffer image;
    LImageFormat format;
    format.pixelFormat = kPixelFormatBGRA32;
    format.width = panel->width;
    format.height = panel->height;
    if (!image.Create(format))
        return false;
    {
        // The image is drawn before the save panel opens, so it shows the spectrum as it stood
        // then, however long the user takes to pick a name. The inner block ends the paint context
        // before the image is written out.
        LImageBufferPaintContext surface(&image);
        if (!surface.paint.canvas)
            return false;
        // The painting code fills this area with the background, so it has to span the whole
        // image.
        surface.paint.area = {0, 0, double(panel->width), double(panel->height)};
        panel->RenderForExport(surface.paint, watermark, gridLines, timeStamp);
        surface.Flush();
    }
    std::string documents;
    GetUserFolder(documents, LUserFolderKind::Documents, "Documents");
    char stored[kSettingTextSize];
    // The Documents folder is only the default for a setting that has not been stored yet.
    ReadSettingString(kSettingsCurrentUser, "Settings", "FFTSaveFolder", documents.c_str(), stored);
    std::string folder = stored;
    std::string path = defaultFileName;
    int32_t group = 0;
    platform::View* owner = panel->window ? panel->window->view.get() : nullptr;
    if (!ShowSaveFileDialog(owner, &path, "Save FFT Analysis Graph", &folder,
                            "Portable Network Graphics (*.png)\0*.png\0", "png", &group))
        return false;
    if (!SaveGraphPng(image, path, owner))
        return false;
    // Reached only after the PNG was written: a cancelled or failed save leaves the remembered
    // folder as it was.
    WriteSettingString(kSettingsCurrentUser, "Settings", "FFTSaveFolder", folder.c_str());
    return true;
}
