// Device and channel pull-down lists from a fixed device table, from the
// null devices and, when the machine has any, from PortAudio.

#include "platform/audio/device_table.h"
#include "playback/devices/audio_devices.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/pull_down_list.h"

#include <stdlib.h>

#include <string>
#include <vector>

namespace {

using platform::audio::Device;
using Items = std::vector<std::string>;

// Control ids by which the list functions find the two pull-down lists in the window's view.
constexpr int kDevices = 20, kChannels = 21;

// Output devices A, C; input devices B (no unique id), C, D, E; F has an
// input stream without channels.
std::vector<Device> Table()
{
    // The fields are id, unique id, name, output channels and input buffers. The counted inputs
    // are C, D and E at indices 0 to 2. C has 2 + 1 + 1 + 0 = 4 channels; its last buffer adds
    // none.
    return {
        {10, "a", "Speakers", 2, {}},
        {11, "", "Hidden", 2, {{1, {}}}},
        {12, "c", "Interface", 4, {{2, {"Left", ""}}, {1, {"Mic"}}, {1, {}}, {0, {}}}},
        {13, "d", "USB Mic", 0, {{1, {}}}},
        {14, "e", "Line In", 0, {{2, {}}}},
        {15, "f", "Dead", 0, {{0, {}}}},
    };
}

// Holds a window with an empty device list and an empty channel list. The tests fill them from the
// table, which they may change in place because the device code is given its address.
class DeviceLists : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        win.darkTheme = false;
        win.Open({100, 100, 400, 300});
        LPullDownList::CreateAt(&win, kDevices, 10, 10, 200);
        LPullDownList::CreateAt(&win, kChannels, 10, 40, 200);
        table = Table();
        platform::audio::testing::SetDeviceTable(&table);
    }
    void TearDown() override
    {
        platform::audio::testing::SetDeviceTable(nullptr);
        // A window still open is destroyed first, then the posts left in the run loop are worked
        // off while the toolkit is still up.
        if (win.IsAlive())
            win.DestroyWindow();
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        ToolkitUi::TearDown();
    }
    Items List(int id)
    {
        Items out;
        int n = LPullDownList::GetItemCount(win.view.get(), id);
        for (int i = 0; i < n; ++i) {
            // 260 bytes with the terminator, so at most 259 bytes of an item's text can come back.
            char buf[260];
            out.push_back(LPullDownList::GetItemText(win.view.get(), id, i, buf));
        }
        return out;
    }
    // The device list holds one row per counted input device; select one.
    void SelectDevice(int index)
    {
        // The rows are plain numbers because the channel list goes by the selected index, not by
        // the text. There are four rows for three counted devices, so index 3 can be selected
        // without a device behind it.
        LPullDownList::DeleteAllItems(win.view.get(), kDevices);
        for (const char* t : {"1", "2", "3", "4"})
            LPullDownList::AddItem(win.view.get(), kDevices, t);
        LPullDownList::SetSelectedIndex(win.view.get(), kDevices, index);
    }

    RecordingWindow win;
    std::vector<Device> table;
};

TEST_F(DeviceLists, PlaybackListStartsWithTheDefaultAndSkipsDevicesWithoutUniqueId)
{
    // The stale row would stay in front if filling only added to the list instead of clearing it
    // first.
    LPullDownList::AddItem(win.view.get(), kDevices, "stale");
    LPullDownList::FillPlaybackDevices(&win, kDevices);
    EXPECT_EQ(List(kDevices), (Items{"Default Playback Device", "Speakers", "Interface"}));
    table.clear();
    LPullDownList::FillPlaybackDevices(&win, kDevices);
    EXPECT_EQ(List(kDevices), (Items{"Default Playback Device"}));
}

TEST_F(DeviceLists, ChannelListFollowsTheSelectedInputDevice)
{
    // In a buffer of several channels a named one shows its name and number and an unnamed one the
    // number alone. In a buffer of one channel the name stands alone, or "Default" if there is
    // none. The numbers start at 1 in each buffer.
    struct Case
    {
        int index;
        Items channels;
    } cases[] = {
        // Counted input devices: C, D, E (B has no unique id, F no channels).
        {0, {"Left (Channel 1)", "Channel 2", "Mic", "Default"}},
        {1, {"Default"}},
        {2, {"Channel 1", "Channel 2"}},
        {3, {}}, // no such device: the list stays empty
    };
    for (const Case& c : cases) {
        SelectDevice(c.index);
        // The stale row also has to go when the index has no device, where nothing is put in its
        // place. Otherwise the first channel ends up selected.
        LPullDownList::AddItem(win.view.get(), kChannels, "stale");
        LPullDownList::FillRecordChannels(&win, kDevices, kChannels);
        EXPECT_EQ(List(kChannels), c.channels) << c.index;
        EXPECT_EQ(LPullDownList::GetSelectedIndex(win.view.get(), kChannels), c.channels.empty() ? -1 : 0)
            << c.index;
    }
}

TEST_F(DeviceLists, RecordDeviceInfoCountsOnlyDevicesWithUniqueIds)
{
    struct Case
    {
        int index;
        uint32_t id;
        const char* uid;
        const char* name;
    } cases[] = {{-1, 777, "", ""}, {0, 12, "c", "Interface"}, {2, 14, "e", "Line In"}, {3, 777, "", ""}};
    for (const Case& c : cases) {
        // Preset values show what a miss does: the id stays as it was, 777, while both texts are
        // emptied. A caller has to set the id beforehand or check the texts.
        uint32_t id = 777;
        char uid[260] = "old", name[260] = "old";
        GetRecordDeviceInfo(c.index, &id, uid, name);
        EXPECT_EQ(id, c.id) << c.index;
        EXPECT_STREQ(uid, c.uid) << c.index;
        EXPECT_STREQ(name, c.name) << c.index;
    }
    std::vector<LAudioChannelRecord> channels;
    // This takes the device id, not the index in the list. The four channels come from three
    // buffers, so the channel index alone does not identify one: Left and Mic both have 0.
    EXPECT_EQ(ListRecordDeviceChannels(12, channels), 4u);
    // The channel index restarts in every buffer.
    ASSERT_EQ(channels.size(), 4u);
    EXPECT_EQ(channels[0].channel, 0);
    EXPECT_EQ(channels[1].channel, 1);
    EXPECT_EQ(channels[2].channel, 0);
    EXPECT_EQ(ListRecordDeviceChannels(999, channels), 0u);
}

TEST_F(DeviceLists, LongNamesAreCutOnACharacterBoundary)
{
    // The name and its terminator need 261 bytes, one more than the buffer has. A plain cut at 259
    // would keep the first half of the two-byte é, so the whole character goes and 258 bytes
    // remain.
    std::string longName = std::string(258, 'x') + "\xc3\xa9"; // 260 bytes, é last
    table = {{1, "u", longName, 2, {{2, {longName, ""}}}}};
    LPullDownList::FillPlaybackDevices(&win, kDevices);
    EXPECT_EQ(List(kDevices), (Items{"Default Playback Device", std::string(258, 'x')}));
    std::vector<LAudioChannelRecord> channels;
    // Here the name is already cut to 255 bytes, so " (Channel 1)" is added after 255 letters and
    // only its first four characters fit.
    ListRecordDeviceChannels(1, channels);
    ASSERT_EQ(channels.size(), 2u);
    // A channel name is read in 255 bytes; with its number the record holds 259.
    EXPECT_EQ(std::string(channels[0].name), std::string(255, 'x') + " (Ch");
}

TEST_F(DeviceLists, NullDevicesWhenAskedFor)
{
    // The fixed table has to go first, or it would answer in place of the null devices.
    platform::audio::testing::SetDeviceTable(nullptr);
    const char* old = getenv("KLANGOR_AUDIO");
    // The text is copied because setenv may invalidate what getenv returned. The old pointer then
    // only tells whether the variable was set, so that it is removed again rather than left empty.
    std::string saved = old ? old : "";
    setenv("KLANGOR_AUDIO", "null", 1);
    LPullDownList::FillPlaybackDevices(&win, kDevices);
    EXPECT_EQ(List(kDevices), (Items{"Default Playback Device", "Null Output"}));
    SelectDevice(0);
    LPullDownList::FillRecordChannels(&win, kDevices, kChannels);
    EXPECT_EQ(List(kChannels), (Items{"Channel 1", "Channel 2"}));
    if (old)
        setenv("KLANGOR_AUDIO", saved.c_str(), 1);
    else
        unsetenv("KLANGOR_AUDIO");
}

// Uses neither the fixture nor a fixed table: it asks the machine itself, and is skipped where
// PortAudio lists nothing.
TEST(PortAudioDevices, ScanGivesStableUniqueIds)
{
    std::vector<Device> devices = platform::audio::ScanPortAudio();
    if (devices.empty())
        GTEST_SKIP() << "PortAudio lists no device on this machine";
    for (const Device& d : devices) {
        // rfind with position 0 looks only at the start of the text, so this tests for a prefix.
        EXPECT_TRUE(d.uid.rfind("alsa:", 0) == 0 || d.uid.rfind("jack:", 0) == 0) << d.uid;
        // ALSA's hw numbers can change when cards are added or found in another order, so a stored
        // identifier holding one could later miss its device or match another.
        EXPECT_EQ(d.uid.find("(hw:"), std::string::npos) << d.uid;
        EXPECT_NE(d.id, 0u);
    }
}

} // namespace
