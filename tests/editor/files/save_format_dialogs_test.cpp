#include "editor/files/save_format_dialogs.h"

#include "core/settings/settings_store.h"
#include "effects/framework/dialogs/mp3_encoder_options.h"
#include "playback/player/player.h"
#include "tests/audio/stream/test_sources.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/controls.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/editor/files/save_format_test_helper.h"
#include "tests/lock_holder.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using rawdialogs::Press;
using rawdialogs::Respond;
using rawdialogs::TipAt;
using savepages::Put;
using savepages::Slurp;
using savepages::Stored;
using SaveFormatDialogTest = savepages::SaveFormatDialogFixture;

TEST_F(SaveFormatDialogTest, EveryExtensionGetsItsDialog)
{
    struct Case
    {
        const char* extension;
        const char* title;
        int width, height;
    } cases[] = {
        {".wav", "Wave Encoder Options", 560, 267},
        {".mp3", "MP3 Encoder Options", 560, 603},
        {".wma", "WMA Encoder Options", 560, 163},
        {".au", "AU Encoder Options", 560, 171},
        {".aiff", "AIFF Encoder Options", 560, 243},
        {".aif", "AIFF Encoder Options", 560, 243},
        {".AIFC", "AIFF Encoder Options", 560, 243},
        {".vox", "VOX Encoder Options", 560, 171},
        {".raw", "Raw Encoder Options", 560, 171},
        {".ogg", "Ogg Encoder Options", 560, 419},
        {".flac", "Flac Encoder Options", 560, 243},
        {".mpc", "MPC Encoder Options", 560, 99},
        {".aac", "AAC / M4A Encoder Settings", 560, 363},
        {".adts", "AAC / M4A Encoder Settings", 560, 363},
        {".opus", "Opus Encoder Options", 560, 435},
        {".m4a", "M4A Encoder Options", 560, 579},
        {".M4R", "M4A Encoder Options", 560, 579},
        {".m4b", "M4A Encoder Options", 560, 579},
        {".caf", "ALAC Encoder Options", 560, 171},
        {".spx", "Speex Encoder Options", 560, 459},
        {".rss", "RSS Podcast File Settings", 560, 131},
        {".amr", "AMR Encoder Options", 576, 99},
        {".mov", "Mov Encoder Options", 560, 363},
        {".dct", "DCT Encoder Options", 560, 131},
    };
    for (const Case& c : cases) {
        Seen seen = ShowAndCancel(c.extension);
        EXPECT_EQ(seen.title, c.title) << c.extension;
        EXPECT_EQ(seen.width, c.width) << c.extension;
        EXPECT_GE(seen.height, c.height) << c.extension;
        EXPECT_LE(seen.height, c.height + 20) << c.extension;
        EXPECT_FALSE(seen.result) << c.extension << ": cancelled";
    }
    int count = 0;
    SaveFormatDialogTable(&count);
    EXPECT_EQ(count, 25);

    // ".gsm" is known and has nothing to ask; unknown extensions refuse.
    struct Plain
    {
        const char* extension;
        bool result;
    } plain[] = {{".gsm", true}, {".GSM", true}, {".mpp", false}, {".wavx", false}, {"", false}, {"wav", false}};
    for (const Plain& p : plain) {
        Seen seen = ShowAndCancel(p.extension);
        EXPECT_EQ(seen.title, "none") << p.extension;
        EXPECT_EQ(seen.result, p.result) << p.extension;
    }
}

TEST_F(SaveFormatDialogTest, ConfirmingReturnsTrueWithTheCallersButton)
{
    Put("RSSEncode", "RootURL", "http://example.org/casts/");  // the feed's OK needs a URL
    for (const char* extension : {".ogg", ".amr", ".rss"}) {
        std::string ok;
        Respond<LLayoutWindow>([&](LLayoutWindow& d) {
            ok = dynamic_cast<platform::Button*>(LControl::Find(d.view.get(), kCmdOK))->title;
            Press(d, kCmdOK);
        });
        SaveFormatOptionsRequest request;
        request.okLabel = "Save";
        EXPECT_TRUE(ShowSaveFormatOptionsDialog(extension, "", nullptr, 44100, 2, true, request)) << extension;
        EXPECT_EQ(ok, "Save") << extension;
    }
}

TEST_F(SaveFormatDialogTest, ShowFlagSkipsOnlyWhatPasses)
{
    struct Setting
    {
        const char *section, *name, *value;
    };
    struct Case
    {
        const char* extension;
        std::vector<Setting> settings;
        uint32_t rate;
        uint8_t channels;
        bool passes;
    } cases[] = {
        {".wma", {{"WMAEncoder", "SampleRate", "1"}}, 44100, 2, true},
        {".wav", {}, 44100, 2, true},
        {".aiff", {}, 44100, 2, true},
        {".aif", {{"AIFFEncode", "Channels", "3"}}, 44100, 2, false},
        {".aifc", {{"AIFFEncode", "Channels", "3"}, {"AIFFEncode", "MatchSourceChannels", "1"}}, 44100, 2, true},
        {".aiff", {{"AIFFEncode", "SampleRate", "5000"}}, 44100, 2, false},
        {".aiff", {{"AIFFEncode", "SampleSize", "40"}}, 44100, 2, false},
        {".aiff", {}, 4000, 3, true}, // unset: the sound's own, whatever it is
        {".aiff", {{"AIFFEncode", "SampleRate", "4000"}}, 44100, 2, false},
        {".aiff", {{"AIFFEncode", "SampleRate", "4000"}, {"AIFFEncode", "Channels", "3"}}, 4000, 3, true},
        {".au", {}, 44100, 2, true},
        {".au", {{"AuEncoder", "CodecIndex", "6"}}, 44100, 2, false},
        {".au", {{"AuEncoder", "CodecIndex", "5"}}, 44100, 2, true}, // 32-bit float
        {".au", {{"AuEncoder", "Channels", "3"}}, 44100, 2, false},
        {".au", {}, 4000, 3, true},
        {".au", {{"AuEncoder", "Channels", "2"}}, 44100, 3, true},
        {".au", {{"AuEncoder", "SampleRate", "5000"}}, 44100, 2, false},
        {".au", {{"AuEncoder", "SampleRate", "200000"}, {"AuEncoder", "MatchSourceSampleRate", "1"}}, 44100, 2,
         true},
        {".vox", {}, 44100, 2, true},
        {".vox", {{"VoxAudio", "SampleRate", "0"}, {"VoxAudio", "MatchSourceSampleRate", "1"}}, 44100, 2, false},
        {".vox", {{"VoxAudio", "Channels", "2"}}, 44100, 2, true},
        {".vox", {{"VoxAudio", "Channels", "6"}}, 44100, 2, false},
        {".vox", {{"VoxAudio", "Codec", "9"}}, 44100, 2, true},
        {".vox", {{"VoxAudio", "Codec", "10"}}, 44100, 2, false},
        {".raw", {{"RawAudio", "SampleRate", "0"}, {"RawAudio", "MatchSourceSampleRate", "1"}}, 44100, 2, true},
        {".raw", {{"RawAudio", "SampleRate", "5999"}}, 44100, 2, false},
        {".raw", {{"RawAudio", "SampleRate", "196000"}, {"RawAudio", "Channels", "8"}}, 44100, 2, true},
        {".raw", {{"RawAudio", "Channels", "3"}}, 44100, 2, false},
        {".raw", {{"RawAudio", "Codec", "-1"}}, 44100, 2, false},
        {".raw", {{"RawAudio", "Codec", "12"}}, 44100, 2, false},
        {".ogg", {}, 44100, 2, true},
        {".ogg", {{"OggEncoder", "VBRQuality", "11"}}, 44100, 2, false},
        {".ogg", {{"OggEncoder", "VBRMaxBitRate", "256"}}, 44100, 2, false},
        {".ogg", {{"OggEncoder", "Channels", "5"}}, 44100, 2, false},
        {".flac", {}, 44100, 2, true},
        {".flac", {{"FlacEncoder", "Compression", "5"}}, 44100, 2, false},
        {".flac", {{"FlacEncoder", "BitDepth", "20"}}, 44100, 2, false},
        {".flac", {{"FlacEncoder", "SampleRate", "196000"}}, 44100, 2, false},
        {".flac", {{"FlacEncoder", "Channels", "9"}}, 44100, 2, false},
        {".flac", {{"FlacEncoder", "Channels", "264"}}, 44100, 2, false}, // not 8 by wrapping
        {".flac", {{"FlacEncoder", "Channels", "9"}, {"FlacEncoder", "MatchSourceChannels", "1"}}, 44100, 2, true},
        {".flac", {{"FlacEncoder", "SampleRate", "5000"}, {"FlacEncoder", "MatchSourceSampleRate", "1"}}, 44100, 2,
         true},
        {".mov", {}, 44100, 2, true},
        {".mov", {{"MovEncoder", "CodecType", "3"}}, 44100, 2, false},
        {".mov", {{"MovEncoder", "Channels", "6"}}, 44100, 2, false},
        {".mov", {{"MovEncoder", "Channels", "6"}, {"MovEncoder", "MatchSourceChannels", "1"}}, 44100, 2, true},
        {".mov", {{"MovEncoder", "SampleRate", "200000"}}, 44100, 2, false},
        {".mov", {{"MovEncoder", "SampleSize", "32"}}, 44100, 2, false},
        {".opus", {}, 44100, 2, true},
        {".opus", {{"OPUSEncoder", "OpusBitrateType", "4"}}, 44100, 2, false},
        {".opus", {{"OPUSEncoder", "Biterate", "5"}}, 44100, 2, false},
        {".opus", {{"OPUSEncoder", "Biterate", "256"}}, 44100, 2, true},
        {".mp3", {}, 44100, 2, true},
        {".mp3", {{"MP3Encoder", "CBRBitRate", "400"}}, 44100, 2, false},
        {".mp3", {{"MP3Encoder", "VBRMaxBitRate", "128"}, {"MP3Encoder", "VBRMinBitRate", "4"}}, 44100, 2, false},
        {".mp3", {{"MP3Encoder", "Quality", "10"}}, 44100, 2, false},
        {".mp3", {{"MP3Encoder", "BitRateControlMethod", "16"}}, 44100, 2, false},
        {".mp3",
         {{"MP3Encoder", "BitRateControlMethod", "2"}, {"MP3Encoder", "ConstantBitRate", "0"},
          {"MP3Encoder", "ABRBitRate", "8"}},
         44100, 2, false},
        {".mp3",
         {{"MP3Encoder", "BitRateControlMethod", "2"}, {"MP3Encoder", "ConstantBitRate", "1"},
          {"MP3Encoder", "ABRBitRate", "8"}},
         44100, 2, true},
        // Formats without a test always ask.
        {".mpc", {}, 44100, 2, false},
        {".aac", {}, 44100, 2, true},
        {".adts", {{"AACEncoder", "ABRBitRate", "384"}}, 44100, 2, false},
        {".aac", {{"AACEncoder", "VBRQuality", "5"}}, 44100, 2, false},
        {".m4a", {}, 44100, 2, true},
        {".m4r", {{"M4AEncoder", "Channels", "3"}}, 44100, 2, false},
        {".m4b", {{"M4AEncoder", "Channels", "3"}, {"M4AEncoder", "MatchSourceChannels", "1"}}, 44100, 2, true},
        {".m4a", {{"M4AEncoder", "SampleSize", "8"}}, 44100, 2, false},
        {".m4a", {{"M4AEncoder", "SampleRate", "5000"}}, 44100, 2, false},
        {".caf", {}, 44100, 2, true},
        {".caf", {{"ALACSettings", "BitDepth", "40"}}, 44100, 2, false},
        {".caf", {{"ALACSettings", "NumChannels", "6"}}, 44100, 2, true},
        {".amr", {}, 44100, 2, true},
        {".amr", {{"AMREncoder", "ModeRateSelection", "7"}}, 44100, 2, true},
        {".amr", {{"AMREncoder", "ModeRateSelection", "8"}}, 44100, 2, false},
        {".amr", {{"AMREncoder", "ModeRateSelection", "9"}}, 44100, 2, false},
        {".spx", {}, 44100, 2, true},
        {".spx", {{"SPXEncoder", "CBRBitrate", "196"}}, 44100, 2, true},
        {".spx", {{"SPXEncoder", "ABRBitrate", "248"}}, 44100, 2, false},
        {".spx", {{"SPXEncoder", "VBRBitrate", "fast"}}, 44100, 2, false},
        {".spx", {{"SPXEncoder", "QualityOption", "5"}}, 44100, 2, false},
        {".spx", {{"SPXEncoder", "QualityPreset", "11"}}, 44100, 2, false},
        {".dct", {}, 44100, 2, false},
        {".gsm", {}, 44100, 2, false},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty store.
        ASSERT_EQ(system(("rm -rf '" + folder_ + "'/*").c_str()), 0);
        for (const Setting& s : c.settings)
            Put(s.section, s.name, s.value);
        EXPECT_EQ(SaveFormatSettingsPass(c.extension, c.rate, c.channels, nullptr), c.passes)
            << c.extension << " " << (c.settings.empty() ? "" : c.settings.back().name);
        if (!strcmp(c.extension, ".gsm"))
            continue;
        // Through the dispatch: a pass returns at once; otherwise the dialog shows.
        Seen seen = ShowAndCancel(c.extension, false, c.rate, c.channels);
        EXPECT_EQ(seen.title == "none", c.passes) << c.extension;
        EXPECT_EQ(seen.result, c.passes) << c.extension;
    }
}

TEST_F(SaveFormatDialogTest, Mp3RecordFollowsTheSoundsChannels)
{
    struct Case
    {
        const char* storedMode;
        uint8_t channels;
        uint8_t mode;
    } cases[] = {{"1", 1, 3}, {"4", 1, 3}, {"3", 2, 0}, {"3", 6, 0}, {"1", 2, 1}, {"2", 2, 2}};
    for (const Case& c : cases) {
        Put("MP3Encoder", "ChannelMode", c.storedMode);
        Put("MP3Encoder", "CBRBitRate", "160");
        MP3EncoderSettings record;
        SaveFormatOptionsRequest request;
        request.mp3 = &record;
        EXPECT_TRUE(ShowSaveFormatOptionsDialog(".mp3", "", nullptr, 44100, c.channels, false, request));
        EXPECT_EQ(record.channelMode, c.mode) << c.storedMode << " " << int(c.channels);
        EXPECT_EQ(record.cbrBitRate, 160) << "read through the MP3 loader";
    }
}

// A plugged-in panel decides OK and takes Restore Defaults.
struct CountingPanel : LSaveFormatPanel
{
    static int saves, restores;
    static bool accept;
    void Create() override {}
    bool Save() override
    {
        ++saves;
        return accept;
    }
    void RestoreDefaults() override { ++restores; }
    void GetPanelSize(int32_t* w, int32_t* h) const override
    {
        *w = 560;
        *h = 50;
    }
    LDialogBuildFunction BuildFunction() const override { return nullptr; }
};
int CountingPanel::saves = 0, CountingPanel::restores = 0;
bool CountingPanel::accept = false;

// The WAV panel stands in: the record is what the window edits.
std::unique_ptr<LSaveFormatPanel> WavePanel(const SaveFormatPanelContext& c)
{
    CountingPanel::accept = true;
    return strcmp(c.extension, ".wav") == 0 ? std::make_unique<CountingPanel>() : nullptr;
}

TEST_F(SaveFormatDialogTest, WaveRecordIsStoredWholeOnConfirmAndKeptOnCancel)
{
    SetSaveFormatPanelMaker(WavePanel);
    // A source WAV made by sox seeds the record.
    std::string source = folder_ + "/source.wav";
    ASSERT_EQ(system(("sox -n -r 22050 -c 1 -b 8 '" + source + "' trim 0 0.01").c_str()), 0);
    ASSERT_EQ(mkdir((folder_ + "/klangor").c_str(), 0700), 0);
    // Too short to be a record: the source's header stands.
    const std::string junk(500, 'j');
    std::ofstream(WavePath(), std::ios::binary) << junk;

    Respond<LLayoutWindow>([&](LLayoutWindow& d) { Press(d, kCmdCancel); });
    EXPECT_FALSE(ShowSaveFormatOptionsDialog(".wav", source.c_str(), nullptr, 44100, 2, true, {}));
    EXPECT_EQ(Slurp(WavePath()), junk) << "Cancel keeps the stored file";

    Respond<LLayoutWindow>([&](LLayoutWindow& d) { Press(d, kCmdOK); });
    EXPECT_TRUE(ShowSaveFormatOptionsDialog(".wav", source.c_str(), nullptr, 44100, 2, true, {}));
    std::string stored = Slurp(WavePath());
    ASSERT_EQ(stored.size(), 1029u);
    WaveSaveFormat f = DecodeWaveSaveFormat(reinterpret_cast<const uint8_t*>(stored.data()));
    EXPECT_EQ(f.formatTag, 1);
    EXPECT_EQ(f.sampleRate, 22050u);
    EXPECT_EQ(f.channels, 1);
    EXPECT_EQ(f.bitsPerSample, 8);
    EXPECT_EQ(f.blockAlign, 1);

    // The stored record wins over the source's header afterwards.
    std::string other = folder_ + "/other.wav";
    ASSERT_EQ(system(("sox -n -r 48000 -c 2 -b 16 '" + other + "' trim 0 0.01").c_str()), 0);
    auto confirm = [&] { Respond<LLayoutWindow>([&](LLayoutWindow& d) { Press(d, kCmdOK); }); };
    confirm();
    EXPECT_TRUE(ShowSaveFormatOptionsDialog(".wav", other.c_str(), nullptr, 44100, 2, true, {}));
    f = DecodeWaveSaveFormat(reinterpret_cast<const uint8_t*>(Slurp(WavePath()).data()));
    EXPECT_EQ(f.sampleRate, 22050u);

    // A save that skips the dialog stores nothing: that sound's format would
    // otherwise become every later save's.
    ASSERT_EQ(unlink(WavePath().c_str()), 0);
    EXPECT_TRUE(ShowSaveFormatOptionsDialog(".wav", other.c_str(), nullptr, 48000, 2, false, {}));
    EXPECT_NE(access(WavePath().c_str(), F_OK), 0);

    // Without a stored record the dialog starts from the source's header, and
    // without a PCM WAV source from the sound: 16 bits at its rate and channels.
    struct Case
    {
        std::string source;
        uint32_t rate;
        uint8_t channels;
        uint16_t bits;
    } cases[] = {{other, 48000, 2, 16}, {"", 96000, 3, 16}, {folder_ + "/missing.wav", 22050, 1, 16}};
    for (const Case& c : cases) {
        unlink(WavePath().c_str());
        confirm();
        EXPECT_TRUE(ShowSaveFormatOptionsDialog(".wav", c.source.c_str(), nullptr, c.rate, c.channels, true, {}));
        stored = Slurp(WavePath());
        ASSERT_EQ(stored.size(), 1029u);
        f = DecodeWaveSaveFormat(reinterpret_cast<const uint8_t*>(stored.data()));
        EXPECT_EQ(f.formatTag, 1) << c.source;
        EXPECT_EQ(f.sampleRate, c.rate) << c.source;
        EXPECT_EQ(f.channels, c.channels) << c.source;
        EXPECT_EQ(f.bitsPerSample, c.bits) << c.source;
        EXPECT_EQ(f.blockAlign, 2 * c.channels) << c.source;
        EXPECT_EQ(f.bytesPerSecond, 2u * c.channels * c.rate) << c.source;
        EXPECT_EQ(f.dither, 1) << c.source;
    }

    // A window without the panel offered no choice: its OK stores nothing.
    SetSaveFormatPanelMaker(nullptr);
    unlink(WavePath().c_str());
    confirm();
    EXPECT_TRUE(ShowSaveFormatOptionsDialog(".wav", other.c_str(), nullptr, 48000, 2, true, {}));
    EXPECT_NE(access(WavePath().c_str(), F_OK), 0);
}

TEST_F(SaveFormatDialogTest, WaveRecordHeldByAnotherWriterIsLeftAlone)
{
    ASSERT_EQ(mkdir((folder_ + "/klangor").c_str(), 0700), 0);
    const std::string before(1029, 'b');
    std::ofstream(WavePath(), std::ios::binary) << before;
    {
        ForeignLockHolder holder(WavePath());
        ASSERT_TRUE(holder.held());
        WaveSaveFormat f;
        f.sampleRate = 8000;
        EXPECT_FALSE(StoreWaveSaveFormat(f, WavePath().c_str()));
        EXPECT_EQ(Slurp(WavePath()), before);
        // The dialog still answers as confirmed.
        Respond<LLayoutWindow>([&](LLayoutWindow& d) { Press(d, kCmdOK); });
        EXPECT_TRUE(ShowSaveFormatOptionsDialog(".wav", "", nullptr, 44100, 2, true, {}));
        EXPECT_EQ(Slurp(WavePath()), before);
    }
    WaveSaveFormat f;
    f.sampleRate = 8000;
    EXPECT_TRUE(StoreWaveSaveFormat(f, WavePath().c_str()));
    EXPECT_EQ(Slurp(WavePath()).size(), 1029u);
}

// The WAV window's bottom: Restore Defaults always, Help, Cancel and OK only
// for the stand-alone window, all on one row 230 points down, the separator
// over it; offset by the origin it is given.
TEST_F(SaveFormatDialogTest, WaveWindowBottomRow)
{
    struct Case
    {
        int x, y;
        bool withButtons;
    } cases[] = {{0, 0, true}, {0, 0, false}, {20, 40, true}};
    for (const Case& c : cases) {
        RecordingWindow w;
        w.Open({100, 100, 700, 400});
        AddWaveEncoderOptionsButtons(&w, c.x, c.y, c.withButtons);
        auto* restore = dynamic_cast<platform::Button*>(LControl::Find(w.view.get(), 104));
        ASSERT_NE(restore, nullptr);
        EXPECT_EQ(restore->title, "Restore Defaults");
        EXPECT_EQ(restore->Frame().y, c.y + 230) << c.x << "," << c.y;
        platform::View* separator = LControl::Find(w.view.get(), kDialogSeparatorId);
        ASSERT_NE(separator, nullptr);
        EXPECT_LT(separator->Frame().y, c.y + 230);
        EXPECT_GT(separator->Frame().y, c.y + 200);
        for (int32_t id : {kCmdHelp, kCmdCancel, kCmdOK}) {
            platform::View* v = LControl::Find(w.view.get(), id);
            EXPECT_EQ(v != nullptr, c.withButtons) << id;
            if (v) {
                EXPECT_EQ(v->Frame().y, c.y + 230) << id;
            }
        }
        if (c.withButtons) {
            // Help at the left margin; OK right of Cancel, Cancel right of Restore Defaults.
            const platform::View* help = LControl::Find(w.view.get(), kCmdHelp);
            const platform::View* cancel = LControl::Find(w.view.get(), kCmdCancel);
            const platform::View* ok = LControl::Find(w.view.get(), kCmdOK);
            EXPECT_GE(help->Frame().x, c.x);
            EXPECT_LT(help->Frame().x + help->Frame().width, restore->Frame().x);
            EXPECT_LE(restore->Frame().x + restore->Frame().width, cancel->Frame().x);
            EXPECT_LT(cancel->Frame().x + cancel->Frame().width, ok->Frame().x);
            EXPECT_LE(ok->Frame().x + ok->Frame().width, c.x + 560);
            EXPECT_EQ(dynamic_cast<const platform::Button*>(ok)->title, "OK");
            EXPECT_EQ(dynamic_cast<const platform::Button*>(cancel)->title, "Cancel");
        }
    }
}

// A format window opened bare, so that the builder can be called on it alone.
struct BareFormatWindow : SaveFormatOptionsDialog
{
    explicit BareFormatWindow(const char* extension) : SaveFormatOptionsDialog(FindSaveFormatDialog(extension), nullptr)
    {
    }
    void Open(platform::Rect content)
    {
        auto native = platform::MakeRef<LCocoaWindowImpl>(content, platform::kStyleTitled | platform::kStyleClosable);
        native->SetContentView(platform::MakeRef<LCocoaWindowContentView>(platform::Rect{}, this).get());
        BindTopLevel(native.get(), platform::MakeRef<LWindowManagerBase>().get(), false);
        isOpen = true;
    }
    ~BareFormatWindow() override
    {
        if (IsAlive())
            DestroyWindow();
    }
};

TEST_F(SaveFormatDialogTest, BottomRowsFollowEachWindowsOffsets)
{
    const struct
    {
        const char* extension;
        int offset, restoreId, restoreX, restoreWidth, cancelX, okX, separatorWidth;
    } rows[] = {
        {".aac", 310, 104, 156, 160, 330, 444, 524},
        {".adts", 310, 104, 156, 160, 330, 444, 524},
        {".aiff", 190, 104, 140, 176, 330, 444, 524},
        {".caf", 118, 103, 156, 160, 330, 444, 524},
        {".amr", 46, 102, 140, 192, 346, 460, 540},
        {".au", 118, 103, 140, 176, 330, 444, 524},
    };
    for (const auto& r : rows) {
        for (const auto [x, y] : {std::pair{0, 0}, std::pair{10, 20}}) {
            BareFormatWindow w(r.extension);
            w.Open({100, 100, 700, 500});
            LayoutSaveFormatWindow(&w, x, y, true);
            const platform::View* separator = LControl::Find(w.view.get(), kDialogSeparatorId);
            const platform::View* restore = LControl::Find(w.view.get(), r.restoreId);
            const platform::View* cancel = LControl::Find(w.view.get(), kCmdCancel);
            const platform::View* ok = LControl::Find(w.view.get(), kCmdOK);
            const platform::View* help = LControl::Find(w.view.get(), kCmdHelp);
            ASSERT_TRUE(separator && restore && cancel && ok && help) << r.extension;
            // The row stands H + 16 below the origin, the separator at H; the
            // row layout then puts OK at the window's right margin and
            // stretches the separator between the margins.
            const std::string where = std::string(r.extension) + " at " + std::to_string(x) + "," + std::to_string(y);
            for (const platform::View* v : {restore, cancel, ok, help})
                EXPECT_EQ(v->Frame().y, y + r.offset + 16) << where;
            EXPECT_GE(separator->Frame().y, y + r.offset - 2) << where;
            EXPECT_LE(separator->Frame().y, y + r.offset) << where;
            const int width = r.separatorWidth + 36; // the dialog's
            EXPECT_EQ(ok->Frame().x + 100, x + width - 16) << where;
            EXPECT_EQ(separator->Frame().width, width - 32) << where;
            EXPECT_EQ(help->Frame().x, x + 16) << where;
            EXPECT_LT(restore->Frame().x + restore->Frame().width, cancel->Frame().x) << where;
            EXPECT_LT(cancel->Frame().x + cancel->Frame().width, ok->Frame().x) << where;
            EXPECT_EQ(dynamic_cast<const platform::Button*>(restore)->title, "Restore Defaults") << where;
        }
    }
}

TEST_F(SaveFormatDialogTest, FeedDialogLayoutAndRootUrl)
{
    RecordingWindow w;
    w.Open({100, 100, 700, 300});
    LayoutRssPodcastWindow(&w, 0, 0, true);
    struct Case
    {
        int32_t id;
        float x, y, width;
    } cases[] = {
        {kRssUrlLabelId, 18, 16, 156},
        {kRssUrlInputId, 182, 14, 360},
        {kRssMp3SettingsId, 18, 46, 524},
        {kCmdOK, 444, 94, -1},
    };
    for (const Case& c : cases) {
        platform::View* v = LControl::Find(w.view.get(), c.id);
        ASSERT_NE(v, nullptr) << c.id;
        EXPECT_EQ(v->Frame().x, c.x) << c.id;
        EXPECT_EQ(v->Frame().y, c.y) << c.id;
        if (c.width > 0) {
            EXPECT_EQ(v->Frame().width, c.width) << c.id;
        }
    }
    EXPECT_EQ(LControl::Find(w.view.get(), kRssRestoreDefaultsId)->Frame().y, 94);
    EXPECT_EQ(LControl::Find(w.view.get(), kCmdHelp)->Frame().y, 94);
    platform::View* separator = LControl::Find(w.view.get(), kDialogSeparatorId);
    ASSERT_NE(separator, nullptr);
    EXPECT_GT(separator->Frame().y, 70);
    EXPECT_LT(separator->Frame().y, 94);
    auto* label = dynamic_cast<platform::TextLabel*>(LControl::Find(w.view.get(), kRssUrlLabelId));
    EXPECT_EQ(label->text, "Root URL:");
    EXPECT_EQ(dynamic_cast<platform::Button*>(LControl::Find(w.view.get(), kRssMp3SettingsId))->title,
              "MP3 Settings ...");

    Put("RSSEncode", "RootURL", "http://old.example/feed");
    std::string shown;
    Respond<RssPodcastOptionsDialog>([&](RssPodcastOptionsDialog& d) {
        char text[260];
        shown = LTextField::GetText(&d, kRssUrlInputId, text, sizeof text);
        LTextField::SetText(&d, kRssUrlInputId, "http://new.example/casts/");
        Press(d, kCmdCancel);
    });
    EXPECT_FALSE(ShowSaveFormatOptionsDialog(".rss", "", nullptr, 44100, 2, false, {}));
    EXPECT_EQ(shown, "http://old.example/feed");
    EXPECT_EQ(Stored("RSSEncode", "RootURL"), "http://old.example/feed");

    Respond<RssPodcastOptionsDialog>([&](RssPodcastOptionsDialog& d) {
        LTextField::SetText(&d, kRssUrlInputId, "http://new.example/casts/");
        Press(d, kCmdOK);
    });
    EXPECT_TRUE(ShowSaveFormatOptionsDialog(".rss", "", nullptr, 44100, 2, false, {}));
    EXPECT_EQ(Stored("RSSEncode", "RootURL"), "http://new.example/casts/");

    // Restore Defaults empties the field, and an empty root is no URL: OK
    // keeps the dialog open with a tip and stores nothing.
    bool openAfterOk = false;
    std::string tip;
    Respond<RssPodcastOptionsDialog>([&](RssPodcastOptionsDialog& d) {
        Press(d, kRssRestoreDefaultsId);
        Press(d, kCmdOK);
        openAfterOk = d.IsAlive();
        tip = TipAt(d, kRssUrlInputId);
        Press(d, kCmdCancel);
    });
    EXPECT_FALSE(ShowSaveFormatOptionsDialog(".rss", "", nullptr, 44100, 2, false, {}));
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(tip, "Please enter a valid url.");
    EXPECT_EQ(Stored("RSSEncode", "RootURL"), "http://new.example/casts/");
}

// The feed's MP3 settings open the plain MP3 frame on the feed's record,
// which stores them on its OK; the feed's own Cancel keeps the URL.
TEST_F(SaveFormatDialogTest, FeedMp3SettingsOpenThePlainMp3Frame)
{
    Put("MP3Encoder", "CBRBitRate", "96");
    Put("RSSEncode", "RootURL", "http://old.example/feed");
    std::string title, rateShown, innerTitle;
    bool editMode = true;
    Respond<RssPodcastOptionsDialog>([&](RssPodcastOptionsDialog& d) {
        title = d.nsWindow->Title();
        Respond<MP3EncoderOptionsDialog>([&](MP3EncoderOptionsDialog& m) {
            innerTitle = m.nsWindow->Title();
            editMode = dynamic_cast<MP3EditModeDialog*>(&m) != nullptr;
            char text[260] = "";
            rateShown = LPullDownList::GetSelectedText(m.page, kMP3CbrRateId, text);
            LPullDownList::SelectItemWithText(m.page->view.get(), kMP3CbrRateId, "128");
            Press(m, kCmdOK);
        });
        Press(d, kRssMp3SettingsId);
        Press(d, kCmdCancel);
    });
    EXPECT_FALSE(ShowSaveFormatOptionsDialog(".rss", "", nullptr, 44100, 2, true, {}));
    EXPECT_EQ(title, "RSS Podcast File Settings");
    EXPECT_EQ(innerTitle, "MP3 Encoder Options");
    EXPECT_FALSE(editMode);
    EXPECT_EQ(rateShown, "96") << "the feed's record, read from the store";
    EXPECT_EQ(Stored("MP3Encoder", "CBRBitRate"), "128");
    EXPECT_EQ(Stored("RSSEncode", "RootURL"), "http://old.example/feed");
}

TEST(FeedRootUrl, SchemeHostPortAndPathCharacters)
{
    struct Case {
        const char* url;
        bool valid;
    };
    const Case cases[] = {
        {"http://example.org", true},
        {"https://example.org/", true},
        {"http://example.org:8080/casts/ep1.mp3", true},
        {"ftp://host/a-b_c.d~", false},  // '~' is above 'z'
        {"http://host/a{b}", false},
        {"http://host/a|b", false},
        {"http://host/a b", false},
        {"http://host/a\"b", false},
        {"http://host/a#frag", false},
        {"http://host/it's", false},
        {"http://host/<x>", false},
        {"http://host/[x]", false},
        {"http://host/a\\b", false},
        {"http://host/a^b", false},
        {"http://host/a`b", false},
        {"http://host/caf\xc3\xa9", false},
        {"http://host/tab\there", false},
        {"http://host/!$%&()*+,-./:;=?@AZaz09_", true},
        {"", false},
        {"example.org/feed", false},      // no "://"
        {"://example.org", false},        // no scheme
        {"http://", false},               // no host
        {"http:///path", false},          // no host before the path
        {"http://:80/", false},           // no host before the port
        {"http://host:/", false},         // empty port
        {"http://host:8a/", false},       // port not all digits
        {"http://host:443", true},        // port up to the end
        {"http://host:443x", false},
        {"http://host:80a/casts", false},
        {"http://host/casts/%20ep%3F1.mp3?x=1&y=2", true}, // escapes, '?', '=' and '&'
        {"feed+rss://host/a", true},                        // any scheme text before "://"
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidFeedRootUrl(c.url), c.valid) << c.url;
}


// The panels get the records the registry will read, through their loaders.
TEST_F(SaveFormatDialogTest, PanelsReceiveTheStoredRecords)
{
    Put("OggEncoder", "VBRQuality", "7");
    Put("SPXEncoder", "QualityPreset", "5");
    Put("MP3Encoder", "CBRBitRate", "96");
    static int oggQuality, speexPreset, mp3Rate;
    static std::string seen;
    oggQuality = speexPreset = mp3Rate = -1;
    seen.clear();
    SetSaveFormatPanelMaker([](const SaveFormatPanelContext& c) -> std::unique_ptr<LSaveFormatPanel> {
        seen += c.extension;
        if (!strcmp(c.extension, ".ogg"))
            oggQuality = c.ogg->vbrQuality;
        if (!strcmp(c.extension, ".spx"))
            speexPreset = c.speex->qualityPreset;
        if (!strcmp(c.extension, ".mp3"))
            mp3Rate = c.mp3->cbrBitRate;
        return nullptr;
    });
    for (const char* extension : {".ogg", ".spx"})
        ShowAndCancel(extension);
    // ".mp3" has its own frame, whose page shows the loaded record.
    std::string mp3Shown;
    Respond<MP3EncoderOptionsDialog>([&](MP3EncoderOptionsDialog& d) {
        char text[260] = "";
        mp3Shown = LPullDownList::GetSelectedText(d.page, kMP3CbrRateId, text);
        Press(d, kCmdCancel);
    });
    EXPECT_FALSE(ShowSaveFormatOptionsDialog(".mp3", "", nullptr, 44100, 2, true, {}));
    SetSaveFormatPanelMaker(nullptr);
    EXPECT_EQ(seen, ".ogg.spx");
    EXPECT_EQ(oggQuality, 7);
    EXPECT_EQ(speexPreset, 5);
    EXPECT_EQ(mp3Rate, -1) << "no panel is made for it";
    EXPECT_EQ(mp3Shown, "96");
}

TEST_F(SaveFormatDialogTest, PluggedPanelsDecideOkAndRestoreTheirDefaults)
{
    SetSaveFormatPanelMaker([](const SaveFormatPanelContext& c) -> std::unique_ptr<LSaveFormatPanel> {
        if (strcmp(c.extension, ".mpc") != 0)
            return nullptr;
        return std::make_unique<CountingPanel>();
    });
    CountingPanel::accept = false;
    CountingPanel::saves = CountingPanel::restores = 0;
    bool openAfterRefusal = false;
    Respond<SaveFormatOptionsDialog>([&](SaveFormatOptionsDialog& d) {
        Press(d, 102); // MPC's Restore Defaults
        Press(d, kCmdOK);
        openAfterRefusal = d.IsAlive();
        CountingPanel::accept = true;
        Press(d, kCmdOK);
    });
    EXPECT_TRUE(ShowSaveFormatOptionsDialog(".mpc", "", nullptr, 44100, 2, true, {}));
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(CountingPanel::saves, 2);
    EXPECT_EQ(CountingPanel::restores, 1);
    SetSaveFormatPanelMaker(nullptr);
}

// ".mp3" asks in the MP3 options frame: the plain one, or the edit-mode one
// for a losslessly edited document; the caller's button text, its answer and
// its preview sound and player reach the frame.
TEST_F(SaveFormatDialogTest, Mp3AsksInTheMp3OptionsFrames)
{
    // The preview's private folder goes under the test's folder.
    const char* oldCache = getenv("XDG_CACHE_HOME");
    const std::string savedCache = oldCache ? oldCache : "";
    setenv("XDG_CACHE_HOME", folder_.c_str(), 1);
    LSoundPlayer player;
    struct Case
    {
        const char* what;
        uint8_t lossless; // 2: no lossless answer asked for
        bool preview;
        bool editMode;
        int32_t press;
        bool result;
        uint8_t losslessAfter;
    } cases[] = {
        {"plain, cancelled", 2, false, false, kCmdCancel, false, 0},
        {"plain with a preview, cancelled", 2, true, false, kCmdCancel, false, 0},
        {"re-encode asked, OK", 0, false, false, kCmdOK, true, 0},
        {"lossless kept, OK", 1, false, true, kCmdOK, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct
        {
            bool found = false, editMode = false, preview = false;
            std::string ok;
        } seen;
        Respond<MP3EncoderOptionsDialog>([&](MP3EncoderOptionsDialog& d) {
            seen.found = true;
            seen.editMode = dynamic_cast<MP3EditModeDialog*>(&d) != nullptr;
            seen.preview = d.page && d.page->previewAvailable;
            seen.ok = dynamic_cast<platform::Button*>(LControl::Find(d.view.get(), kCmdOK))->title;
            Press(d, c.press);
        });
        MP3EncoderSettings record;
        uint8_t lossless = c.lossless;
        SaveFormatOptionsRequest request;
        request.okLabel = "Save";
        request.mp3 = &record;
        if (c.lossless != 2)
            request.losslessMode = &lossless;
        if (c.preview) {
            request.previewSource = LSoundSource(new TestBufferSource(44100, 2, std::vector<float>(8820, 0.1f), 1.0f));
            request.player = &player;
        }
        EXPECT_EQ(ShowSaveFormatOptionsDialog(".mp3", "", nullptr, 44100, 2, true, request), c.result);
        for (int i = 0; i < 20000 && platform::RunLoop::PendingPosts() > 0; ++i)
            platform::RunLoop::Step(false);
        EXPECT_TRUE(seen.found);
        EXPECT_EQ(seen.editMode, c.editMode);
        EXPECT_EQ(seen.preview, c.preview);
        EXPECT_EQ(seen.ok, "Save");
        if (c.lossless != 2)
            EXPECT_EQ(lossless, c.losslessAfter);
    }
    if (savedCache.empty())
        unsetenv("XDG_CACHE_HOME");
    else
        setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
}

} // namespace
