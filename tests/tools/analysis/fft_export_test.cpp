// The frequency graph drawn for export and saved as PNG: the options as the
// picture shows them, read back pixel by pixel from the written file, the
// options dialog's boxes and the save folder.

#include "tools/analysis/fft_export.h"
#include "tools/analysis/fft_panel.h"

#include "core/settings/settings_store.h"
#include "platform/ui/file_panel.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/button.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "toolkit/window/dialogs/dialog.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Exports the graph through the real save path, with a presenter callback answering the save
// panel, then reads the PNG back and counts pixels of exact colours to tell which parts were
// drawn. Other tests run the options dialog, inspect its boxes and positions while it is open, and
// check the stored settings afterwards. The fixture's answer string decides whether the save panel
// is confirmed or cancelled, so it must be set before each export.
struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// The pixels of a PNG as gdk-pixbuf reads it (an outside reader).
struct PngPicture
{
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    // Pixels are appended row by row, so call this once on a fresh object. It returns false when
    // gdk-pixbuf cannot read the file.
    bool Load(const std::string& path)
    {
        GdkPixbuf* pb = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
        if (!pb)
            return false;
        width = gdk_pixbuf_get_width(pb);
        height = gdk_pixbuf_get_height(pb);
        const int n = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
        const guchar* p = gdk_pixbuf_get_pixels(pb);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Rows may be padded and a pixel may have three or four channels, so the position
                // uses the reported stride and channel count. Alpha is ignored.
                const guchar* c = p + y * stride + x * n;
                pixels.push_back({c[0], c[1], c[2]});
            }
        g_object_unref(pb);
        return true;
    }
    // Only exact matches count; blended edge pixels of text and curves do not.
    int Count(Rgb colour) const
    {
        int n = 0;
        for (const Rgb& c : pixels)
            n += c == colour;
        return n;
    }
};

const Rgb kMinor{48, 49, 55}, kMajor{77, 80, 90}, kWhite{255, 255, 255}, kCaption{128, 128, 128};

class FftExport : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        // The save folder defaults to Documents under the home folder, so pointing HOME at the
        // test folder keeps that default inside it.
        setenv("HOME", folder_.c_str(), 1);
        win.Open({100, 100, 700, 400});
        // Fixed character sizes make the expected distances computable: the caption offset of
        // three character widths is 3 * 8 = 24 pixels.
        win.charWidthPixels = 8;
        win.charHeightPixels = 16;
        AddPaintControlHost(&win, 130);
        panel.Attach(&win, 130);
        win.PlaceSubview(panel.view.get(), 0, 0, 600, 300);
        // The picture takes the panel's size, and the pixel positions in the tests rest on this
        // width.
        ASSERT_EQ(panel.width, 600);
        // Both channels lie flat at -70, except that the first rises to -10 in bins 40 to 59. This
        // pulls the curves apart so that both colours can be found.
        std::vector<std::vector<int8_t>> spectra(2, std::vector<int8_t>(2048, -70));
        for (int b = 40; b < 60; ++b)
            spectra[0][size_t(b)] = -10;
        panel.SetDimensions(44100, 2, spectra);
        SetFftTimeLabel(&panel, 44100 * 3, 44100);
        // The callback reads answer when the panel comes up, not now, so a test can change it
        // between exports. It also counts the panels shown.
        platform::SetFilePanelPresenter([this](platform::FilePanel& p) {
            ++panels;
            if (answer.empty())
                p.Cancel();
            else
                p.Confirm({answer});
        });
    }
    void TearDown() override
    {
        // The presenter captures the fixture, so it is removed before the fixture goes away. The
        // panel is then detached while its window still exists.
        platform::SetFilePanelPresenter(nullptr);
        panel.Detach();
        win.DestroyWindow();
        ToolkitUiWithSettings::TearDown();
    }
    // Exports with the options into folder_/name and reads the file back.
    PngPicture Export(bool watermark, bool grid, bool stamp, const char* name)
    {
        // A non-empty answer makes the presenter confirm this path.
        answer = folder_ + "/" + name;
        EXPECT_TRUE(ExportFftGraphImage(&panel, "", watermark, grid, stamp));
        PngPicture picture;
        EXPECT_TRUE(picture.Load(answer)) << answer;
        return picture;
    }
    static std::string Setting(const char* section, const char* key)
    {
        char text[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section, key, "", text);
        return text;
    }

    RecordingWindow win;
    FftPanel panel;
    std::string answer;
    int panels = 0;
};

TEST_F(FftExport, AllOptionsOffLeaveBackgroundAndCurvesOnly)
{
    const PngPicture picture = Export(false, false, false, "plain.png");
    ASSERT_EQ(picture.width, 600);
    ASSERT_EQ(picture.height, 300);
    EXPECT_EQ(picture.Count(kMinor), 0);
    EXPECT_EQ(picture.Count(kMajor), 0);
    EXPECT_EQ(picture.Count(kWhite), 0) << "no read-out and no time stamp";
    EXPECT_EQ(picture.Count(kCaption), 0);
    // More than 90000 of the 180000 pixels must be plain background.
    EXPECT_GT(picture.Count({30, 30, 32}), 600 * 300 / 2);
    // One colour for each of the two channel curves.
    EXPECT_GT(picture.Count({255, 130, 130}), 20);
    EXPECT_GT(picture.Count({120, 185, 255}), 20);
}

TEST_F(FftExport, GridLinesCaptionAndTimeStampWhenAsked)
{
    const PngPicture grid = Export(false, true, false, "grid.png");
    EXPECT_GT(grid.Count(kMinor), 100);
    EXPECT_GT(grid.Count(kMajor), 100);
    EXPECT_EQ(grid.Count(kWhite), 0);

    // The caption: grey, centred, its top round(3 cw) = 24 plus its height above the bottom.
    const PngPicture caption = Export(true, false, false, "caption.png");
    // The mean column tells whether the caption is centred, and the extreme rows tell where it
    // sits. Rows count downwards, so lowest holds the largest y; both extremes start at the
    // opposite end so that the first match replaces them.
    long sumX = 0;
    int n = 0, lowest = 0, highest = 300;
    for (int y = 0; y < caption.height; ++y)
        for (int x = 0; x < caption.width; ++x)
            if (caption.pixels[size_t(y * caption.width + x)] == kCaption) {
                sumX += x;
                ++n;
                lowest = std::max(lowest, y);
                highest = std::min(highest, y);
            }
    ASSERT_GT(n, 20);
    // Half of the 600 pixel width, with 15 pixels allowed for uneven glyphs.
    EXPECT_NEAR(double(sumX) / n, 300, 15);
    EXPECT_LT(lowest, 300 - 24);
    EXPECT_GT(highest, 150);

    // The time stamp: white text from (10, 2), no lower than a line.
    const PngPicture stamp = Export(false, false, true, "stamp.png");
    // Pixels in rows up to 20 and columns 9 to 409 count as the stamp, which leaves one column of
    // slack left of x = 10. White anywhere else counts as outside.
    int white = 0, outside = 0;
    for (int y = 0; y < stamp.height; ++y)
        for (int x = 0; x < stamp.width; ++x)
            if (stamp.pixels[size_t(y * stamp.width + x)] == kWhite)
                (y < 2 + 19 && x >= 9 && x < 410 ? white : outside)++;
    EXPECT_GT(white, 10);
    EXPECT_EQ(outside, 0);

    // A video frame draws neither.
    panel.videoFrame = true;
    // Both options are asked for, so their absence is due to videoFrame alone.
    const PngPicture video = Export(true, false, true, "video.png");
    EXPECT_EQ(video.Count(kWhite), 0);
    EXPECT_EQ(video.Count(kCaption), 0);
}

TEST_F(FftExport, SaveFolderIsTheDocumentsFolderFirstAndKeptOnCancel)
{
    std::string shown;
    // Replaces the fixture's presenter in order to record the folder each panel opens in.
    platform::SetFilePanelPresenter([&](platform::FilePanel& p) {
        shown = p.directory;
        p.Cancel();
    });
    EXPECT_FALSE(ExportFftGraphImage(&panel, "", true, true, true));
    EXPECT_EQ(shown, folder_ + "/Documents");
    // A cancelled panel must not store the folder it merely proposed.
    EXPECT_EQ(Setting("Settings", "FFTSaveFolder"), "");
    platform::SetFilePanelPresenter([&](platform::FilePanel& p) {
        shown = p.directory;
        p.Confirm({folder_ + "/chosen.png"});
    });
    EXPECT_TRUE(ExportFftGraphImage(&panel, "", true, true, true));
    // Only the folder of the chosen file is stored, without the file name.
    EXPECT_EQ(Setting("Settings", "FFTSaveFolder"), folder_);
    const std::string other = folder_ + "/else";
    ASSERT_EQ(system(("mkdir -p '" + other + "'").c_str()), 0);
    // A stored folder takes precedence over Documents, and cancelling must leave it as it was.
    WriteSettingString(kSettingsCurrentUser, "Settings", "FFTSaveFolder", other.c_str());
    platform::SetFilePanelPresenter([&](platform::FilePanel& p) {
        shown = p.directory;
        p.Cancel();
    });
    EXPECT_FALSE(ExportFftGraphImage(&panel, "", true, true, true));
    EXPECT_EQ(shown, other);
    EXPECT_EQ(Setting("Settings", "FFTSaveFolder"), other);
}

TEST_F(FftExport, DialogBoxesFromStoredOptionsAndTheTimeStampOnlyWithALabel)
{
    struct Case
    {
        const char* stored[3]; // null: missing
        bool label, video;
        bool offered;
        int shown[3]; // -1: no box
    };
    // A missing setting shows its box ticked. The third row has no time label and the fourth is a
    // video frame; either one is enough to remove the time stamp box.
    const Case cases[] = {
        {{nullptr, "", "1"}, true, false, true, {1, 1, 1}},
        {{"0", "1", "0"}, true, false, true, {0, 1, 0}},
        {{"1", "0", "1"}, false, false, false, {1, 0, -1}},
        {{nullptr, nullptr, nullptr}, true, true, false, {1, 1, -1}},
    };
    const char* keys[3] = {"IncludeWatermark", "IncludeGridlines", "IncludeTimestamp"};
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) {
            if (c.stored[i])
                WriteSettingString(kSettingsCurrentUser, "ExportFFTGraph", keys[i], c.stored[i]);
            else
                DeleteSetting("ExportFFTGraph", keys[i]);
        }
        if (c.label)
            SetFftTimeLabel(&panel, 100, 44100);
        else
            panel.timeLabel[0] = '\0';
        panel.videoFrame = c.video;
        // -2 is neither a box state nor the mark for a missing box, so it would reveal that the
        // dialog never came up.
        int shown[3] = {-2, -2, -2};
        std::string title;
        // The response has to be registered before the dialog is run, since the run returns only
        // once the dialog has been answered.
        rawdialogs::Respond<ExportFftGraphDlg>([&](ExportFftGraphDlg& d) {
            title = d.nsWindow->Title();
            for (int i = 0; i < 3; ++i) {
                platform::View* box = LControl::Find(d.view.get(), 101 + i);
                shown[i] = box ? LButton::GetState(d.view.get(), 101 + i) : -1;
            }
            // Turn every box on, so what is stored shows which ones counted.
            for (int i = 0; i < 3; ++i)
                if (LControl::Find(d.view.get(), 101 + i))
                    LButton::SetState(d.view.get(), 101 + i, 1);
            rawdialogs::Press(d, kCmdOK);
        });
        answer.clear(); // the save panel is cancelled
        // The result is true although the save panel is cancelled, so it does not tell whether a
        // file was written.
        EXPECT_TRUE(RunExportFftGraphDialog(win.view.get(), &panel));
        EXPECT_EQ(title, "Export the FFT to a graph");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(shown[i], c.shown[i]) << "box " << 101 + i;
        EXPECT_EQ(Setting("ExportFFTGraph", "IncludeWatermark"), "1");
        EXPECT_EQ(Setting("ExportFFTGraph", "IncludeGridlines"), "1");
        // A box that was not offered is stored as off. In the third row this turns a stored "1"
        // into "0", even though the user never saw the box.
        EXPECT_EQ(Setting("ExportFFTGraph", "IncludeTimestamp"), c.offered ? "1" : "0");
    }
    EXPECT_EQ(panels, 4) << "each Save went on to the save panel";
}

TEST_F(FftExport, DialogTableLayoutClosesUpWithoutTheTimeStamp)
{
    struct Placed
    {
        // An entry is filled only if its box exists, so boxes[2] may be read only from the run
        // with a label.
        std::array<int, 4> boxes[3];
        std::array<int, 4> separator, ok;
        int width = 0, height = 0;
        double cw = 0, ch = 0;
    };
    // Opens the dialog with or without a time label, copies every position out while it is still
    // open, then cancels it.
    auto run = [&](bool label) {
        if (label)
            SetFftTimeLabel(&panel, 100, 44100);
        else
            panel.timeLabel[0] = '\0';
        Placed p;
        rawdialogs::Respond<ExportFftGraphDlg>([&](ExportFftGraphDlg& d) {
            p.cw = d.charWidthPixels;
            p.ch = d.charHeightPixels;
            for (int i = 0; i < 3; ++i)
                if (LControl::Find(d.view.get(), 101 + i))
                    GetControlRect(&d, 101 + i, &p.boxes[i][0], &p.boxes[i][1], &p.boxes[i][2], &p.boxes[i][3]);
            GetControlRect(&d, kDialogSeparatorId, &p.separator[0], &p.separator[1], &p.separator[2],
                           &p.separator[3]);
            GetControlRect(&d, kCmdOK, &p.ok[0], &p.ok[1], &p.ok[2], &p.ok[3]);
            d.GetSize(&p.width, &p.height);
            rawdialogs::Press(d, kCmdCancel);
        });
        RunExportFftGraphDialog(win.view.get(), &panel);
        return p;
    };
    const Placed three = run(true), two = run(false);
    // With a character of 8 x 16 the gaps are 16 across and round(15.04) = 15 down, and a row is
    // round(19.68) = 20 high. The boxes then start at 15, 50 and 85.
    const int gapX = int(std::lround(2 * three.cw)), gapY = int(std::lround(0.94 * three.ch));
    const int row = int(std::lround(1.23 * three.ch));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(101 + i);
        EXPECT_EQ(three.boxes[i][0], gapX);
        EXPECT_EQ(three.boxes[i][1], gapY + i * (row + gapY));
        EXPECT_EQ(three.boxes[i][3], row);
    }
    // The separator and the buttons follow the boxes, inside the window.
    EXPECT_GE(three.separator[1], three.boxes[2][1] + row);
    // The order from top to bottom is boxes, separator, OK button, and the button must end within
    // the window on both axes.
    EXPECT_GT(three.ok[1], three.separator[1]);
    EXPECT_LE(three.ok[0] + three.ok[2], three.width);
    EXPECT_LE(three.ok[1] + three.ok[3], three.height);
    // One box fewer: everything below it moves up by a row and its gap.
    EXPECT_EQ(two.boxes[1], three.boxes[1]);
    // The separator, the button and the window height must all shrink by the same amount, 20 + 15
    // = 35 in the example above, so no empty row stays behind.
    EXPECT_EQ(three.separator[1] - two.separator[1], row + gapY);
    EXPECT_EQ(three.ok[1] - two.ok[1], row + gapY);
    EXPECT_EQ(three.height - two.height, row + gapY);
}

} // namespace
