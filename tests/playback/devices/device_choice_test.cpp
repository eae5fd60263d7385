// Output device indices, stored device texts, record rates and volumes, and
// media access over a fixed device table.

#include "platform/audio/capture.h"
#include "platform/audio/device_table.h"
#include "platform/runloop/run_loop.h"
#include "playback/devices/audio_devices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace pa = platform::audio;

namespace {

// Outputs: Speakers (a), Hidden (no UID), Interface (c). Inputs: Hidden,
// Interface (c: named left + unnamed, then a one-channel "Mic" buffer),
// USB Mic (d, one channel).
std::vector<pa::Device> Table()
{
    // Counted inputs are Interface at index 0 and USB Mic at index 1. Hidden has both outputs and
    // an input, so both ways of counting have to pass over it.
    std::vector<pa::Device> t(4);
    t[0].id = 10, t[0].uid = "Speakers-UID", t[0].name = "Speakers", t[0].outputChannels = 2;
    t[1].id = 11, t[1].uid = "", t[1].name = "Hidden", t[1].outputChannels = 2, t[1].inputBuffers = {{1, {}}};
    t[2].id = 12, t[2].uid = "c", t[2].name = "Interface", t[2].outputChannels = 4;
    t[2].inputBuffers = {{2, {"Left", ""}}, {1, {"Mic"}}};
    t[3].id = 13, t[3].uid = "d", t[3].name = "USB Mic", t[3].inputBuffers = {{1, {}}};
    t[3].rates = {44100, 48000, 96000};
    t[3].nominalRate = 48000;
    return t;
}

// Gives each test its own copy of the table. The device code is handed the address of the member,
// so a test can change a record, or assign a whole new list, and the next call sees it.
class DeviceChoice : public testing::Test
{
protected:
    void SetUp() override
    {
        table = Table();
        pa::testing::ResetDeviceState();
        pa::testing::SetDeviceTable(&table);
    }
    void TearDown() override
    {
        // The table is detached here because the member it points to dies with the fixture.
        pa::testing::SetDeviceTable(nullptr);
        pa::testing::ResetDeviceState();
    }
    std::vector<pa::Device> table;
};

// The buffer starts unset, so this relies on a terminated text being written for an index without
// a device too; index 3 below has to give an empty one.
std::string Uid(int32_t index)
{
    char out[260];
    GetPlaybackDeviceUID(index, out);
    return out;
}

} // namespace

TEST_F(DeviceChoice, OutputIndicesCountFromOneWithTheDefaultAtZero)
{
    // The count and the valid indices differ: 1 + 3 output records make 4, but Hidden takes no
    // index, so only 0 to 2 name a device. A caller that loops up to the count has to expect
    // kNoAudioDeviceId at the end.
    EXPECT_EQ(GetPlaybackDeviceCount(), 4u) << "1 + every output record, the hidden one too";
    EXPECT_EQ(GetPlaybackDeviceIdByIndex(0), 10u);
    EXPECT_EQ(GetPlaybackDeviceIdByIndex(1), 10u);
    EXPECT_EQ(GetPlaybackDeviceIdByIndex(2), 12u) << "records without a UID are not counted";
    EXPECT_EQ(GetPlaybackDeviceIdByIndex(3), kNoAudioDeviceId);
    EXPECT_EQ(Uid(0), "Default Playback Device");
    EXPECT_EQ(Uid(2), "c");
    EXPECT_EQ(Uid(3), "");
    struct Case
    {
        const char* text;
        uint32_t index;
    };
    // The text may be a UID or a name, and case does not matter. Whatever is not found gives 0,
    // which is the default entry, so a miss cannot be told from asking for the default.
    const Case cases[] = {
        {"Default Playback Device", 0}, {"speakers-uid", 1}, {"INTERFACE", 2}, {"Hidden", 0}, {"nothing", 0}, {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindPlaybackDeviceIndex(c.text), c.index) << c.text;
    // A real device at index 1 now bears the default entry's text; the entry at 0 still wins.
    table[0].name = "Default Playback Device";
    EXPECT_EQ(FindPlaybackDeviceIndex("Default Playback Device"), 0u);
}

TEST_F(DeviceChoice, NoOutputDeviceStillHasTheDefaultEntry)
{
    // Only the USB Mic remains, which has no outputs. Index 0 stays a valid entry, but the id
    // behind it is 0.
    table = {table[3]};
    EXPECT_EQ(GetPlaybackDeviceCount(), 1u);
    EXPECT_EQ(GetPlaybackDeviceIdByIndex(1), kNoAudioDeviceId);
    EXPECT_EQ(GetPlaybackDeviceIdByIndex(0), 0u);
    EXPECT_EQ(Uid(0), "Default Playback Device");
}

TEST_F(DeviceChoice, StoredTextsResolveWithExactCase)
{
    struct Case
    {
        const char* text;
        uint32_t channel;
        LSoundRecordDevice expected;
    };
    // Channel 0 on a device with several inputs means the pair 0 and 1. Another channel comes back
    // alone, with 0 as the second. Interface has 2 + 1 = 3 channels, so 5 is out of range and
    // falls back to the pair. Unlike the playback lookup, "usb mic" finds nothing.
    const Case cases[] = {
        {"c", 0, {0, 0, 1}},         {"Interface", 1, {0, 1, 0}}, {"Interface", 5, {0, 0, 1}}, // no channel 5
        {"Interface", 2, {0, 2, 0}}, {"d", 0, {1, 0, 0}},         // one channel: no pair
        {"USB Mic", 0, {1, 0, 0}},   {"usb mic", 0, {-1, 0, 0}},  {"", 0, {-1, 0, 0}},
        {"Hidden", 0, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        // The sevens would show a field left unwritten: a text that matches no device has to set
        // the index to -1 and both channels to 0.
        LSoundRecordDevice out{7, 7, 7};
        ResolveRecordDevice(&out, c.text, c.channel);
        EXPECT_EQ(out.deviceIndex, c.expected.deviceIndex) << c.text << " " << c.channel;
        EXPECT_EQ(out.firstChannel, c.expected.firstChannel) << c.text << " " << c.channel;
        EXPECT_EQ(out.secondChannel, c.expected.secondChannel) << c.text << " " << c.channel;
    }
    int32_t index = 5;
    char uid[260] = "x";
    GetDefaultRecordDevice(&index, uid);
    EXPECT_EQ(index, -1) << "the first input device has no UID, so it is not counted";
    pa::testing::SetDefaultDevice(pa::Scope::kInput, 13);
    GetDefaultRecordDevice(&index, uid);
    EXPECT_EQ(index, 1);
    EXPECT_STREQ(uid, "d");
    // Channels are added up over all buffers of the device: 2 + 1.
    EXPECT_EQ(GetRecordDeviceChannelCount(0), 3);
}

TEST_F(DeviceChoice, SupportedRateWalksRangeMinimums)
{
    LSoundRecordDevice mic{1, 0, 0};
    struct Case
    {
        int32_t wanted;
        uint32_t rate;
    };
    // The lowest offered rate that is not below the wanted one is taken: 50000 gives 96000,
    // although 48000 is nearer. Above the whole list the highest is taken, so 192000 gives 96000
    // as well.
    const Case cases[] = {{50000, 96000}, {192000, 96000}, {8000, 44100}, {48000, 48000}, {44100, 44100}};
    for (const Case& c : cases)
        EXPECT_EQ(GetSupportedRecordRate(&mic, c.wanted), c.rate) << c.wanted;
    table[3].rates.clear();
    EXPECT_EQ(GetSupportedRecordRate(&mic, 8000), 48000u) << "no list: the current rate";
    table[3].nominalRate = 0;
    EXPECT_EQ(GetSupportedRecordRate(&mic, 8000), 8000u) << "unknown rate: the wanted one";
    // An index without a device hands the wanted rate back unchanged.
    LSoundRecordDevice none{-1, 0, 0};
    EXPECT_EQ(GetSupportedRecordRate(&none, 22050), 22050u);
}

TEST_F(DeviceChoice, SettingTheRecordRateTakesOnlyOfferedRates)
{
    LSoundRecordDevice mic{1, 0, 0};
    EXPECT_EQ(GetRecordDeviceSampleRate(1), 48000u);
    SetRecordDeviceSampleRate(&mic, 96000);
    EXPECT_EQ(GetRecordDeviceSampleRate(1), 96000u);
    // 22050 is not rounded up to 44100 as GetSupportedRecordRate would do. A caller that wants the
    // nearest usable rate has to ask for it first.
    SetRecordDeviceSampleRate(&mic, 22050);
    EXPECT_EQ(GetRecordDeviceSampleRate(1), 96000u) << "refused: the device keeps its rate";
    // 44100 is on the list, but a device whose rate is not settable refuses it all the same.
    table[3].rateSettable = false;
    SetRecordDeviceSampleRate(&mic, 44100);
    EXPECT_EQ(GetRecordDeviceSampleRate(1), 96000u);
    EXPECT_EQ(GetRecordDeviceSampleRate(5), 0u);
}

TEST_F(DeviceChoice, RecordVolumeIsKeptPerDeviceAndFirstChannel)
{
    // a0 and a1 are the same device with different first channels, and b0 is another device with
    // first channel 0. Setting a1 must therefore leave both others at 0, the value of a key never
    // set.
    LSoundRecordDevice a0{0, 0, 1}, a1{0, 1, 0}, b0{1, 0, 0}, none{-1, 0, 0};
    int8_t v = -9;
    SetRecordDeviceVolume(&a1, &v);
    int8_t got = 5;
    GetRecordDeviceVolume(&got, &a0);
    EXPECT_EQ(got, 0);
    GetRecordDeviceVolume(&got, &a1);
    EXPECT_EQ(got, -9);
    GetRecordDeviceVolume(&got, &b0);
    EXPECT_EQ(got, 0);
    v = 4;
    SetRecordDeviceVolume(&a1, &v);
    SetRecordDeviceVolume(&none, &v); // the empty UID is a key like any other
    GetRecordDeviceVolume(&got, &a1);
    EXPECT_EQ(got, 4);
    GetRecordDeviceVolume(&got, &none);
    EXPECT_EQ(got, 4);
    // Sets both keys back to the value of an unset one, so that no volume stays behind for a later
    // test.
    v = 0;
    SetRecordDeviceVolume(&a1, &v);
    SetRecordDeviceVolume(&none, &v);
}

TEST_F(DeviceChoice, MediaAccessAnswersOnTheMainLoop)
{
    EXPECT_EQ(GetMediaAuthorizationStatus(kMediaTypeAudio), 3u);
    struct Answer
    {
        int calls = 0;
        bool granted = false;
        bool onMain = false;
    } answer;
    // The lambda captures nothing and gets its state through the context pointer. Each answer
    // overwrites the flags and adds to the count.
    auto callback = [](bool granted, void* ctx) {
        auto* a = static_cast<Answer*>(ctx);
        ++a->calls;
        a->granted = granted;
        a->onMain = platform::RunLoop::IsMainThread();
    };
    RequestMediaAccess(kMediaTypeAudio, callback, &answer);
    EXPECT_EQ(answer.calls, 0) << "never inside the request";
    // The answer waits as a post on the run loop. It has to be run before the test returns, as it
    // writes to a local object.
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
    EXPECT_EQ(answer.calls, 1);
    EXPECT_TRUE(answer.granted);
    EXPECT_TRUE(answer.onMain);
    // The first answer left granted true, so finding it false afterwards shows that the second
    // request was answered as well.
    pa::testing::SetCaptureAuthorization(pa::MediaKind::kAudio, pa::kAccessDenied, false);
    RequestMediaAccess(kMediaTypeAudio, callback, &answer);
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
    EXPECT_EQ(GetMediaAuthorizationStatus(kMediaTypeAudio), 2u);
    EXPECT_FALSE(answer.granted);
    pa::testing::ResetCaptureAuthorization();
}
