// The provider-driven player: its "|<" and ">|" buttons become previous and
// next track only when the provider's flags ask, and a single-source
// provider gets no waveform strip.

#include "playback/preview/source_play_dlg.h"

#include "platform/audio/audio_unit.h"

#include <gtest/gtest.h>

#include <vector>

namespace pa = platform::audio;

namespace {

class SilentProvider : public PlayDlgSoundProvider
{
public:
    explicit SilentProvider(uint32_t f) : flags(f) {}
    uint32_t Flags() override { return flags; }
    void GetSound(LSoundSource& out) override { out.Reset(); }
    uint32_t flags;
};

class NullDeviceTable
{
public:
    NullDeviceTable()
    {
        pa::testing::ResetAll();
        pa::Device d;
        d.id = 30;
        d.uid = "speakers-uid";
        d.name = "Speakers";
        d.outputChannels = 2;
        table_ = {d};
        pa::testing::SetDeviceTable(&table_);
    }
    ~NullDeviceTable()
    {
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetAll();
    }

private:
    std::vector<pa::Device> table_;
};

TEST(SourcePlayDlg, TrackButtonsEndTheWindowOnlyWhenTheProviderAsks)
{
    NullDeviceTable devices;
    struct Case
    {
        uint32_t flags;
        int command;
        int result;
        bool strip;
    } cases[] = {
        {1, kPlayDlgToStart, 1, true},
        {1, kPlayDlgToEnd, 1, true},
        {KRSourcePlayDlg::kPreviousTrack, kPlayDlgToStart, KRSourcePlayDlg::kTrackPrevious, true},
        {KRSourcePlayDlg::kNextTrack, kPlayDlgToEnd, KRSourcePlayDlg::kTrackNext, true},
        {KRSourcePlayDlg::kNextTrack | KRSourcePlayDlg::kSingleSource, kPlayDlgToStart,
         KRSourcePlayDlg::kTrackPrevious, false},
        {KRSourcePlayDlg::kPreviousTrack, kPlayDlgPlay, 1, true},
    };
    for (const Case& c : cases) {
        SilentProvider provider(c.flags);
        int result = 1;
        KRSourcePlayDlg dlg(&provider, &result);
        dlg.OnCommand(c.command, 0);
        EXPECT_EQ(result, c.result) << c.flags << " " << c.command;
        EXPECT_EQ(dlg.trackChosen, c.result != 1);
        EXPECT_EQ(dlg.hasStrip, c.strip);
    }
}

} // namespace
