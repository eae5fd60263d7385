/*
 * Checks how stored text settings become the records that the MP3, Ogg, FLAC and Opus encoders are
 * set up with. Each test starts from emptied sections, stores a few strings, loads a record and
 * compares its fields. For MP3 the load can also take its values from an existing file, so real
 * files are made with sox and lame. For Ogg the store is read again afterwards, because loading
 * also writes to it.
 */
#include "audio/io/save/encoder_settings.h"

#include "audio/io/reference_tools_helper.h"
#include "audio/io/sink_test_helper.h"
#include "audio/io/wave_test_helper.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class EncoderSettings : public testing::Test
{
protected:
    // Emptying the sections makes the loaders fall back to their defaults. TearDown runs the same
    // code so that nothing stays for the next test, and the FLAC test calls it between its cases.
    void SetUp() override
    {
        DeleteSettingsSection(kSettingsCurrentUser, "MP3Encoder");
        DeleteSettingsSection(kSettingsCurrentUser, "OggEncoder");
        DeleteSettingsSection(kSettingsCurrentUser, "FlacEncoder");
        DeleteSettingsSection(kSettingsCurrentUser, "OPUSEncoder");
    }
    void TearDown() override { SetUp(); }

    void Set(const char* section, const char* name, const char* value)
    {
        WriteSettingString(kSettingsCurrentUser, section, name, value);
    }
    std::string Stored(const char* section, const char* name)
    {
        char v[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, section, name, "<none>", v);
        return v;
    }

    // A second of a sine made by sox, encoded by lame with the given switches.
    std::string LameFile(const std::string& name, const std::vector<std::string>& switches, int channels = 2)
    {
        // The wave keeps the whole name and adds an ending, so cbr.mp3 leaves cbr.mp3.wav beside
        // it. The test of file encodings uses that leftover later.
        std::string wav = dir_.File(name + ".wav");
        std::string mp3 = dir_.File(name);
        EXPECT_TRUE(RunReferenceTool({"sox", "-n", "-r", "44100", "-c", std::to_string(channels), "-b", "16", wav,
                                      "synth", "1", "sine", "440"}));
        std::vector<std::string> argv = {"lame", "--quiet"};
        argv.insert(argv.end(), switches.begin(), switches.end());
        // lame takes its input and then its output after the switches.
        argv.insert(argv.end(), {wav, mp3});
        EXPECT_TRUE(RunReferenceTool(argv));
        return mp3;
    }

    IoTestFolder dir_;
};

TEST_F(EncoderSettings, MP3DefaultsAndTheVbrFloor)
{
    MP3EncoderSettings s;
    s.cbrBitRate = 1; // must be overwritten
    LoadMP3EncoderSettings(&s, nullptr);
    EXPECT_EQ(s.constantBitRate, 1);
    EXPECT_EQ(s.cbrBitRate, 224);
    EXPECT_EQ(s.highQuality, 1);
    EXPECT_EQ(s.vbrMinBitRate, 32);
    EXPECT_EQ(s.vbrMaxBitRate, 320);
    EXPECT_EQ(s.vbrQuality, 3);
    EXPECT_EQ(s.errorProtection, 0);
    EXPECT_EQ(s.channelMode, 4);
    EXPECT_EQ(s.quality, 3);
    EXPECT_EQ(s.bitRateControlMethod, 1);
    EXPECT_EQ(s.lowpass, 0);
    EXPECT_EQ(s.abrBitRate, 224);

    struct Case
    {
        const char* minimum;
        const char* maximum;
        int expected;
    };
    // The floor of 8 kbit/s survives only while the maximum is within 160, the highest rate of
    // MPEG-2 Layer III. At 161 it is raised to 32, the lowest rate of MPEG-1. A floor of 40 is
    // already above that and stays.
    const Case cases[] = {{"8", "192", 32}, {"8", "160", 8}, {"8", "161", 32}, {"40", "320", 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.minimum) + "/" + c.maximum);
        Set("MP3Encoder", "VBRMinBitRate", c.minimum);
        Set("MP3Encoder", "VBRMaxBitRate", c.maximum);
        LoadMP3EncoderSettings(&s, nullptr);
        EXPECT_EQ(s.vbrMinBitRate, c.expected);
    }
    // Flags: empty and "1" on, "0..." off; protection only when set.
    Set("MP3Encoder", "ConstantBitRate", "0");
    Set("MP3Encoder", "HighQuality", "");
    Set("MP3Encoder", "ErrorProtection", "1");
    LoadMP3EncoderSettings(&s, nullptr);
    EXPECT_EQ(s.constantBitRate, 0);
    EXPECT_EQ(s.highQuality, 1);
    EXPECT_EQ(s.errorProtection, 1);
}

TEST_F(EncoderSettings, AnMP3PathGivesTheFilesOwnEncoding)
{
    // 96 differs from the default of 224, so a result of 96 shows that the stored value was used
    // and not the default.
    Set("MP3Encoder", "CBRBitRate", "96");
    struct Case
    {
        const char* name;
        std::vector<std::string> switches;
        int channels;
        int cbr;         // 1 constant, 0 variable
        int cbrRate;     // for constant files
        int channelMode; // header's
        int protection;
        int vbrQuality; // -1: not checked
        int quality;
    };
    // The header codes channel modes as 0 stereo, 1 joint stereo and 3 mono. The variable-rate
    // file has no constant rate to offer, so cbrBitRate keeps the stored 96 there. The -t file
    // lacks lame's information tag, yet its 160 must still be found. The upper-case ending must be
    // recognised as well.
    const Case cases[] = {
        {"cbr.mp3", {"-b", "128", "-m", "j", "-q", "2"}, 2, 1, 128, 1, 0, -1, 2},
        {"notag.mp3", {"-t", "-b", "160", "-m", "s"}, 2, 1, 160, 0, 0, -1, -1},
        {"vbr.orvomp3", {"-V2"}, 2, 0, 96, 1, 0, 2, -1},
        {"mpeg2.mp3", {"--resample", "22.05", "-b", "64", "-p"}, 2, 1, 64, 1, 1, -1, -1},
        {"mono.MP3", {"-b", "96", "-m", "m"}, 1, 1, 96, 3, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = LameFile(c.name, c.switches, c.channels);
        MP3EncoderSettings s;
        LoadMP3EncoderSettings(&s, path.c_str());
        EXPECT_EQ(s.constantBitRate, c.cbr);
        EXPECT_EQ(s.cbrBitRate, c.cbrRate);
        EXPECT_EQ(s.channelMode, c.channelMode);
        EXPECT_EQ(s.errorProtection, c.protection);
        // A -1 marks a value that the case makes no claim about.
        if (c.vbrQuality >= 0) {
            EXPECT_EQ(s.vbrQuality, c.vbrQuality);
        }
        if (c.quality >= 0) {
            EXPECT_EQ(s.quality, c.quality);
        }
    }
    // Not an MP3 by name, or not there: the stored values.
    std::string wav = dir_.File("cbr.mp3.wav");
    std::string missing = dir_.File("missing.mp3");
    // The first path is a real file, left by LameFile, with the wrong ending; the second has the
    // right ending but no file. Both must give the stored 96 and the default channel mode 4.
    for (const std::string& p : {wav, missing}) {
        MP3EncoderSettings s;
        LoadMP3EncoderSettings(&s, p.c_str());
        EXPECT_EQ(s.cbrBitRate, 96) << p;
        EXPECT_EQ(s.channelMode, 4) << p;
    }
}

TEST_F(EncoderSettings, OggValuesAreWrittenBackInNormalForm)
{
    OggEncoderSettings s;
    // The second argument is the sound's channel count, used when no count is stored.
    LoadOggEncoderSettings(&s, 1);
    EXPECT_EQ(s.qualityMode, 1);
    EXPECT_EQ(s.vbrQuality, 4);
    EXPECT_EQ(s.vbrMinBitRate, 96);
    EXPECT_EQ(s.vbrMaxBitRate, 128);
    EXPECT_EQ(s.channels, 1);
    EXPECT_EQ(s.stripComments, 0);
    // Loading alone has written these defaults into the section that SetUp emptied.
    EXPECT_EQ(Stored("OggEncoder", "Quality"), "1");
    EXPECT_EQ(Stored("OggEncoder", "StripComments"), "0");
    // An unset channel count stays unset, so it keeps following each sound.
    EXPECT_EQ(Stored("OggEncoder", "Channels"), "<none>");
    EXPECT_EQ(Stored("OggEncoder", "VBRMaxBitRate"), "128");

    // Each value is valid but untidy: "0ff" counts as off by its first character, "yes" as on, and
    // "007" and "01" as plain numbers. After the load the store must hold 0, 1, 7 and 1.
    Set("OggEncoder", "Quality", "0ff");
    Set("OggEncoder", "StripComments", "yes");
    Set("OggEncoder", "VBRQuality", "007");
    Set("OggEncoder", "Channels", "01");
    LoadOggEncoderSettings(&s, 2);
    EXPECT_EQ(s.qualityMode, 0);
    EXPECT_EQ(s.stripComments, 1);
    EXPECT_EQ(s.channels, 1); // a stored count wins over the sound's
    EXPECT_EQ(Stored("OggEncoder", "Channels"), "1");
    EXPECT_EQ(Stored("OggEncoder", "Quality"), "0");
    EXPECT_EQ(Stored("OggEncoder", "StripComments"), "1");
    EXPECT_EQ(Stored("OggEncoder", "VBRQuality"), "7");
    EXPECT_EQ(Stored("OggEncoder", "VBRMinBitRate"), "96");
}

} // namespace

TEST_F(EncoderSettings, FlacRecordTakesTheCallersValuesWhereItFollowsTheSource)
{
    // Each case lists the keys to store and then the expected record. A match flag makes the
    // record ignore the stored number and take the caller's: with both flags set, the stored 1
    // channel and 22050 Hz give way to 6 and 48000. The stored 264 channels must not become 8,
    // which is what its low byte alone would give.
    struct Case
    {
        std::vector<std::pair<const char*, const char*>> stored;
        bool ditherDefault;
        uint8_t compression, channels;
        uint32_t rate;
        uint8_t bits, matchChannels, matchRate, dither;
    } cases[] = {
        {{}, true, 2, 6, 48000, 16, 0, 0, 1},  // nothing stored: the caller's channels and rate
        {{}, false, 2, 6, 48000, 16, 0, 0, 0}, // the dithering default is the caller's
        {{{"Channels", "1"}, {"SampleRate", "22050"}, {"Compression", "4"}, {"BitDepth", "24"}},
         true, 4, 1, 22050, 24, 0, 0, 1},
        {{{"Channels", "1"}, {"MatchSourceChannels", "1"}, {"SampleRate", "22050"}, {"MatchSourceSampleRate", "yes"}},
         true, 2, 6, 48000, 16, 1, 1, 1},
        {{{"MatchSourceChannels", "0"}, {"Channels", "8"}}, true, 2, 8, 48000, 16, 0, 0, 1},
        {{{"Dither", ""}}, true, 2, 6, 48000, 16, 0, 0, 1},
        {{{"Dither", "0"}}, true, 2, 6, 48000, 16, 0, 0, 0},
        {{{"Dither", "1"}}, false, 2, 6, 48000, 16, 0, 0, 1},
        {{{"Channels", "264"}, {"Compression", "-1"}}, true, 255, 255, 48000, 16, 0, 0, 1}, // never wrapped into range
    };
    for (const Case& c : cases) {
        // Without this, keys stored by one case would still be there for the next.
        SetUp();
        for (const auto& [name, value] : c.stored)
            Set("FlacEncoder", name, value);
        FlacEncoderSettings f;
        ReadFlacEncoderSettings(&f, 48000, 6, c.ditherDefault);
        // The last stored key names the case in a failure message.
        const std::string label = c.stored.empty() ? "none" : c.stored.back().first;
        EXPECT_EQ(f.compression, c.compression) << label;
        EXPECT_EQ(f.channels, c.channels) << label;
        EXPECT_EQ(f.sampleRate, c.rate) << label;
        EXPECT_EQ(f.bitDepth, c.bits) << label;
        EXPECT_EQ(f.matchSourceChannels, c.matchChannels) << label;
        EXPECT_EQ(f.matchSourceSampleRate, c.matchRate) << label;
        EXPECT_EQ(f.dither, c.dither) << label;
    }
}

// The bit rate is stored under the key "Biterate", and the test has to use that spelling to reach
// it.
TEST_F(EncoderSettings, OpusRecordReadsTheStoredKeys)
{
    OpusEncoderSettings o;
    LoadOpusEncoderSettings(&o);
    EXPECT_EQ(o.bitrateType, 0u);
    EXPECT_EQ(o.bitrate, 64);
    Set("OPUSEncoder", "OpusBitrateType", "2");
    Set("OPUSEncoder", "Biterate", "200");
    LoadOpusEncoderSettings(&o);
    EXPECT_EQ(o.bitrateType, 2u);
    EXPECT_EQ(o.bitrate, 200);
    Set("OPUSEncoder", "Biterate", "70000"); // out of 16 bits: 0, which the range test refuses
    LoadOpusEncoderSettings(&o);
    // Cutting 70000 to 16 bits would give 4464, which looks like an ordinary rate; 0 can't be
    // mistaken for one.
    EXPECT_EQ(o.bitrate, 0);
}
