// The Live Frequency Analysis pane over a fixed table of input devices: only
// the graph until zoomed, the layout when zoomed at two font sizes, the
// context menu from the devices, the input choice and its settings, the
// window-type choice kept apart from the static pane's.

#include "tools/analysis/fft_live_window.h"

#include "core/settings/settings_store.h"
#include "platform/audio/device_table.h"
#include "tests/tools/analysis/analysis_host_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/value_controls.h"
#include "toolkit/window/menus/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::audio::Device;
using Lines = std::vector<std::string>;

// Input devices in list order: "Studio In" (five unnamed inputs), "USB Mic"
// (one), a device without a name, which ends the menu's list, and one after it.
std::vector<Device> Inputs()
{
    return {
        {10, "out", "Speakers", 2, {}},
        {11, "studio", "Studio In", 0, {{5, {}}}},
        {12, "usb", "USB Mic", 0, {{1, {}}}},
        {13, "nameless", "", 0, {{1, {}}}},
        {14, "late", "Late Device", 0, {{2, {}}}},
    };
}

std::string Setting(const char* section, const char* key)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, key, "<none>", value);
    return value;
}

// "title@id" with "*" when checked; a submenu as "title>" and its items
// indented below it.
void Flatten(platform::Menu* menu, const std::string& indent, Lines* out)
{
    for (int i = 0; i < menu->ItemCount(); ++i) {
        platform::MenuItem* item = menu->ItemAt(i);
        if (platform::Menu* sub = item->Submenu()) {
            out->push_back(indent + item->Title() + ">");
            Flatten(sub, indent + "  ", out);
            continue;
        }
        out->push_back(indent + item->Title() + "@" + std::to_string(item->Tag()) + (item->IsChecked() ? "*" : ""));
    }
}

class LiveFftWindowTest : public AnalysisPaneTest<KRLiveFFTDlg>
{
protected:
    void SetUp() override
    {
        table = Inputs();
        platform::audio::testing::SetDeviceTable(&table);
        AnalysisPaneTest::SetUp();
    }
    void TearDown() override
    {
        AnalysisPaneTest::TearDown();
        platform::audio::testing::SetDeviceTable(nullptr);
    }
    std::unique_ptr<KRLiveFFTDlg> MakePane() override
    {
        std::vector<std::vector<int8_t>> spectra(2, std::vector<int8_t>(2048, -60));
        return std::make_unique<KRLiveFFTDlg>(44100, 2, spectra, "Studio In");
    }
    Lines Menu()
    {
        platform::Ref<platform::Menu> menu = dialog->BuildContextMenu();
        Lines out;
        Flatten(menu.get(), "", &out);
        return out;
    }
    // What choosing the item does: the command while this pane's menu is up.
    void Choose(int32_t command)
    {
        platform::Ref<platform::Menu> menu = dialog->BuildContextMenu();
        platform::MenuItem* item = LCocoaMenuImpl::FindFirstItem(menu.get(), command);
        ASSERT_NE(item, nullptr) << command;
        LWindow* before = LCocoaMenuImpl::CurrentPopupMenuWindow();
        LCocoaMenuImpl::SetCurrentPopupMenuWindow(dialog.get());
        LCocoaMenuImpl::HandleItemClick(item);
        LCocoaMenuImpl::SetCurrentPopupMenuWindow(before);
        Drain();
    }
    void StoreDevice(const char* uid, const char* channel)
    {
        WriteSettingString(kSettingsCurrentUser, "Settings", "RecordDevice", uid);
        WriteSettingString(kSettingsCurrentUser, "Settings", (std::string(uid) + "Channel").c_str(), channel);
    }
    bool Shown(int32_t id) const { return Control(id) && !Control(id)->IsHiddenOrHasHiddenAncestor(); }

    std::vector<Device> table;
};

constexpr int32_t kZoomControls[] = {132, 88, 86, 89, 131, 83, 85, 95};

TEST_F(LiveFftWindowTest, OnlyTheGraphUntilZoomedThenTheZoomControls)
{
    for (int32_t id : {90, 160, 161})
        EXPECT_FALSE(Shown(id)) << id;
    dialog->OnSize(600, 500);
    for (int32_t id : kZoomControls)
        EXPECT_FALSE(Shown(id)) << id;
    EXPECT_EQ(Rect(130), (std::array<int, 4>{0, 0, 600, 500}));

    Choose(kLiveFftZoom);
    EXPECT_EQ(dialog->panel.zoomX, 1);
    EXPECT_EQ(LScrollBar::GetPageSize(dialog->view.get(), 132), 50);
    for (int32_t id : kZoomControls)
        EXPECT_TRUE(Shown(id)) << id;
    for (int32_t id : {90, 160, 161})
        EXPECT_FALSE(Shown(id)) << id;
    // Zoom stops at level 2.
    Choose(kLiveFftZoom);
    Choose(kLiveFftZoom);
    EXPECT_EQ(dialog->panel.zoomX, 2);
    EXPECT_EQ(LScrollBar::GetPageSize(dialog->view.get(), 132), 25);

    dialog->OnCommand(89, 0);
    EXPECT_EQ(dialog->panel.zoomX, 0);
    EXPECT_EQ(dialog->panel.visibleBins, 2048);
    for (int32_t id : kZoomControls)
        EXPECT_FALSE(Shown(id)) << id;
    int w = 0, h = 0;
    dialog->GetSize(&w, &h);
    EXPECT_EQ(Rect(130), (std::array<int, 4>{0, 0, w, h}));
    // A vertical zoom alone shows them as well.
    dialog->OnCommand(83, 0);
    dialog->OnSize(w, h);
    EXPECT_TRUE(Shown(131));
}

TEST_F(LiveFftWindowTest, ZoomedLayoutAtTwoFontSizes)
{
    struct Case
    {
        float cw, ch;
        int W, H;
        int a, b; // round(3.25 cw), round(1.5 ch) by hand
    };
    const Case cases[] = {{8, 17, 800, 600, 26, 26}, {10, 21, 1000, 700, 33, 32}};
    dialog->OnCommand(kLiveFftZoom, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "character " << c.cw << " x " << c.ch);
        dialog->charWidthPixels = c.cw;
        dialog->charHeightPixels = c.ch;
        dialog->OnSize(c.W, c.H);
        const int a = c.a, b = c.b, W = c.W, H = c.H;
        const std::pair<int32_t, std::array<int, 4>> rows[] = {
            {132, {0, H - a, W - 3 * a, a}},  {88, {W - 3 * a, H - a, a, a}},
            {86, {W - 2 * a, H - a, a, a}},   {89, {W - a - b, H - a - b, b, b}},
            {130, {0, 0, W - a, H - a}},      {95, {W - a, 0, a, a}},
            {131, {W - a, a, a, H - 4 * a}},  {83, {W - a, H - 3 * a, a, a}},
            {85, {W - a, H - 2 * a, a, a}},
        };
        for (const auto& [id, rect] : rows) {
            std::array<int, 4> got = Rect(id);
            // Scroll bars are as thick as the platform makes them.
            if (id == 132)
                got[1] = rect[1], got[3] = rect[3];
            if (id == 131)
                got[0] = rect[0], got[2] = rect[2];
            EXPECT_EQ(got, rect) << "control " << id;
        }
    }
}

TEST_F(LiveFftWindowTest, ContextMenuFromTheInputDevices)
{
    StoreDevice("studio", "2");
    WriteSettingInt("KRFFTLive", "FFTWindowType", 1);
    const Lines expected = {
        "Recording>",
        "  Device>",
        "    Studio In@100*",
        "    USB Mic@101",
        "  Input>",
        "    Channel 1@130",
        "    Channel 2@131",
        "    Channel 3@132*",
        "    Channel 4@133",
        "    Channel 5@134",
        "  Record Settings...@91",
        "Export FFT Graph...@90",
        "Zoom@94",
        "FFT Window Type>",
        "  Hamming@92",
        "  Hanning@93*",
    };
    EXPECT_EQ(Menu(), expected);

    // The single unnamed input of a device reads "Default".
    StoreDevice("usb", "0");
    const Lines usb = Menu();
    ASSERT_GE(usb.size(), 6u);
    EXPECT_EQ(Lines(usb.begin() + 1, usb.begin() + 6),
              (Lines{"  Device>", "    Studio In@100", "    USB Mic@101*", "  Input>", "    Default@130*"}));

    // Without input devices only the record settings are offered.
    table = {{10, "out", "Speakers", 2, {}}};
    EXPECT_EQ(Menu(), (Lines{"Recording>", "  Record Settings...@91", "Export FFT Graph...@90", "Zoom@94",
                             "FFT Window Type>", "  Hamming@92", "  Hanning@93*"}));
}

TEST_F(LiveFftWindowTest, ChoosingTheInputStoresItForTheProgram)
{
    StoreDevice("studio", "0");
    // The current device: nothing written, nothing sent.
    Choose(100);
    EXPECT_EQ(Setting("Settings", "RecordDeviceChannel"), "<none>");
    EXPECT_FALSE(host.Received(405));

    Choose(132);
    EXPECT_EQ(Setting("Settings", "RecordDevice"), "studio");
    EXPECT_EQ(Setting("Settings", "RecordDeviceChannel"), "2");
    EXPECT_EQ(Setting("Settings", "studioChannel"), "2");
    EXPECT_TRUE(host.Received(405));
    host.messages.clear();
    Choose(132);
    EXPECT_FALSE(host.Received(405)) << "the same input again";

    // Another device starts at its first input.
    Choose(101);
    EXPECT_EQ(Setting("Settings", "RecordDevice"), "usb");
    EXPECT_EQ(Setting("Settings", "RecordDeviceChannel"), "0");
    EXPECT_TRUE(host.Received(405));
}

TEST_F(LiveFftWindowTest, ScrollCommandsAreNoInputChoice)
{
    // Studio In has five inputs: 133 and 134 would name inputs 3 and 4, but
    // from the scroll bars they scroll.
    StoreDevice("studio", "0");
    dialog->OnCommand(kLiveFftZoom, 0);
    LScrollBar::SetPos(dialog->view.get(), 132, 25);
    dialog->OnCommand(133, 0);
    EXPECT_EQ(dialog->panel.scrollX, 25);
    dialog->OnCommand(134, 0);
    EXPECT_EQ(Setting("Settings", "studioChannel"), "0");
    EXPECT_FALSE(host.Received(405));
}

TEST_F(LiveFftWindowTest, WindowTypeOfItsOwnSurvivesClosing)
{
    WriteSettingInt("KRFFT", "FFTWindowType", 0);
    Choose(kLiveFftHanning);
    EXPECT_EQ(Setting("KRFFTLive", "FFTWindowType"), "1");
    EXPECT_EQ(Setting("KRFFT", "FFTWindowType"), "0");
    EXPECT_FALSE(host.Received(401)) << "the static pane is not asked to recompute";
    Close();
    EXPECT_EQ(Setting("KRFFTLive", "FFTWindowType"), "1");
    Open();
    Choose(kLiveFftHamming);
    EXPECT_EQ(Setting("KRFFTLive", "FFTWindowType"), "0");
}

TEST_F(LiveFftWindowTest, MessagesAndTitle)
{
    Choose(kLiveFftRecordSettings);
    dialog->RequestClose();
    EXPECT_EQ(host.messages, (std::vector<AnalysisMessage>{{404, 0, 0}, {89, 1, 0}}));
    dialog->path = "Line 1/2 (USB)";
    EXPECT_EQ(dialog->FileTitle(), "Live Frequency Analysis - Line 1/2 (USB)");
    dialog->path.clear();
    EXPECT_EQ(dialog->FileTitle(), "Live Frequency Analysis");
}

} // namespace
