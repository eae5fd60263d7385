// The temporal graph's export headless: its options dialog, the caption's
// size rule, the picture written (read back through ffmpeg and ffprobe),
// the not-ready notice and the remembered folder; and the key dialog.

#include "editor/commands/dialogs/graph_export.h"
#include "editor/commands/dialogs/key_detection_dialog.h"

#include "core/settings/settings_store.h"
#include "file_mode_cases.h"
#include "image/processing/image_buffer.h"
#include "platform/graphics/font.h"
#include "platform/ui/alert.h"
#include "platform/ui/controls.h"
#include "platform/ui/file_panel.h"
#include "platform/ui/headless/inject.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/run_loop_wait.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using rawdialogs::Press;
using rawdialogs::Respond;

std::string Read(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "<none>", value);
    return value;
}

TEST(TfftCaption, TextAndCharacterCount)
{
    EXPECT_EQ(TfftCaptionText(), "Created by Klangor Audio Editor \xC2\xA9 Orvo Software");
    EXPECT_EQ(Utf8CharacterCount(TfftCaptionText().c_str()), 47u);
}

TEST(TfftCaption, SizeFollowsTheWidthRule)
{
    // round(2 cw) x 47 against the width; 2 lh when it fits, else
    // truncate(width / 47 x round(lh) / round(cw)).
    struct Case
    {
        // Widths 658 and 657 sit on either side of the limit, 14 x 47 = 658, and fix it as
        // inclusive. The 600 row shows that both factors are rounded before dividing: 16.6 / 7.4
        // unrounded would give 28 instead of 31.
        int width;
        double cw, lh;
        int size;
    } cases[] = {
        {1000, 7, 17, 34},     // 14 x 47 = 658 fits
        {658, 7, 17, 34},      // exactly the width still fits
        {657, 7, 17, 33},      // 657 / 47 x 17 / 7 = 33.95
        {400, 7, 17, 20},      // 20.67
        {600, 7.4, 16.6, 31},  // round(2 cw) = 15: 705 > 600; 600 / 47 x 17 / 7 = 31.003
        {2000, 7.4, 16.6, 33}, // 2 x 16.6 = 33.2 -> 33
        {100, 8, 17, 4},       // 100 / 47 x 17 / 8 = 4.52
    };
    for (const Case& c : cases)
        EXPECT_EQ(TfftCaptionFontSize(c.width, 47, c.cw, c.lh), c.size) << c.width << " " << c.cw;
    // The expected gaps under the caption fit three times the last argument: 3 x 8 = 24, and 3 x
    // 7.4 = 22.2, which becomes 22. Rounding 7.4 to 7 first would give 21 and fail the second
    // check.
    EXPECT_EQ(TfftCaptionTop(120, 15, 8), 120 - 15 - 24);
    EXPECT_EQ(TfftCaptionTop(300, 20, 7.4), 300 - 20 - 22);
}

using TfftExport = ToolkitUiWithSettings;

TEST_F(TfftExport, OptionsStartOnUnlessStoredOffAndSaveStoresThem)
{
    struct Case
    {
        // A null pointer means the setting stays deleted, while "" is written as an empty value.
        // The last row expects an empty watermark setting to show as ticked, just like a missing
        // one.
        const char* storedWatermark;
        const char* storedGrid;
        bool shownWatermark, shownGrid;
    } cases[] = {{nullptr, nullptr, true, true},
                 {"0", "1", false, true},
                 {"1", "0", true, false},
                 {"", "0", true, false}};
    for (const Case& c : cases) {
        // Each accepted dialog stores both options, so both are removed before a row writes its
        // own. Otherwise a row with null pointers would read what an earlier dialog saved.
        DeleteSetting("ExportTFFTGraph", "IncludeWatermark");
        DeleteSetting("ExportTFFTGraph", "IncludeGridlines");
        if (c.storedWatermark)
            WriteSettingString(kSettingsCurrentUser, "ExportTFFTGraph", "IncludeWatermark",
                               c.storedWatermark);
        if (c.storedGrid)
            WriteSettingString(kSettingsCurrentUser, "ExportTFFTGraph", "IncludeGridlines", c.storedGrid);
        // Starting at -1 keeps a callback that never ran apart from an unticked box, which reports
        // 0.
        int watermarkShown = -1, gridShown = -1;
        std::string title, saveText;
        Respond<ExportTfftGraphDlg>([&](ExportTfftGraphDlg& d) {
            char text[260];
            title = d.nsWindow->Title();
            saveText = LControl::GetText(&d, kCmdOK, text);
            watermarkShown = LButton::GetState(d.view.get(), kTfftWatermarkId);
            gridShown = LButton::GetState(d.view.get(), kTfftGridLinesId);
            // Flip the watermark, keep the grid.
            LButton::SetState(d.view.get(), kTfftWatermarkId, watermarkShown ? 0 : 1);
            Press(d, kCmdOK);
        });
        bool watermark = false, grid = false;
        ASSERT_TRUE(RunExportTfftGraphDialog(nullptr, &watermark, &grid));
        EXPECT_EQ(title, "Export the TFFT to a graph");
        EXPECT_EQ(saveText, "Save");
        EXPECT_EQ(watermarkShown, c.shownWatermark ? 1 : 0);
        EXPECT_EQ(gridShown, c.shownGrid ? 1 : 0);
        // The watermark is expected inverted because the callback flipped it, which proves the
        // result comes from the control and not from the stored value. In the {"0", "1"} row it
        // shows unticked, is flipped on, returns true and is stored as "1".
        EXPECT_EQ(watermark, !c.shownWatermark);
        EXPECT_EQ(grid, c.shownGrid);
        EXPECT_EQ(Read("ExportTFFTGraph", "IncludeWatermark"), c.shownWatermark ? "0" : "1");
        EXPECT_EQ(Read("ExportTFFTGraph", "IncludeGridlines"), c.shownGrid ? "1" : "0");
    }
    // Cancel stores nothing.
    Respond<ExportTfftGraphDlg>([&](ExportTfftGraphDlg& d) {
        // The last row left the grid stored as "0". Ticking it here gives Cancel a change to
        // discard, so reading "0" afterwards shows that nothing was written.
        LButton::SetState(d.view.get(), kTfftGridLinesId, 1);
        Press(d, kCmdCancel);
    });
    bool watermark = false, grid = false;
    EXPECT_FALSE(RunExportTfftGraphDialog(nullptr, &watermark, &grid));
    EXPECT_EQ(Read("ExportTFFTGraph", "IncludeGridlines"), "0");
}

// A graph of one colour; records the grid requests.
class SolidGraph : public KRTfftGraph
{
public:
    SolidGraph(int w, int h) : width(w), height(h) {}
    bool CopyGraphImage(LImageBuffer* out) override
    {
        // A graph made with width 0 reports that it has no picture, which is how the export test
        // below reaches the not-ready notice.
        if (width < 1)
            return false;
        LImageFormat f;
        f.pixelFormat = kPixelFormatBGRA32;
        f.width = width;
        f.height = height;
        if (!out->Create(f))
            return false;
        uint8_t* p = out->PrepareAndGetPixels();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Rows are stepped by the buffer's own stride, which may be larger than width x 4.
                // Widening to size_t comes before the multiplication, so the offset is not
                // computed in int.
                uint8_t* px = p + size_t(y) * out->format.rowStride + size_t(x) * 4;
                // The bytes are stored blue first, so the decoded RGBA pixel is 16, 32, 96, 255.
                // Red and blue differ, so a picture with the two swapped would not match.
                px[0] = 96; // B
                px[1] = 32; // G
                px[2] = 16; // R
                px[3] = 255;
            }
        return true;
    }
    // Only the requested size is recorded and nothing is painted. A grid request therefore leaves
    // the pixels alone, and the caption can be checked with the grid option on.
    void DrawGridLabels(LPaintContext&, int w, int h) override { grids.emplace_back(w, h); }
    int width, height;
    std::vector<std::pair<int, int>> grids;
};

// The picture as RGBA bytes through ffmpeg; empty when it cannot be read.
std::vector<uint8_t> DecodePng(const std::string& path, int* width, int* height)
{
    // ffprobe prints one line with the codec name first, such as "png,300,120", which is the order
    // the sscanf below expects.
    std::string probe =
        "ffprobe -v error -select_streams v:0 -show_entries stream=width,height,codec_name -of "
        "csv=p=0 '" +
        path + "'";
    FILE* p = popen(probe.c_str(), "r");
    char line[256] = {};
    // No output line means ffprobe could not read the file. The pipe still has to be closed then,
    // but only if popen opened one.
    if (!p || !fgets(line, sizeof line, p)) {
        if (p)
            pclose(p);
        return {};
    }
    pclose(p);
    char codec[64] = {};
    // The codec name is checked as well as the size, so a file that merely ends in .png but holds
    // another format counts as unreadable. The limit of 63 leaves room for the terminator.
    if (sscanf(line, "%63[^,],%d,%d", codec, width, height) != 3 || std::string(codec) != "png")
        return {};
    std::vector<uint8_t> bytes(size_t(*width) * size_t(*height) * 4);
    std::string decode = "ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt rgba -";
    p = popen(decode.c_str(), "r");
    if (!p)
        return {};
    const size_t got = fread(bytes.data(), 1, bytes.size(), p);
    pclose(p);
    // A short read means the decoder stopped early. Returning nothing lets callers index a
    // non-empty result up to width x height x 4, which is 144000 bytes for a 300 x 120 picture.
    if (got != bytes.size())
        return {};
    return bytes;
}

TEST_F(TfftExport, WritesThePictureWithTheCaptionAtTheBottomAndKeepsTheFolder)
{
    std::vector<std::string> alerts, panelFolders;
    // Every alert is recorded and answered at once with its first button, so the export can carry
    // on without a user.
    platform::SetAlertPresenter([&](platform::Alert& alert) {
        alerts.push_back(alert.messageText);
        alert.Respond(platform::kAlertFirstButton);
    });
    const std::string out = folder_ + "/graphs";
    ASSERT_EQ(system(("mkdir -p '" + out + "'").c_str()), 0);
    std::string pick;
    // The presenter captures pick by reference, so setting pick before an export decides which
    // file the panel confirms. The folder the panel opened with is noted before the answer.
    platform::SetFilePanelPresenter([&](platform::FilePanel& panel) {
        panelFolders.push_back(panel.directory);
        panel.Confirm({pick});
    });

    // Not ready: the notice and nothing else.
    SolidGraph empty(0, 0);
    // No options dialog is answered here, because the export is expected to give up as soon as the
    // graph has no picture.
    EXPECT_FALSE(ExportTfftGraphImage(&empty, nullptr));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("TFFT graph generation in progress"), std::string::npos);
    EXPECT_TRUE(panelFolders.empty());

    struct Case
    {
        const char* name;
        bool watermark, grid;
    } cases[] = {{"plain.png", false, false}, {"caption.png", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SolidGraph graph(300, 120);
        pick = out + "/" + c.name;
        // Both options are set explicitly, since the dialog starts from stored values and the
        // first case would otherwise carry over into the second.
        Respond<ExportTfftGraphDlg>([&](ExportTfftGraphDlg& d) {
            LButton::SetState(d.view.get(), kTfftWatermarkId, c.watermark ? 1 : 0);
            LButton::SetState(d.view.get(), kTfftGridLinesId, c.grid ? 1 : 0);
            Press(d, kCmdOK);
        });
        ASSERT_TRUE(ExportTfftGraphImage(&graph, nullptr));
        EXPECT_EQ(graph.grids.size(), c.grid ? 1u : 0u);
        int w = 0, h = 0;
        const std::vector<uint8_t> rgba = DecodePng(pick, &w, &h);
        // This has to stop the test, because the pixel loop below indexes into the decoded bytes.
        ASSERT_FALSE(rgba.empty()) << "no PNG at " << pick;
        EXPECT_EQ(w, 300);
        EXPECT_EQ(h, 120);
        // Without the default window: cw 8, lh 17; 16 x 47 > 300, so the
        // caption is 13 pixels and its box ends 24 pixels above the bottom.
        int changedAbove = 0, brightInBand = 0, changedAll = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* px = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
                const bool same = px[0] == 16 && px[1] == 32 && px[2] == 96 && px[3] == 255;
                changedAll += same ? 0 : 1;
                // The band covers rows 76 to 96. A 13 pixel caption starts at 120 - 13 - 24 = 83,
                // which leaves some slack above it. Despite its name, changedAbove also counts
                // changed pixels below the band.
                if (y < 120 - 24 - 20 || y >= 120 - 24 + 1)
                    changedAbove += same ? 0 : 1;
                else if (px[0] > 128 && px[1] > 128 && px[2] > 128)
                    ++brightInBand;
            }
        EXPECT_EQ(changedAbove, 0) << "only the caption's band may change";
        if (c.watermark)
            EXPECT_GT(brightInBand, 20) << "white caption letters";
        else
            EXPECT_EQ(changedAll, 0) << "without options the picture is the graph's";
    }
    // The stored folder is the chosen path without the file name and without a trailing slash.
    EXPECT_EQ(Read("Settings", "TFFTSaveFolder"), out);
    ASSERT_EQ(panelFolders.size(), 2u);
    EXPECT_EQ(panelFolders[1], out) << "the second export starts where the first saved";

    // A cancelled options dialog shows no panel.
    SolidGraph graph(50, 40);
    // The options dialog comes before the file panel, so cancelling it must leave the panel count
    // at the two from the cases above.
    Respond<ExportTfftGraphDlg>([&](ExportTfftGraphDlg& d) { Press(d, kCmdCancel); });
    EXPECT_FALSE(ExportTfftGraphImage(&graph, nullptr));
    EXPECT_EQ(panelFolders.size(), 2u);
    // Both presenters refer to locals of this test, so they are removed before those locals go out
    // of scope.
    platform::SetAlertPresenter(nullptr);
    platform::SetFilePanelPresenter(nullptr);
}

TEST_F(TfftExport, TheExportFollowsTheFileModeRule)
{
    std::string pick;
    platform::SetFilePanelPresenter([&](platform::FilePanel& panel) { panel.Confirm({pick}); });
    // The helper receives two callbacks: one makes a path from a number, the other exports to that
    // path and returns whether it worked. Each export opens its own options dialog, so a new
    // answer is set up every time.
    ExpectFileModeRule([&](int n) { return folder_ + "/mode" + std::to_string(n) + ".png"; },
                       [&](const std::string& path) {
                           pick = path;
                           SolidGraph graph(40, 30);
                           Respond<ExportTfftGraphDlg>([&](ExportTfftGraphDlg& d) { Press(d, kCmdOK); });
                           return ExportTfftGraphImage(&graph, nullptr);
                       });
    int w = 0, h = 0;
    // The name follows the path callback's pattern for n = 3. Decoding the file that LinkedFileOf
    // returns shows that it holds a complete picture and not just a file with the right mode.
    EXPECT_FALSE(DecodePng(LinkedFileOf(folder_ + "/mode3.png"), &w, &h).empty());
    EXPECT_EQ(w, 40);
    platform::SetFilePanelPresenter(nullptr);
}

using KeyDetectorDialog = ToolkitUiWithSettings;

TEST_F(KeyDetectorDialog, ShowsTheKeyAndChangeKeyConfirms)
{
    for (int32_t button : {kCmdOK, kCmdCancel}) {
        std::string title, key, okText;
        Respond<KeyDetectorDlg>([&](KeyDetectorDlg& d) {
            char text[260];
            title = d.nsWindow->Title();
            key = LControl::GetText(&d, kDetectedKeyId, text);
            okText = LControl::GetText(&d, kCmdOK, text);
            Press(d, button);
        });
        // One expression covers both rounds: true is expected for the OK button and false for
        // Cancel, while the texts must be the same in both.
        EXPECT_EQ(RunKeyDetectorDialog(nullptr, "F# Minor"), button == kCmdOK);
        EXPECT_EQ(title, "Key Detector");
        EXPECT_EQ(key, "F# Minor");
        EXPECT_EQ(okText, "Change Key");
    }
}

// Once ready, the key (and only the key) is drawn in the system font at the
// screen's backing scale.
TEST_F(KeyDetectorDialog, TheKeyTakesTheSystemFontAtTheBackingScale)
{
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        platform::headless::SetScreens({1920, 1080}, scale);
        double keySize = -1, questionSize = -1;
        // The starting value is the opposite of the expected one, so the check fails if the
        // callback never copies the label's state.
        bool keyBold = true;
        Respond<KeyDetectorDlg>([&](KeyDetectorDlg& d) {
            auto* key = dynamic_cast<platform::TextLabel*>(LControl::Find(d.view.get(), kDetectedKeyId));
            auto* question = dynamic_cast<platform::TextLabel*>(LControl::Find(d.view.get(), 104));
            ASSERT_TRUE(key && question);
            // A point size of 0 stands for the default font. The key's font may be set only after
            // the dialog has appeared, so the test waits for it instead of reading once.
            EXPECT_TRUE(xtest::Await([&] { return key->pointSize > 0; })) << "the key kept the default font";
            keySize = key->pointSize;
            keyBold = key->bold;
            questionSize = question->pointSize;
            Press(d, kCmdCancel);
        });
        EXPECT_FALSE(RunKeyDetectorDialog(nullptr, "C Major"));
        EXPECT_DOUBLE_EQ(keySize, platform::SystemFontSize() * scale);
        EXPECT_FALSE(keyBold);
        EXPECT_EQ(questionSize, 0.0) << "the other texts keep theirs";
    }
    // The screen scale outlives this test, so it goes back to 1. The placement test below counts
    // on that scale.
    platform::headless::SetScreens({1920, 1080}, 1.0);
}

TEST_F(KeyDetectorDialog, ControlsSitAtTheirPlaces)
{
    struct Place
    {
        // The expected places line up: the key starts at 89, right of control 102, which ends at
        // 18 + 65 = 83. The key and the question share a right edge, 89 + 293 = 18 + 364 = 382.
        int32_t id;
        int x, y, w, h;
    };
    // Points from the dialog's corner; the headless screen draws at scale 1.
    const Place places[] = {
        {102, 18, 14, 65, 21},
        {kDetectedKeyId, 89, 14, 293, 21},
        {104, 18, 40, 364, 21},
    };
    std::vector<Place> seen;
    Respond<KeyDetectorDlg>([&](KeyDetectorDlg& d) {
        for (const Place& p : places) {
            // The rectangle starts as zeros, so a control whose place is not filled in fails the
            // width and height checks.
            Place got{p.id, 0, 0, 0, 0};
            GetControlRect(&d, p.id, &got.x, &got.y, &got.w, &got.h);
            seen.push_back(got);
        }
        Press(d, kCmdCancel);
    });
    EXPECT_FALSE(RunKeyDetectorDialog(nullptr, "A Major"));
    // An equal count is required before indexing both lists together. It also catches a callback
    // that never ran, which would leave the list empty and the loop with nothing to check.
    ASSERT_EQ(seen.size(), std::size(places));
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].x, places[i].x) << places[i].id;
        EXPECT_EQ(seen[i].y, places[i].y) << places[i].id;
        EXPECT_EQ(seen[i].w, places[i].w) << places[i].id;
        EXPECT_EQ(seen[i].h, places[i].h) << places[i].id;
    }
}

} // namespace
