// The Frequency Analysis pane in a host window that records its messages:
// controls, enabled states, the window-type setting and the layout at two
// font sizes.

#include "tools/analysis/fft_window.h"

#include "core/settings/settings_store.h"
#include "tests/tools/analysis/analysis_host_helper.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using Message = AnalysisMessage;

// The tests act on the pane by sending OnCommand with a control's number, as a press would, and
// then look at the controls, the panel's fields and what the host recorded.
class FftWindowTest : public AnalysisPaneTest<KRFFTDlg>
{
protected:
    std::unique_ptr<KRFFTDlg> MakePane() override
    {
        // Two spectra match the channel count of 2, each with all 2048 bins at -60. The blank in
        // the file name lets the title test show that only the folder is cut off.
        std::vector<std::vector<int8_t>> spectra(2, std::vector<int8_t>(2048, -60));
        return std::make_unique<KRFFTDlg>(44100, 2, spectra, "/music/take one.wav");
    }
};

TEST_F(FftWindowTest, ControlsImagesAndToolTips)
{
    struct Row
    {
        int32_t id;
        // 0 marks the two scroll bars, which carry no image and would fail the cast to a button
        // below.
        int32_t image;
        const char* tip;
    };
    const Row rows[] = {
        {131, 0, "Click to scroll the frequency window vertically"},
        {132, 0, "Click to scroll the frequency window horizontally"},
        {83, 2004, "Vertical Zoom In"},
        {85, 2005, "Vertical Zoom Out"},
        {86, 464, "Horizontal Zoom Out"},
        {88, 462, "Horizontal Zoom In"},
        {89, 466, "Zoom to Default"},
        {90, 2008, "Export the FFT to a graph"},
        {95, 327, "Help"},
    };
    for (const Row& r : rows) {
        platform::View* v = Control(r.id);
        ASSERT_NE(v, nullptr) << r.id;
        EXPECT_EQ(v->ToolTip(), r.tip) << r.id;
        if (r.image) {
            auto* b = dynamic_cast<LCocoaButtonImpl*>(v);
            ASSERT_NE(b, nullptr) << r.id;
            EXPECT_EQ(b->imageId, r.image) << r.id;
            EXPECT_TRUE(b->isTypeCoolButton()) << r.id;
        }
    }
    ASSERT_NE(Control(130), nullptr);
    // The panel has to draw into control 130 itself, because the layout moves and sizes that
    // control.
    EXPECT_EQ(dialog->panel.view.get(), Control(130));
    char text[260];
    EXPECT_STREQ(LControl::GetText(dialog.get(), 160, text), "Window Type:");
    platform::View* v = dialog->view.get();
    ASSERT_EQ(LPullDownList::GetItemCount(v, 161), 2);
    EXPECT_STREQ(LPullDownList::GetItemText(v, 161, 0, text), "Hamming");
    EXPECT_STREQ(LPullDownList::GetItemText(v, 161, 1, text), "Hanning");
    EXPECT_EQ(LPullDownList::GetSelectedIndex(v, 161), 0) << "nothing stored: Hamming";
    EXPECT_EQ(dialog->FileTitle(), "Frequency Analysis - take one.wav");
    // FileTitle works from path at each call, so changing the field is enough. A backslash ends
    // the folder part just as a slash does.
    dialog->path = "C:\\old\\x.wav";
    EXPECT_EQ(dialog->FileTitle(), "Frequency Analysis - x.wav");
    dialog->path.clear();
    EXPECT_EQ(dialog->FileTitle(), "Frequency Analysis");
}

TEST_F(FftWindowTest, ZoomButtonsEnableAndPagesFollow)
{
    platform::View* v = dialog->view.get();
    EXPECT_FALSE(Enabled(86));
    EXPECT_FALSE(Enabled(85));
    EXPECT_TRUE(Enabled(88));
    EXPECT_TRUE(Enabled(83));
    EXPECT_TRUE(Enabled(90));
    EXPECT_TRUE(Enabled(95));
    EXPECT_EQ(LScrollBar::GetPageSize(v, 131), 100);
    EXPECT_EQ(LScrollBar::GetPageSize(v, 132), 100);

    // The page is 100 halved once per zoom step: 100, 50, 25. Step 2 is the last one, so zooming
    // in is disabled there, just as zooming out was disabled at step 0.
    dialog->OnCommand(83, 0);
    EXPECT_EQ(LScrollBar::GetPageSize(v, 131), 50);
    EXPECT_TRUE(Enabled(83));
    EXPECT_TRUE(Enabled(85));
    dialog->OnCommand(83, 0);
    EXPECT_FALSE(Enabled(83));
    EXPECT_EQ(LScrollBar::GetPageSize(v, 131), 25);
    EXPECT_EQ(dialog->panel.zoomY, 2);

    dialog->OnCommand(88, 0);
    EXPECT_EQ(LScrollBar::GetPageSize(v, 132), 50);
    EXPECT_EQ(dialog->panel.visibleBins, 1024);
    EXPECT_TRUE(Enabled(86));
    // The horizontal bar's position scrolls the panel: half of (100 - 50).
    LScrollBar::SetPos(v, 132, 25);
    // This command makes the pane take over the bar's position. By the panel's own rule the first
    // bin is then 50 x 25 x 2048 / 5100 = 501, cut to a whole number.
    dialog->OnCommand(133, 0);
    EXPECT_EQ(dialog->panel.scrollX, 25);
    EXPECT_GT(dialog->panel.firstBin, 0);

    // Starting from vertical step 2 and a scrolled horizontal step 1, one press has to undo both
    // axes. The scroll goes too, or the first bin would not be 0.
    dialog->OnCommand(89, 0);
    EXPECT_EQ(LScrollBar::GetPageSize(v, 131), 100);
    EXPECT_EQ(LScrollBar::GetPageSize(v, 132), 100);
    EXPECT_EQ(dialog->panel.visibleBins, 2048);
    EXPECT_EQ(dialog->panel.firstBin, 0);
    EXPECT_FALSE(Enabled(86));
    EXPECT_FALSE(Enabled(85));
    EXPECT_TRUE(Enabled(83));
}

TEST_F(FftWindowTest, WindowTypeIsStoredAtOnceAndOnClose)
{
    platform::View* v = dialog->view.get();
    // Selecting from code only moves the list; the command on the next line stands for the user's
    // choice and is what makes the pane store it.
    LPullDownList::SetSelectedIndex(v, 161, 1);
    dialog->OnCommand(kFftWindowTypeChanged, 0);
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "KRFFT", "FFTWindowType", "", value);
    EXPECT_STREQ(value, "1");
    EXPECT_TRUE(host.Received(401));
    // Closing stores the list's index again.
    LPullDownList::SetSelectedIndex(v, 161, 0);
    // No change command was sent for index 0, so a stored 0 can only come from closing the pane.
    Close();
    ReadSettingString(kSettingsCurrentUser, "KRFFT", "FFTWindowType", "", value);
    EXPECT_STREQ(value, "0");
    // A new window selects what is stored.
    WriteSettingInt("KRFFT", "FFTWindowType", 1);
    // The setting must be written before this line. Nothing but the frame's creation follows, so
    // the pane has to pick up the stored type by itself while it is being set up.
    dialog = std::make_unique<KRFFTDlg>(44100, 1, std::vector<std::vector<int8_t>>{}, "");
    ASSERT_TRUE(dialog->CreateFrame(host.view.get(), 400, 400, dialog->WindowTitle()));
    EXPECT_EQ(LPullDownList::GetSelectedIndex(dialog->view.get(), 161), 1);
}

TEST_F(FftWindowTest, MessagesToTheHost)
{
    dialog->OnActivate();
    dialog->OnDeactivate();
    dialog->OnSize(500, 400);
    dialog->RequestClose();
    // One message for each of the four calls, compared as a whole list, so an extra message or
    // another order fails too. The 89 here is a message to the host, not the zoom button with that
    // number.
    const std::vector<Message> expected = {{80, 0, 0}, {81, 0, 0}, {226, 0, 0}, {89, 0, 0}};
    EXPECT_EQ(host.messages, expected);
    // The panel's right click is not this window's business.
    host.messages.clear();
    dialog->panel.OnRButtonUp(10, 10);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(FftWindowTest, LayoutAtTwoFontSizes)
{
    struct Case
    {
        float cw, ch;
        int W, H;
        // a, b, lw, lh, g1, g2 worked out by hand from the character units.
        int a, b, lw, lh, g1, g2;
    };
    const Case cases[] = {
        {8, 17, 800, 600, 26, 26, 160, 21, 16, 10},
        {10, 21, 1000, 700, 33, 32, 200, 26, 20, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "character " << c.cw << " x " << c.ch);
        // The character size must be set before OnSize, which is the call that lays the controls
        // out from it.
        dialog->charWidthPixels = c.cw;
        dialog->charHeightPixels = c.ch;
        dialog->OnSize(c.W, c.H);
        const int y0 = c.H - c.a;
        // The label's width depends on the font, so it is read back instead of being listed, and
        // the places to its right are worked out from it.
        const int tw = Rect(160)[2];
        EXPECT_GT(tw, 0);
        const int x161 = c.a + c.g1 + tw + c.g2;
        const int x132 = x161 + c.lw + c.g2;
        // The bar takes what the rest of the row leaves: in the first case 800 - tw - 104 - 160 -
        // 16 - 20 = 500 - tw.
        const int w132 = c.W - tw - 4 * c.a - c.lw - c.g1 - 2 * c.g2;
        // The label's width cancels out here: 222 + tw + 500 - tw = 722, whatever the font gives.
        // Two squares of 26 then end at 774, where the right column starts.
        const int x88 = x132 + w132;
        // Control 89 lies over the graph, in its lower right corner: in the first case it starts
        // at 748, 548 and ends at 774, 574, the size of control 130. The right column adds up to H
        // - a, so the corner square below control 85 stays free.
        const std::pair<int32_t, std::array<int, 4>> rows[] = {
            {90, {0, y0, c.a, c.a}},
            {160, {c.a + c.g1, y0 + (c.a - c.lh) / 2, tw, c.a}},
            {161, {x161, y0 + (c.a - c.lh) / 2, c.lw, c.lh}},
            {132, {x132, y0, w132, c.a}},
            {88, {x88, y0, c.a, c.a}},
            {86, {x88 + c.a, y0, c.a, c.a}},
            {89, {x88 + 2 * c.a - c.b, y0 - c.b, c.b, c.b}},
            {130, {0, 0, c.W - c.a, c.H - c.a}},
            {95, {c.W - c.a, 0, c.a, c.a}},
            {131, {c.W - c.a, c.a, c.a, c.H - 4 * c.a}},
            {83, {c.W - c.a, c.H - 3 * c.a, c.a, c.a}},
            {85, {c.W - c.a, c.H - 2 * c.a, c.a, c.a}},
        };
        for (const auto& [id, rect] : rows) {
            std::array<int, 4> got = Rect(id);
            // The toolkit sets a scroll bar across on the platform's bar width;
            // along its length it takes the rectangle.
            if (id == 132)
                got[1] = rect[1], got[3] = rect[3];
            // For the upright bar the left edge and width are taken as given, while its top and
            // length are still compared.
            if (id == 131)
                got[0] = rect[0], got[2] = rect[2];
            EXPECT_EQ(got, rect) << "control " << id;
        }
        // The row closes at the right column.
        EXPECT_EQ(x88 + 2 * c.a, c.W - c.a);
        // The panel keeps its own width and height for its axes, so they have to follow the
        // control's new size.
        EXPECT_EQ(dialog->panel.width, c.W - c.a);
        EXPECT_EQ(dialog->panel.height, c.H - c.a);
    }
}

} // namespace
