#include "audio/io/save/save_registry.h"

#include "audio/io/sink_test_helper.h"
#include "audio/io/wave/wave_sink.h"
#include "audio/io/wave_test_helper.h"
#include "core/files/app_folders.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const char* const kSections[] = {"WavSettings", "AuEncoder",    "AIFFEncode", "VoxAudio",
                                 "RawAudio",    "OPUSEncoder",  "MPCEncoder", "AACEncoder",
                                 "M4AEncoder",  "ALACSettings", "AMREncoder", "DCTEncoder",
                                 "WMAEncoder"};

// What the installed factories were asked for.
struct Captured
{
    int calls = 0;
    std::string kind;
    std::string path;
    uint32_t rate = 0;
    uint8_t channels = 0;
    ExtAudioFileSinkFormat ext;
    LOpusSinkParams opus;
    std::vector<std::string> argv;
    std::string preamble;
    bool seekable = false;
};
Captured gCaptured;

void Note(LSoundSink* out, const char* kind, const char* path, uint32_t rate, uint8_t channels)
{
    ++gCaptured.calls;
    gCaptured.kind = kind;
    gCaptured.path = path ? path : "";
    gCaptured.rate = rate;
    gCaptured.channels = channels;
    // A working writer, so the caller can tell it from the failed one.
    *out = LSoundSink(new LNullSoundSink(int32_t(rate), channels, false));
}

class SaveRegistry : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* s : kSections)
            DeleteSettingsSection(kSettingsCurrentUser, s);
        std::string folder;
        GetAppSupportFolder(folder);
        wff_ = std::string(folder) + "/WavCodec.wff";
        unlink(wff_.c_str());
        SetSaveWriterFactories(LSaveWriterFactories());
        gCaptured = Captured();
    }
    void TearDown() override { SetUp(); }

    void InstallRecordingFactories()
    {
        LSaveWriterFactories f;
        f.findProgram = [](const char* component, std::string& out) {
            out = std::string("/opt/enc/") + component;
            return true;
        };
        f.pipeEncoder = [](LSoundSink* out, const std::vector<std::string>& argv, const char* output,
                           bool seekable, uint32_t rate, uint8_t ch, const std::string& preamble) {
            Note(out, "pipe", output, rate, ch);
            gCaptured.argv = argv;
            gCaptured.preamble = preamble;
            gCaptured.seekable = seekable;
        };
        f.extAudioFile = [](LSoundSink* out, const char* path, const ExtAudioFileSinkFormat& format) {
            Note(out, "ext", path, format.sampleRate, format.channels);
            gCaptured.ext = format;
        };
        f.opus = [](LSoundSink* out, const char* path, const LOpusSinkParams& p) {
            Note(out, "opus", path, p.rate, p.channels);
            gCaptured.opus = p;
        };
        f.mp3 = [](LSoundSink* o, const char* p, uint32_t r, uint8_t c) { Note(o, "mp3", p, r, c); };
        f.wma = [](LSoundSink* o, const char* p, uint32_t r, uint8_t c) { Note(o, "wma", p, r, c); };
        f.dct = [](LSoundSink* o, const char* p, uint32_t r, uint8_t c) { Note(o, "dct", p, r, c); };
        f.gsm = [](LSoundSink* o, const char* p, uint32_t r, uint8_t c) { Note(o, "gsm", p, r, c); };
        SetSaveWriterFactories(f);
    }

    std::string wff_;
    IoTestFolder dir_;
};

TEST_F(SaveRegistry, ExtensionsPickTheirFileFormatWithoutRegardToCase)
{
    struct Case
    {
        const char* name;
        const char* magic; // first bytes of the new file; "" for raw
        bool fails;
    };
    const Case cases[] = {
        {"a.wav", "RIFF", false},  {"b.WAV", "RIFF", false},  {"c.au", ".snd", false},
        {"d.aiff", "FORM", false}, {"e.AIF", "FORM", false},  {"f.aifc", "FORM", false},
        {"g.raw", "", false},      {"h.wave", nullptr, true}, {"i.mpp", nullptr, true},
        {"j", nullptr, true},      {"k.txt", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir_.File(c.name);
        LSoundSink sink;
        CreateSoundFileSink(&sink, path.c_str(), 44100, 2);
        ASSERT_FALSE(sink.IsEmpty());
        EXPECT_EQ(sink->HasFailed(), c.fails);
        if (c.fails) {
            EXPECT_EQ(sink->GetRate(), 44100);
            EXPECT_EQ(sink->GetChannels(), 1);
            EXPECT_NE(access(path.c_str(), F_OK), 0);
        } else {
            EXPECT_EQ(ReadFileBytes(path).substr(0, 4), c.magic);
        }
    }
}

// Codecs built elsewhere fail until their writer is installed; never a WAV in disguise.
TEST_F(SaveRegistry, CodecRowsWithoutTheirWriterFailAndWriteNothing)
{
    for (const char* name :
         {"a.mp3", "a.ogg", "a.opus", "a.flac", "a.mpc", "a.aac", "a.m4a", "a.m4r", "a.m4b", "a.caf", "a.spx",
          "a.rss", "a.amr", "a.wma", "a.mov", "a.dct", "a.gsm", "a.vox"}) {
        SCOPED_TRACE(name);
        std::string path = dir_.File(name);
        LSoundSink sink;
        CreateSoundFileSink(&sink, path.c_str(), 44100, 2);
        ASSERT_FALSE(sink.IsEmpty());
        EXPECT_TRUE(sink->HasFailed());
        sink.Release();
        EXPECT_NE(access(path.c_str(), F_OK), 0);
    }
}

TEST_F(SaveRegistry, WaveDefaultsToDithered16BitAtTheSoundsFormat)
{
    std::string path = dir_.File("a.wav");
    std::vector<float> quiet = TestSignal(2000, 1, 22050, 0.001f);
    {
        LSoundSink sink;
        CreateSoundFileSink(&sink, path.c_str(), 22050, 1);
        WriteFramesInBlocks(sink, quiet);
    }
    std::string b = ReadFileBytes(path);
    EXPECT_EQ(LoadLE16At(b, 20), 1);
    EXPECT_EQ(LoadLE16At(b, 22), 1);
    EXPECT_EQ(LoadLE32At(b, 24), 22050u);
    EXPECT_EQ(LoadLE16At(b, 34), 16);
    std::string plain = dir_.File("plain.wav");
    {
        LSoundSink sink;
        CreateWaveSink(&sink, plain.c_str(), 22050, 1, 16, false);
        WriteFramesInBlocks(sink, quiet);
    }
    EXPECT_NE(b, ReadFileBytes(plain));
}

TEST_F(SaveRegistry, StoredWaveFormatWithAutomaticChannels)
{
    WaveSaveFormat stored;
    stored.formatTag = 3;
    stored.bitsPerSample = 32;
    stored.channels = 2;
    stored.sampleRate = 96000;
    ASSERT_TRUE(WriteWaveSaveFormat(stored, wff_.c_str()));
    WriteSettingString(kSettingsCurrentUser, "WavSettings", "ChansAuto", "1");
    WriteSettingString(kSettingsCurrentUser, "WavSettings", "SampleRateAuto", "0");
    std::string path = dir_.File("f.wav");
    {
        LSoundSink sink;
        CreateSoundFileSink(&sink, path.c_str(), 44100, 1);
        EXPECT_EQ(sink->GetChannels(), 1);
        EXPECT_EQ(sink->GetRate(), 96000);
    }
    std::string b = ReadFileBytes(path);
    EXPECT_EQ(LoadLE16At(b, 20), 3);
    EXPECT_EQ(LoadLE16At(b, 22), 1);
    EXPECT_EQ(LoadLE32At(b, 24), 96000u);

    WriteSettingString(kSettingsCurrentUser, "WavSettings", "SampleRateAuto", "yes");
    LSoundSink sink;
    CreateSoundFileSink(&sink, path.c_str(), 44100, 1);
    EXPECT_EQ(sink->GetRate(), 44100);
}

TEST_F(SaveRegistry, AuSettingsAndTheFallbackForUnknownIndexes)
{
    struct Case
    {
        const char* index;
        const char* rate;
        const char* channels;
        uint32_t encoding;
        uint32_t fileRate;
        uint32_t fileChannels;
        const char* matchRate = "";
        const char* matchChannels = "";
    };
    // The sound is 48000 Hz, 6 channels: unset values and the match flags
    // keep its own.
    const Case cases[] = {
        {"", "", "", 3, 48000, 6},
        {"1", "22050", "1", 2, 22050, 1},
        {"2", "8000", "1", 27, 8000, 1},
        {"3", "8000", "2", 1, 8000, 2},
        {"4", "8000", "2", 4, 8000, 2},
        {"5", "8000", "2", 6, 8000, 2},
        {"7", "8000", "1", 3, 44100, 2},
        {"-1", "8000", "1", 3, 44100, 2},
        {"0", "8000", "1", 3, 48000, 1, "1", "0"},
        {"0", "8000", "1", 3, 8000, 6, "0", "yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.index) + " " + c.matchRate + c.matchChannels);
        WriteSettingString(kSettingsCurrentUser, "AuEncoder", "CodecIndex", c.index);
        WriteSettingString(kSettingsCurrentUser, "AuEncoder", "SampleRate", c.rate);
        WriteSettingString(kSettingsCurrentUser, "AuEncoder", "Channels", c.channels);
        WriteSettingString(kSettingsCurrentUser, "AuEncoder", "MatchSourceSampleRate", c.matchRate);
        WriteSettingString(kSettingsCurrentUser, "AuEncoder", "MatchSourceChannels", c.matchChannels);
        std::string path = dir_.File("a.au");
        {
            LSoundSink sink;
            CreateSoundFileSink(&sink, path.c_str(), 48000, 6);
            ASSERT_FALSE(sink->HasFailed());
        }
        std::string b = ReadFileBytes(path);
        EXPECT_EQ(LoadBE32At(b, 12), c.encoding);
        EXPECT_EQ(LoadBE32At(b, 16), c.fileRate);
        EXPECT_EQ(LoadBE32At(b, 20), c.fileChannels);
    }
}

TEST_F(SaveRegistry, AiffSettingsPickSizeFormatAndDither)
{
    struct Case
    {
        const char* name;
        const char* size;
        const char* format;
        bool fails;
        const char* type; // AIFC compression type, "AIFF" for plain AIFF
        uint16_t bits;
    };
    const Case cases[] = {
        {"a.aiff", "", "", false, "AIFF", 16},    {"b.aif", "24", "0", false, "AIFF", 24},
        {"c.aifc", "8", "0", false, "NONE", 8},   {"d.aiff", "16", "4", false, "alaw", 16},
        {"e.aiff", "12", "0", true, "", 0},       {"f.aifc", "16", "3", true, "", 0},
        {"g.aifc", "64", "2", false, "fl64", 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettingString(kSettingsCurrentUser, "AIFFEncode", "SampleSize", c.size);
        WriteSettingString(kSettingsCurrentUser, "AIFFEncode", "Format", c.format);
        std::string path = dir_.File(c.name);
        {
            LSoundSink sink;
            CreateSoundFileSink(&sink, path.c_str(), 32000, 1);
            EXPECT_EQ(sink->HasFailed(), c.fails);
        }
        if (c.fails)
            continue;
        std::string b = ReadFileBytes(path);
        if (std::string(c.type) == "AIFF") {
            EXPECT_EQ(b.substr(8, 4), "AIFF");
            EXPECT_EQ(LoadBE16At(b, 26), c.bits);
        } else {
            EXPECT_EQ(b.substr(8, 4), "AIFC");
            EXPECT_EQ(b.substr(50, 4), c.type);
            EXPECT_EQ(LoadBE16At(b, 38), c.bits);
        }
    }

    // Dither stays on for an empty value and goes off only for a leading '0'.
    WriteSettingString(kSettingsCurrentUser, "AIFFEncode", "SampleSize", "16");
    WriteSettingString(kSettingsCurrentUser, "AIFFEncode", "Format", "0");
    std::vector<float> quiet = TestSignal(2000, 1, 44100, 0.001f);
    auto write = [&](const char* dither) {
        WriteSettingString(kSettingsCurrentUser, "AIFFEncode", "Dither", dither);
        std::string path = dir_.File("dither.aiff");
        {
            LSoundSink sink;
            CreateSoundFileSink(&sink, path.c_str(), 44100, 1);
            WriteFramesInBlocks(sink, quiet);
        }
        return ReadFileBytes(path);
    };
    std::string on = write("");
    EXPECT_EQ(write("1"), on);
    EXPECT_NE(write("0"), on);
    EXPECT_EQ(write("off"), on);

    // The match flags keep the sound's rate and channels over stored ones.
    WriteSettingString(kSettingsCurrentUser, "AIFFEncode", "Channels", "2");
    WriteSettingString(kSettingsCurrentUser, "AIFFEncode", "SampleRate", "8000");
    for (const char* match : {"1", "0"}) {
        WriteSettingString(kSettingsCurrentUser, "AIFFEncode", "MatchSourceChannels", match);
        WriteSettingString(kSettingsCurrentUser, "AIFFEncode", "MatchSourceSampleRate", match);
        LSoundSink sink;
        CreateSoundFileSink(&sink, dir_.File("m.aiff").c_str(), 32000, 3);
        EXPECT_EQ(sink->GetRate(), *match == '1' ? 32000 : 8000);
        EXPECT_EQ(sink->GetChannels(), *match == '1' ? 3 : 2);
    }
}

TEST_F(SaveRegistry, AiffImaGoesToThePlatformEncoderWithTwoChannelsAtMost)
{
    InstallRecordingFactories();
    WriteSettingString(kSettingsCurrentUser, "AIFFEncode", "Format", "6");
    WriteSettingString(kSettingsCurrentUser, "AIFFEncode", "Channels", "6");
    WriteSettingString(kSettingsCurrentUser, "AIFFEncode", "SampleRate", "32000");
    LSoundSink sink;
    CreateSoundFileSink(&sink, dir_.File("a.aiff").c_str(), 44100, 6);
    EXPECT_FALSE(sink->HasFailed());
    EXPECT_EQ(gCaptured.kind, "ext");
    EXPECT_EQ(gCaptured.ext.fileType, FourCC("AIFC"));
    EXPECT_EQ(gCaptured.ext.format, FourCC("ima4"));
    EXPECT_EQ(gCaptured.ext.channels, 2);
    EXPECT_EQ(gCaptured.ext.sampleRate, 32000u);
    EXPECT_EQ(gCaptured.ext.bits, 16);
}

TEST_F(SaveRegistry, RawAndVoxSettings)
{
    WriteSettingString(kSettingsCurrentUser, "RawAudio", "Codec", "4");
    WriteSettingString(kSettingsCurrentUser, "RawAudio", "Channels", "0");
    std::string path = dir_.File("a.raw");
    {
        LSoundSink sink;
        CreateSoundFileSink(&sink, path.c_str(), 8000, 2);
        EXPECT_EQ(sink->GetChannels(), 1);
        const float in[] = {0.0f, 1.0f, -1.0f};
        sink->Write(in, 3);
    }
    EXPECT_EQ(ReadFileBytes(path), std::string("\x80\xFF\x01"));
    WriteSettingString(kSettingsCurrentUser, "RawAudio", "Codec", "9");
    LSoundSink bad;
    CreateSoundFileSink(&bad, path.c_str(), 8000, 2);
    EXPECT_TRUE(bad->HasFailed());

    // VOX defaults to the ADPCM codec, which is not installed here; a PCM codec works.
    LSoundSink vox;
    CreateSoundFileSink(&vox, dir_.File("a.vox").c_str(), 8000, 1);
    EXPECT_TRUE(vox->HasFailed());
    WriteSettingString(kSettingsCurrentUser, "VoxAudio", "Codec", "1");
    CreateSoundFileSink(&vox, dir_.File("b.vox").c_str(), 8000, 1);
    EXPECT_FALSE(vox->HasFailed());
}

TEST_F(SaveRegistry, AacAndM4aRecords)
{
    InstallRecordingFactories();
    struct Case
    {
        const char* name;
        const char* profile;
        const char* mode;
        const char* quality;
        uint32_t fileType;
        uint32_t format;
        uint32_t controlMode;
        uint32_t vbrQuality;
    };
    const Case cases[] = {
        {"a.aac", "", "", "", FourCC("adts"), FourCC("aac "), 1, 127},
        {"b.aac", "1", "3", "50", FourCC("adts"), FourCC("aach"), 3, 63},
        {"c.m4a", "2", "0", "150", FourCC("m4af"), FourCC("aacp"), 0, 127},
        {"d.m4r", "5", "9", "-4", FourCC("m4af"), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettingString(kSettingsCurrentUser, "AACEncoder", "Profile", c.profile);
        WriteSettingString(kSettingsCurrentUser, "AACEncoder", "BitRateControlMode", c.mode);
        WriteSettingString(kSettingsCurrentUser, "AACEncoder", "VBRQuality", c.quality);
        LSoundSink sink;
        CreateSoundFileSink(&sink, dir_.File(c.name).c_str(), 96000, 2);
        EXPECT_FALSE(sink->HasFailed());
        EXPECT_EQ(gCaptured.ext.fileType, c.fileType);
        EXPECT_EQ(gCaptured.ext.format, c.format);
        EXPECT_EQ(gCaptured.ext.sampleRate, 48000u);
        EXPECT_EQ(gCaptured.ext.bits, 16);
        EXPECT_EQ(gCaptured.ext.bitRate, 128u);
        EXPECT_EQ(gCaptured.ext.bitRateControlMode, c.controlMode);
        EXPECT_EQ(gCaptured.ext.vbrQuality, c.vbrQuality);
    }

    // ALAC in M4A: the configured rate and channels count only when matching is off.
    WriteSettingString(kSettingsCurrentUser, "M4AEncoder", "CodecType", "1");
    WriteSettingString(kSettingsCurrentUser, "M4AEncoder", "SampleRate", "48000");
    WriteSettingString(kSettingsCurrentUser, "M4AEncoder", "Channels", "1");
    WriteSettingString(kSettingsCurrentUser, "M4AEncoder", "SampleSize", "24");
    WriteSettingString(kSettingsCurrentUser, "M4AEncoder", "MatchSourceSampleRate", "1");
    LSoundSink sink;
    CreateSoundFileSink(&sink, dir_.File("e.m4b").c_str(), 44100, 2);
    EXPECT_EQ(gCaptured.ext.format, FourCC("alac"));
    EXPECT_EQ(gCaptured.ext.sampleRate, 44100u);
    EXPECT_EQ(gCaptured.ext.channels, 1);
    EXPECT_EQ(gCaptured.ext.bits, 24);

    WriteSettingString(kSettingsCurrentUser, "ALACSettings", "BitDepth", "20");
    CreateSoundFileSink(&sink, dir_.File("f.caf").c_str(), 44100, 2);
    EXPECT_EQ(gCaptured.ext.fileType, FourCC("caff"));
    EXPECT_EQ(gCaptured.ext.format, FourCC("alac"));
    EXPECT_EQ(gCaptured.ext.bits, 20);
}

TEST_F(SaveRegistry, OpusRatesFamiliesAndBitrates)
{
    InstallRecordingFactories();
    struct Case
    {
        uint32_t rate;
        uint8_t channels;
        uint32_t encoderRate;
        uint8_t family;
        uint32_t frame;
    };
    const Case cases[] = {
        {44100, 2, 48000, 0, 960}, {22050, 1, 24000, 0, 480}, {16000, 3, 16000, 1, 320},
        {11025, 8, 12000, 1, 240}, {8000, 9, 8000, 255, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        LSoundSink sink;
        CreateSoundFileSink(&sink, dir_.File("a.opus").c_str(), c.rate, c.channels);
        EXPECT_EQ(gCaptured.opus.rate, c.encoderRate);
        EXPECT_EQ(gCaptured.opus.inputRate, c.rate);
        EXPECT_EQ(gCaptured.opus.mappingFamily, c.family);
        EXPECT_EQ(gCaptured.opus.frameSize, c.frame);
        EXPECT_EQ(gCaptured.opus.bitrateType, 0);
        EXPECT_EQ(gCaptured.opus.bitrateKbps, 64);
    }
    EXPECT_EQ(OpusAutomaticBitrate(44100, 1, 0), 64000);
    EXPECT_EQ(OpusAutomaticBitrate(44100, 1, 1), 96000);
    EXPECT_EQ(OpusAutomaticBitrate(8000, 1, 0), (25 * 64000) >> 6);
    EXPECT_EQ(OpusAutomaticBitrate(2000, 1, 0), (24 * 64000) >> 6);
    EXPECT_EQ(OpusAutomaticBitrate(22050, 1, 0), (39 * 64000) >> 6);
}

TEST_F(SaveRegistry, EncoderProgramsGetArgumentVectors)
{
    InstallRecordingFactories();
    // The program never gets our file's name: it writes to its standard
    // output, the file itself for Musepack, which goes back to its header.
    std::string path = dir_.File("$(touch x) \"q\".mpc");
    LSoundSink sink;
    CreateSoundFileSink(&sink, path.c_str(), 22050, 2);
    EXPECT_FALSE(sink->HasFailed());
    EXPECT_EQ(gCaptured.rate, 32000u);
    EXPECT_EQ(gCaptured.argv, (std::vector<std::string>{"/opt/enc/mpcenc", "--quality", "5", "--silent",
                                                        "--overwrite", "-", "-"}));
    EXPECT_EQ(gCaptured.path, path);
    EXPECT_TRUE(gCaptured.seekable);
    ASSERT_EQ(gCaptured.preamble.size(), 46u);
    EXPECT_EQ(LoadLE32At(gCaptured.preamble, 4), 0xFFFFFFFFu);
    EXPECT_EQ(LoadLE32At(gCaptured.preamble, 24), 32000u);
    EXPECT_EQ(LoadLE32At(gCaptured.preamble, 28), 128000u);
    EXPECT_EQ(LoadLE32At(gCaptured.preamble, 42), 0xFFFFFFD9u);
    EXPECT_EQ(MusepackRate(44101), 48000u);
    EXPECT_EQ(MusepackRate(37800), 37800u);

    CreateSoundFileSink(&sink, dir_.File("a.amr").c_str(), 44100, 2);
    EXPECT_EQ(gCaptured.rate, 8000u);
    EXPECT_EQ(gCaptured.channels, 1);
    EXPECT_EQ(gCaptured.argv[1], "MR74");
    EXPECT_EQ(gCaptured.argv.back(), "/dev/fd/1");
    EXPECT_FALSE(gCaptured.seekable);
    WriteSettingString(kSettingsCurrentUser, "AMREncoder", "ModeRateSelection", "8");
    CreateSoundFileSink(&sink, dir_.File("b.amr").c_str(), 44100, 2);
    EXPECT_TRUE(sink->HasFailed());
}

TEST_F(SaveRegistry, OggArgumentsInBitrateAndQualityModes)
{
    LOggCommandOptions o;
    o.qualityMode = false;
    o.vbrMaximum = 48;
    o.vbrMinimum = 64;
    EXPECT_EQ(BuildOggEncoderArguments("oggenc", 44100, o, "/x/a.ogg"),
              (std::vector<std::string>{"oggenc", "-r", "-C", "2", "-R", "44100", "-m", "48", "-M", "48",
                                        "--resample", "16000", "-Q", "-", "-o", "/x/a.ogg"}));
    o.vbrMaximum = 320;
    o.vbrMinimum = 32;
    // 22050 x 2 x 4.5 / 1000 = 198 caps the maximum; no resampling below 44100.
    EXPECT_EQ(BuildOggEncoderArguments("oggenc", 22050, o, "a.ogg"),
              (std::vector<std::string>{"oggenc", "-r", "-C", "2", "-R", "22050", "-m", "32", "-M", "198", "-Q",
                                        "-", "-o", "a.ogg"}));
    EXPECT_EQ(BuildOggEncoderArguments("oggenc", 48000, o, "a.ogg")[10], "--resample");
    o.qualityMode = true;
    o.stripComments = true;
    o.channels = 1;
    EXPECT_EQ(BuildOggEncoderArguments("oggenc", 48000, o, "a.ogg"),
              (std::vector<std::string>{"oggenc", "-r", "-C", "1", "-R", "48000", "-q", "4", "--discard-comments",
                                        "-Q", "-", "-o", "a.ogg"}));
    EXPECT_EQ(OggEncoderRate(6000, false), 8000u);
    EXPECT_EQ(OggEncoderRate(6000, true), 6000u);
}

TEST_F(SaveRegistry, ClampedRatesOfWmaAndDictation)
{
    InstallRecordingFactories();
    LSoundSink sink;
    // Nothing stored: the WMA options' own defaults, 44100 Hz stereo.
    CreateSoundFileSink(&sink, dir_.File("a.wma").c_str(), 96000, 6);
    EXPECT_EQ(gCaptured.rate, 44100u);
    EXPECT_EQ(gCaptured.channels, 2);
    // The stored record decides; "Match Source" is the sound's, clamped.
    WriteSettingString(kSettingsCurrentUser, "WMAEncoder", "SampleRate", "22050");
    WriteSettingString(kSettingsCurrentUser, "WMAEncoder", "Channels", "1");
    CreateSoundFileSink(&sink, dir_.File("r.wma").c_str(), 48000, 2);
    EXPECT_EQ(gCaptured.rate, 22050u);
    EXPECT_EQ(gCaptured.channels, 1);
    WriteSettingString(kSettingsCurrentUser, "WMAEncoder", "MatchSourceSampleRate", "1");
    WriteSettingString(kSettingsCurrentUser, "WMAEncoder", "Channels", "0");
    CreateSoundFileSink(&sink, dir_.File("m.wma").c_str(), 96000, 6);
    EXPECT_EQ(gCaptured.rate, 48000u);
    EXPECT_EQ(gCaptured.channels, 2);
    CreateSoundFileSink(&sink, dir_.File("b.wma").c_str(), 4000, 1);
    EXPECT_EQ(gCaptured.rate, 8000u);
    EXPECT_EQ(gCaptured.channels, 1);

    struct Case
    {
        const char* configured;
        uint32_t rate;
    };
    for (Case c : {Case{"", 22050}, Case{"16001", 22050}, Case{"16000", 16000}, Case{"11026", 16000},
                   Case{"11025", 11025}, Case{"8001", 11025}, Case{"8000", 8000}, Case{"100", 8000}}) {
        WriteSettingString(kSettingsCurrentUser, "DCTEncoder", "SampleRate", c.configured);
        CreateSoundFileSink(&sink, dir_.File("a.dct").c_str(), 44100, 1);
        EXPECT_EQ(gCaptured.kind, "dct");
        EXPECT_EQ(gCaptured.rate, c.rate) << c.configured;
    }
    CreateSoundFileSink(&sink, dir_.File("a.gsm").c_str(), 44100, 2);
    EXPECT_EQ(gCaptured.kind, "gsm");
    EXPECT_EQ(gCaptured.rate, 8000u);
    EXPECT_EQ(gCaptured.channels, 1);
}

TEST_F(SaveRegistry, Mp3NeedsAWritableFolder)
{
    InstallRecordingFactories();
    LSoundSink sink;
    CreateSoundFileSink(&sink, dir_.File("missing/a.mp3").c_str(), 44100, 2);
    EXPECT_TRUE(sink->HasFailed());
    EXPECT_EQ(gCaptured.calls, 0);
    CreateSoundFileSink(&sink, dir_.File("a.MP3").c_str(), 44100, 2);
    EXPECT_FALSE(sink->HasFailed());
    EXPECT_EQ(gCaptured.kind, "mp3");
}

TEST(SaveFormatComponent, NamesTheEncoderAnExtensionNeeds)
{
    struct Case
    {
        const char* extension;
        const char* component;
    };
    const Case cases[] = {
        {".mp3", "lame"},   {".RSS", "lame"},   {".ogg", "oggenc"}, {".opus", "oggopus"},
        {".mpc", "mpcenc"}, {".mpp", "mpcenc"}, {".amr", "amrenc"}, {".spx", "speex"},
        {".wav", ""},       {".flac", ""},      {"", ""},
    };
    for (const Case& c : cases) {
        char out[260] = "junk";
        GetSaveFormatComponent(out, c.extension);
        EXPECT_STREQ(out, c.component) << c.extension;
    }
}

} // namespace
