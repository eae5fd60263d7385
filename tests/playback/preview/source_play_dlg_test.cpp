// The provider-driven player: its "|<" and ">|" buttons become previous and
// next track only when the provider's flags ask, and a single-source
// provider gets no waveform strip.

#include "playback/preview/source_play_dlg.h"

#include "platform/audio/audio_unit.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

namespace pa = platform::audio;

namespace {

// The first test sends one command to a player that is never opened and reads what it wrote to the
// caller's result; this provider supplies the flags and no sound, and NullDeviceTable fixes the
// devices meanwhile. The layout test needs neither, since Arrange turns a window size, a character
// size and the waveform choice into places without a window.
class SilentProvider : public PlayDlgSoundProvider
{
public:
    explicit SilentProvider(uint32_t f) : flags(f) {}
    uint32_t Flags() override { return flags; }
    void GetSound(LSoundSource& out) override { out.Reset(); }
    uint32_t flags;
};

// Holds the one-device table for as long as the object lives. The audio layer is given the table's
// address, so the destructor withdraws it before the vector goes.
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

// The result starts at 1 and must stay so unless a track button is pressed and the flags ask for
// tracks. Either track flag is enough for "|<": kNextTrack together with kSingleSource still
// yields the previous track. Play leaves the result alone even when a flag is set.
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
        // Built anew for each case, because the flags, the chosen track and the result must not
        // carry over. The dialog writes through the pointer, so result is declared before it.
        KRSourcePlayDlg dlg(&provider, &result);
        dlg.OnCommand(c.command, 0);
        EXPECT_EQ(result, c.result) << c.flags << " " << c.command;
        // Works because neither track result equals the starting value 1.
        EXPECT_EQ(dlg.trackChosen, c.result != 1);
        // Only the case with kSingleSource expects no strip.
        EXPECT_EQ(dlg.hasStrip, c.strip);
    }
}

// Character width 8 and height 17: u = 4, slider 22, row 31, 17 F = 289,
// 1.25 F = 21, 0.13 F = 2, the block below the waveform 204 (12 F) or 425 (25 F).
TEST(SourcePlayDlgLayout, ControlsFollowTheWindowsShape)
{
    using Places = std::map<int32_t, std::array<int, 4>>;
    // want lists just the controls worth checking for that shape. In the landscape case 480 - 204
    // leaves 276 for the waveform; with 4 above and below it the slider starts at 284, and 22 + 4
    // further down the buttons start at 310. In the very wide case (3000 - 2048) / 2 puts the
    // waveform at 476.
    struct Case
    {
        const char* what;
        int W, H;
        bool preview;
        Places want;
    } cases[] = {
        {"landscape",
         640,
         480,
         true,
         {{105, {4, 4, 632, 276}},   {107, {4, 284, 632, 22}},  {106, {328, 312, 308, 41}},
          {104, {328, 357, 308, 41}}, {103, {328, 402, 308, 41}}, {102, {328, 447, 308, 31}},
          {108, {4, 310, 102, 89}},   {109, {110, 310, 102, 89}}, {110, {216, 310, 102, 89}},
          {111, {4, 403, 76, 72}},    {112, {84, 403, 76, 72}},   {113, {164, 403, 76, 72}},
          {114, {244, 403, 76, 72}}}},
        {"very wide: the waveform stays 2048 wide, centred", 3000, 480, true, {{105, {476, 4, 2048, 276}}}},
        {"no waveform: the slider under the top margin", 640, 480, false, {{107, {4, 8, 632, 22}}}},
        {"portrait taller than 17 F: the column above the buttons",
         400,
         700,
         true,
         {{105, {4, 4, 392, 254}},   {107, {4, 262, 392, 22}},   {106, {8, 288, 384, 50}},
          {104, {8, 342, 384, 50}},   {103, {8, 396, 384, 31}},   {102, {8, 431, 384, 31}},
          {108, {4, 470, 128, 110}},  {109, {136, 470, 128, 110}}, {110, {268, 470, 128, 110}},
          {111, {4, 584, 95, 90}},    {112, {103, 584, 95, 90}},  {113, {202, 584, 95, 90}},
          {114, {301, 584, 95, 90}}}},
        // 280 is not above 289: side by side, block min(280, 204), rows 0.55 / 0.45.
        {"portrait up to 17 F: side by side", 200, 280, true, {{105, {4, 4, 192, 76}}, {106, {108, 112, 88, 41}}, {108, {4, 110, 29, 89}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Places got;
        bool previewShown = false;
        for (const PlayerControlPlace& p : KRSourcePlayDlg::Arrange(c.W, c.H, 8, 17, c.preview)) {
            // Hidden controls are also returned, with shown false, and must stay out of the map
            // for the count below to hold.
            if (p.shown)
                got[p.id] = {p.x, p.y, p.width, p.height};
            if (p.id == kPlayDlgStrip)
                previewShown = p.shown;
        }
        EXPECT_EQ(previewShown, c.preview);
        // The ids 102 to 114 make thirteen controls; without the waveform 105 drops out.
        EXPECT_EQ(got.size(), c.preview ? 13u : 12u);
        for (const auto& [id, box] : c.want) {
            // Checked first, because indexing the map with a missing id would add an empty box and
            // hide the real cause.
            ASSERT_TRUE(got.count(id)) << id;
            EXPECT_EQ(got[id], box) << id;
        }
    }
}

} // namespace
