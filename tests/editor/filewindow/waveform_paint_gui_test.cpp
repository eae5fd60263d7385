// Under X (xvfb-run), read back from the X server's pixels: a muted channel
// of a stereo file shown in separate lanes carries its mute badge, which a
// click through the X test extension turns into the unmute event; and in
// lossless MP3 editing of a lame-made file, zoomed in until a frame spans
// several columns, the frame boundaries are dashed orange lines a frame apart.

#include "editor/filewindow/waveform_theme.h"

#include "audio/io/mp3/mp3_file_source.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/lossless_mp3.h"
#include "audio/storage/mp3_lossless_context.h"
#include "tests/editor/filewindow/file_window_gui_fixture.h"
#include "tests/screen_rules.h"
#include "toolkit/window/base/command_routing.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class WaveformPaintGui : public FileWindowGuiFixture
{
protected:
    WaveformPaintGui() { decideVariants_ = false; }
    void TearDown() override
    {
        UnregisterWindowEventHandler(&host);
        SetMP3FactsReader(nullptr);
        FileWindowGuiFixture::TearDown();
    }
    // The sox WAV opened and rendered into a new cache file.
    void Render(const std::string& wav, LCutListAudio* take)
    {
        LSoundSource source;
        OpenWaveFile(source, wav.c_str());
        ASSERT_TRUE(source.Get() && source->GetLength() > 0) << wav;
        source->Seek(0);
        ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), take), 0);
    }
    filewindowtest::HostEvents events;
    // Outlives the file window, whose sound lists listen to it.
    LMP3LosslessContext lossless;
};

TEST_F(WaveformPaintGui, AMutedChannelShowsItsBadgeAndAClickOnItUnmutes)
{
    WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "FPJrQwai");
    // The variant is decided once a process: ctest runs this case on its own.
    if (!IsVariantQwaiOn())
        GTEST_SKIP() << "an earlier test of this process decided \"Qwai\" off";
    xtest::Input input;
    ASSERT_TRUE(input.Usable()) << "libXtst is missing";
    const std::string wav = root_ + "/stereo.wav";
    ASSERT_EQ(
        system(("sox -V1 -n -r 44100 -c 2 -b 16 '" + wav + "' synth 4 sine 330 sine 550 vol 0.6").c_str()), 0)
        << "sox is missing";
    LCutListAudio take;
    Render(wav, &take);
    ShowFileWindow(wav, &take, "Mute badge", 900, 520);
    RegisterWindowEventHandler(&host, &events);
    window->SetChannelEditMode(2);
    window->channelMutes[1] = 1;
    ASSERT_TRUE(window->IsChannelMuted(1));
    KRWaveformView& v = window->mainView;
    ASSERT_EQ(v.channelDisplayMode, 2);
    v.Redraw();
    Settle();
    GtkWidget* area = nullptr;
    ASSERT_TRUE(xtest::Await([&] {
        area = platform::gtk::ControlWidget(v.view.get());
        return area && gtk_widget_get_mapped(area);
    })) << "the main view is not mapped";
    ASSERT_TRUE(xtest::AwaitRedrawn(area));
    int ox = 0, oy = 0;
    ASSERT_TRUE(xtest::WidgetOrigin(area, &ox, &oy));

    // The right channel's badge lies in its own lane, at the left edge.
    const MuteButtonRecord& badge = v.muteButtons[1];
    ASSERT_GT(badge.right - badge.left, 8) << "the badge rectangle was never laid out";
    ASSERT_EQ(badge.right - badge.left, badge.bottom - badge.top);
    EXPECT_GE(badge.top, v.halfLaneHeight) << "above the right channel's lane";
    const screenrules::Box box{ox + badge.left, oy + badge.top, badge.right - badge.left,
                               badge.bottom - badge.top};
    platform::gtk::SaveScreenshot(testfonts::SnapshotPath("waveform_mute_badge.png").c_str());
    EXPECT_TRUE(screenrules::ShowsPicture(box))
        << screenrules::PictureShare(box) * 100 << " % differ in " << screenrules::Describe(box);
    // The left channel is not muted and has none.
    const MuteButtonRecord& left = v.muteButtons[0];
    const screenrules::Box none{ox + left.left, oy + left.top, left.right - left.left,
                                left.bottom - left.top};
    EXPECT_FALSE(screenrules::ShowsPicture(none)) << "a badge on the channel that plays";

    // Under the pointer the badge lights up; a click sends the unmute event.
    const std::vector<unsigned char> plain = screenrules::Pixels(box);
    input.MoveTo(box.x + box.width / 2, box.y + box.height / 2);
    ASSERT_TRUE(xtest::Await([&] { return v.muteButtons[1].hovered != 0; }))
        << "the badge never saw the pointer";
    ASSERT_TRUE(xtest::AwaitRedrawn(area));
    platform::gtk::SaveScreenshot(testfonts::SnapshotPath("waveform_mute_badge_hovered.png").c_str());
    EXPECT_TRUE(screenrules::ShowsPicture(box));
    EXPECT_NE(screenrules::Pixels(box), plain) << "the hovered badge looks the same";
    events.events.clear();
    input.Button(1, true);
    input.Button(1, false);
    ASSERT_TRUE(xtest::Await([&] {
        for (const filewindowtest::Event& e : events.events)
            if (e[0] == 145)
                return true;
        return false;
    })) << "no unmute event";
    bool right = false;
    for (const filewindowtest::Event& e : events.events)
        if (e[0] == 145)
            right = e[1] == 1;
    EXPECT_TRUE(right) << "the unmute event names another channel";
}

TEST_F(WaveformPaintGui, LosslessMp3EditingDrawsTheFrameGridAFrameApart)
{
    const std::string wav = root_ + "/tone.wav", mp3 = root_ + "/tone.mp3", decoded = root_ + "/decoded.wav";
    ASSERT_EQ(system(("sox -V1 -n -r 44100 -c 1 -b 16 '" + wav + "' synth 10 sine 440 vol 0.05").c_str()), 0)
        << "sox is missing";
    ASSERT_EQ(system(("lame --quiet --cbr -b 128 '" + wav + "' '" + mp3 + "'").c_str()), 0)
        << "lame is missing";
    ASSERT_EQ(system(("mpg123 -q --no-gapless -w '" + decoded + "' '" + mp3 + "'").c_str()), 0)
        << "mpg123 is missing";
    SetMP3FactsReader(ReadMP3FileFacts);
    LCutListAudio take;
    Render(decoded, &take);
    CopyLosslessSideFile(take.GetSegments().front().id, mp3.c_str());
    lossless.SetLossless(true);
    take.SetContext(&lossless);
    ShowFileWindow(mp3, &take, "Frame grid", 900, 520);
    KRWaveformView& v = window->mainView;
    ASSERT_TRUE(v.IsLosslessOn()) << "the view's sound is not in the lossless mode";
    ASSERT_EQ(v.cutList.LosslessFrameLength(), 1152) << "lame's frames are not read";
    GtkWidget* area = nullptr;
    ASSERT_TRUE(xtest::Await([&] {
        area = platform::gtk::ControlWidget(v.view.get());
        return area && gtk_widget_get_mapped(area);
    })) << "the main view is not mapped";

    // A wide view first: a frame spans less than five columns, no grid.
    struct Zoom
    {
        LSoundTime perColumn;
        bool grid;
    } zooms[] = {{400, false}, {231, false}, {230, true}, {100, true}, {40, true}};
    for (const Zoom& z : zooms) {
        SCOPED_TRACE(std::to_string(z.perColumn) + " samples a column");
        window->SetVisibleRange(0, z.perColumn * v.columnCount, 0, false);
        ASSERT_EQ((v.visibleLength + v.columnCount / 2) / v.columnCount, z.perColumn);
        ASSERT_TRUE(v.IsLosslessOn());
        v.Redraw();
        Settle();
        ASSERT_TRUE(xtest::AwaitRedrawn(area));
        int ox = 0, oy = 0;
        ASSERT_TRUE(xtest::WidgetOrigin(area, &ox, &oy));
        // The band above the quiet wave, inside the lane: only the grid differs there.
        const int top = v.height / 2 - v.halfLaneHeight + 4, rows = v.halfLaneHeight / 2;
        const screenrules::Box band{ox, oy + top, v.width, rows};
        const std::vector<unsigned char> px = screenrules::Pixels(band);
        ASSERT_EQ(px.size(), size_t(band.width) * band.height * 3);
        std::vector<int> columns;
        for (int x = 0; x < band.width; ++x) {
            int orange = 0, first = -1, last = -1;
            for (int y = 0; y < band.height; ++y) {
                const unsigned char* p = &px[(size_t(y) * band.width + x) * 3];
                if (std::abs(p[0] - 255) <= 8 && std::abs(p[1] - 153) <= 8 && std::abs(p[2] - 51) <= 8) {
                    ++orange;
                    last = y;
                    if (first < 0)
                        first = y;
                }
            }
            // Dashed three on, two off: three fifths of the rows it spans.
            if (orange > 0) {
                const int span = last - first + 1;
                EXPECT_GE(span, band.height / 2) << "column " << x << " is not a line";
                EXPECT_GE(orange * 5, span * 2) << "column " << x << " is not a dashed line";
                EXPECT_LE(orange * 5, span * 4) << "column " << x << " is solid";
                columns.push_back(x);
            }
        }
        platform::gtk::SaveScreenshot(
            testfonts::SnapshotPath("waveform_frame_grid_" + std::to_string(z.perColumn) + ".png").c_str());
        if (!z.grid) {
            EXPECT_TRUE(columns.empty()) << columns.size() << " grid columns";
            continue;
        }
        const double apart = 1152.0 / double(z.perColumn);
        ASSERT_GE(columns.size(), size_t(v.width / apart) - 1);
        EXPECT_LE(columns.size(), size_t(v.width / apart) + 1);
        for (size_t i = 1; i < columns.size(); ++i)
            EXPECT_LE(std::abs(columns[i] - columns[i - 1] - apart), 1.0)
                << "columns " << columns[i - 1] << " and " << columns[i];
    }
}

} // namespace
