// The background bed's time plan, and the direct mix of a clip into a
// document over real cache files made from sox-written WAVs, measured back
// with sox.

#include "editor/commands/clipboard/paste_mix.h"

#include "audio/io/wave/wave_file.h"
#include "audio/storage/cache_streams.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/edit_document.h"
#include "tests/editor/commands/sox_sound_fixture.h"
#include "tests/editor/filewindow/document_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The rows are filled by position: inputs first, then expected results. A field added in the
// middle would shift each later figure in the table. Times are in milliseconds.
struct PlanCase
{
    const char* name;
    // As the rows use it: 0 is no lead-in, 1 a fixed time before the voice, 2 a total measured up
    // to the end of the voice.
    int32_t leadInMode;
    int64_t leadInMs;
    // As the rows use it: 0 is no lead-out, 1 lets the bed run to its own end, 2 is a fixed time
    // after the voice, 3 a total for the whole mix.
    int32_t leadOutMode;
    // Matters for a lead-out total: 0 keeps the start of the bed, 1 shortens or pads it, 2 fades
    // it out.
    int32_t leadOutAdjust;
    int64_t leadOutMs;
    // The bed's own length before padding. The pad expected in each row is what this lacks of the
    // total, or 0 when the bed is long enough.
    int64_t backgroundMs;
    // expected
    int64_t leadIn, leadOut, total, extra, voiceStart, voiceEnd, mixEnd, pad;
    // In these rows shorten is set for adjustment 1 with a bed longer than the total (20000
    // against 15000), and fade for adjustment 2.
    uint8_t shorten, fade;
};

// Some rows traced: fixed leads of 3000 and 4000 give 3000 + 10000 + 4000 = 17000. A lead-in total
// of 30000 with a lead-out of 5000 ends the voice at 25000 and starts it at 15000. Two totals of
// 16000 and 20000 take the larger, and the spare 10000 is split evenly, so the voice runs from
// 5000 to 15000.
TEST(BackgroundMixPlan, LeadInAndLeadOutModesAgainstAdjustments)
{
    // A voice of 10 s throughout; figures worked by hand from the rules.
    const PlanCase cases[] = {
        {"none", 0, 5000, 0, 0, 7000, 20000, 0, 0, 10000, 0, 0, 10000, 10000, 0, 0, 0},
        {"fixed lead-in, fixed lead-out", 1, 3000, 2, 0, 4000, 20000, 3000, 4000, 17000, 7000, 3000, 13000,
         17000, 0, 0, 0},
        {"lead-in for a total past the bed", 2, 30000, 0, 0, 0, 20000, 30000, 0, 30000, 20000, 20000, 30000,
         30000, 10000, 0, 0},
        {"lead-in for a total shorter than the voice", 2, 8000, 0, 0, 0, 20000, 8000, 0, 10000, 0, 0, 10000,
         10000, 0, 0, 0},
        {"lead-in total, fixed lead-out inside it", 2, 30000, 2, 0, 5000, 20000, 30000, 5000, 30000, 20000,
         15000, 25000, 30000, 10000, 0, 0},
        {"lead-in total, fixed lead-out past it", 2, 12000, 2, 0, 5000, 20000, 12000, 5000, 15000, 5000, 0,
         10000, 15000, 0, 0, 0},
        {"fixed lead-in, total reached by the lead-out", 1, 2000, 3, 0, 30000, 20000, 2000, 30000, 30000,
         20000, 2000, 12000, 30000, 10000, 0, 0},
        {"fixed lead-in, total shorter than the mix", 1, 4000, 3, 0, 12000, 20000, 4000, 12000, 14000, 4000,
         3000, 13000, 14000, 0, 0, 0},
        {"both totals, voice centred", 2, 16000, 3, 0, 20000, 20000, 16000, 20000, 20000, 10000, 5000, 15000,
         20000, 0, 0, 0},
        {"lead-out total, start kept", 0, 0, 3, 0, 25000, 20000, 0, 25000, 25000, 15000, 0, 10000, 25000,
         5000, 0, 0},
        {"lead-out total, faded", 0, 0, 3, 2, 25000, 20000, 0, 25000, 25000, 15000, 0, 10000, 25000, 5000, 0,
         1},
        {"lead-out total, bed longer: shortened", 0, 0, 3, 1, 15000, 20000, 0, 15000, 15000, 5000, 0, 10000,
         15000, 0, 1, 0},
        {"lead-out total, bed shorter: padded", 0, 0, 3, 1, 25000, 20000, 0, 25000, 25000, 15000, 0, 10000,
         25000, 5000, 0, 0},
        {"to the bed's end", 1, 3000, 1, 0, 9000, 20000, 3000, 0, 20000, 10000, 3000, 13000, 20000, 0, 0, 0},
        {"to the bed's end, bed shorter than the voice", 1, 3000, 1, 0, 0, 4000, 3000, 0, 13000, 3000, 3000,
         13000, 13000, 9000, 0, 0},
        {"fixed lead-out, short bed", 0, 0, 2, 0, 4000, 4000, 0, 4000, 14000, 4000, 0, 10000, 14000, 10000, 0,
         0},
        {"unknown adjustment", 0, 0, 3, 7, 25000, 20000, 0, 25000, 25000, 15000, 0, 10000, 10000, 5000, 0, 0},
    };
    for (const PlanCase& c : cases) {
        BackgroundMixChoices choices;
        choices.fixedVolume = true;
        // The four levels in this block all differ, so a level copied into the wrong field of the
        // plan shows up.
        choices.bodyLevel = -12;
        choices.duckLevel = -16;
        choices.duck = true;
        choices.leadInMode = c.leadInMode;
        choices.leadInMs = c.leadInMs;
        choices.leadInLevel = -3;
        choices.leadOutMode = c.leadOutMode;
        choices.leadOutAdjust = c.leadOutAdjust;
        choices.leadOutMs = c.leadOutMs;
        choices.leadOutLevel = -5;
        const BackgroundMixPlan p = BackgroundMixPlan::Build(choices, c.backgroundMs, 10000);
        // Adds the row's name to each failure below, which would otherwise give bare numbers for
        // one of many rows.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p.fixedVolume, 1);
        EXPECT_EQ(p.bodyLevel, -12);
        EXPECT_EQ(p.duckLevel, -16);
        EXPECT_EQ(p.duck, 1);
        EXPECT_EQ(p.leadInMode, c.leadInMode);
        // A time stored for a mode that takes none must not get through: the row "none" asks for
        // 5000 and expects 0.
        EXPECT_EQ(p.leadInMs, c.leadIn);
        EXPECT_EQ(p.leadInLevel, -3);
        EXPECT_EQ(p.leadOutMode, c.leadOutMode);
        EXPECT_EQ(p.leadOutAdjust, c.leadOutAdjust);
        // The same rule at the other end. Running to the bed's end takes no time of its own, so
        // the 9000 given in that row is expected as 0.
        EXPECT_EQ(p.leadOutMs, c.leadOut);
        EXPECT_EQ(p.leadOutLevel, -5);
        EXPECT_EQ(p.voiceMs, 10000);
        EXPECT_EQ(p.totalMs, c.total);
        // The time the mix has beyond the voice, here the total less 10000.
        EXPECT_EQ(p.extraMs, c.extra);
        EXPECT_EQ(p.voiceStartMs, c.voiceStart);
        EXPECT_EQ(p.voiceEndMs, c.voiceEnd);
        EXPECT_EQ(p.mixEndMs, c.mixEnd);
        EXPECT_EQ(p.backgroundPadMs, c.pad);
        EXPECT_EQ(p.shortenBackground, c.shorten);
        EXPECT_EQ(p.fadeOutBackground, c.fade);
        // The padded bed always reaches the end of the mix.
        EXPECT_GE(c.backgroundMs + p.backgroundPadMs, p.mixEndMs);
    }
}

TEST(MixVolumeSetting, AStoredLevelIsHeldToASignedByteWithTheOffValueBelow)
{
    // Above 127 reads 127; below -126 the off value 129 (-127 as a signed byte).
    const struct
    {
        int64_t stored;
        int8_t level;
    } cases[] = {{0, 0},       {127, 127},   {128, 127},   {100000, 127},
                 {-126, -126}, {-127, -127}, {-500, -127}, {-6, -6}};
    // The casts to int make a failure print numbers; a signed byte would be printed as a
    // character.
    for (const auto& c : cases)
        EXPECT_EQ(int(ClampDbSetting(c.stored)), int(c.level)) << c.stored;
    // The same bit pattern read without a sign: 256 - 127 = 129.
    EXPECT_EQ(uint8_t(kSilentDb), 129);
}

TEST(BackgroundMixPlan, MillisecondsAndFramesTruncate)
{
    EXPECT_EQ(FramesFromMs(1500, 44100), 66150);
    // One millisecond is 44.1 frames and the fraction is dropped. Converting back loses more: 44
    // frames are 0.998 ms and come out as 0, so repeated conversions drift downwards.
    EXPECT_EQ(FramesFromMs(1, 44100), 44);
    // One frame short of a second is 999.98 ms, and it must not be rounded up to 1000.
    EXPECT_EQ(MsFromFrames(44099, 44100), 999);
    EXPECT_EQ(MsFromFrames(88200 + 22050, 44100), 2500);
    // A rate of zero or below yields 0 in both directions, so a sound without a format causes no
    // division by zero.
    EXPECT_EQ(FramesFromMs(1000, 0), 0);
    EXPECT_EQ(MsFromFrames(1000, -1), 0);
    // Compared exactly, because the off value is a case of its own. The usual formula would give a
    // tiny gain of about 4.5e-7 for -127 dB, which is not silence.
    EXPECT_EQ(DbToGain(kSilentDb), 0.0);
    EXPECT_NEAR(DbToGain(-6), 0.501187, 1e-6);
}

// The stored choices, each key read with its default and the plan built on a
// 10 s clip (at 22050 Hz) under a 4 s voice.
class PlanFromSettings : public DocumentFixture
{
protected:
    // An ASSERT can stand here because the function returns void. When it fails it ends this
    // helper and not the test that called it.
    static void Store(const char* key, const char* value)
    {
        ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "PasteBackground", key, value));
    }
    // Builds a new clip and reads the settings again at each call, so a test can store other
    // values and call it once more.
    static BackgroundMixPlan Plan()
    {
        LCutListAudio clip;
        // The format comes first, since the length inserted next is counted in frames of this
        // rate.
        clip.SetFormat(22050, 2);
        clip.InsertSilence(0, 10 * 22050);
        return BackgroundMixPlan::FromSettings(clip, 4000);
    }
};

// Run with none of the bed's keys stored by the test, so the figures are the defaults used for
// missing keys.
TEST_F(PlanFromSettings, DefaultsAreAFixedBedWithoutLeads)
{
    const BackgroundMixPlan p = Plan();
    EXPECT_EQ(p.fixedVolume, 1);
    EXPECT_EQ(p.duck, 0);
    EXPECT_EQ(p.bodyLevel, -6);
    EXPECT_EQ(p.duckLevel, -14);
    EXPECT_EQ(p.leadInLevel, -6);
    EXPECT_EQ(p.leadOutLevel, -6);
    EXPECT_EQ(p.leadInMode, 0);
    EXPECT_EQ(p.leadOutMode, 0);
    EXPECT_EQ(p.leadInMs, 0);
    EXPECT_EQ(p.leadOutMs, 0);
    EXPECT_EQ(p.voiceMs, 4000);
    // Without leads the mix is as long as the 4 s voice, and the 10 s clip covers it without
    // padding.
    EXPECT_EQ(p.totalMs, 4000);
    EXPECT_EQ(p.mixEndMs, 4000);
    EXPECT_EQ(p.backgroundPadMs, 0);
}

TEST_F(PlanFromSettings, StoredChoicesAndTheirEdges)
{
    // Ducked, levels clamped, 1.5 s fixed lead-in and 2 s fixed lead-out.
    Store("bFixedVolume", "0");
    Store("bDuck", "1");
    // Out-of-range levels are pulled in when read: 300 becomes 127, and -200 becomes the off
    // value.
    Store("dbVolume", "300");
    Store("dbDuck", "-200");
    Store("eLeadIn", "1");
    Store("msLeadIn", "1500");
    // Not below the range but the off value itself, so a lead can be stored as silent.
    Store("dbLeadIn", "-127");
    Store("eLeadOut", "2");
    Store("msLeadOut", "2000");
    Store("dbLeadOut", "-9");
    BackgroundMixPlan p = Plan();
    EXPECT_EQ(p.fixedVolume, 0);
    EXPECT_EQ(p.duck, 1);
    EXPECT_EQ(p.bodyLevel, 127);
    EXPECT_EQ(p.duckLevel, kSilentDb);
    EXPECT_EQ(p.leadInLevel, kSilentDb);
    EXPECT_EQ(p.leadOutLevel, -9);
    EXPECT_EQ(p.leadInMs, 1500);
    EXPECT_EQ(p.leadOutMs, 2000);
    // The times build on each other: the voice starts after the 1500 lead-in, ends 4000 later at
    // 5500, and 2000 of lead-out bring the mix to 7500.
    EXPECT_EQ(p.voiceStartMs, 1500);
    EXPECT_EQ(p.voiceEndMs, 5500);
    EXPECT_EQ(p.mixEndMs, 7500);
    EXPECT_EQ(p.totalMs, 7500);

    // A fixed level ignores "bDuck"; times of modes that take none are 0;
    // an empty "bDuck" is no ducking.
    Store("bFixedVolume", "");
    // The times 1500 and 2000 and "bDuck" are still stored from the first half. The zeros expected
    // below therefore come from the modes and the fixed level, not from missing keys.
    Store("eLeadIn", "0");
    Store("eLeadOut", "1");
    p = Plan();
    EXPECT_EQ(p.fixedVolume, 1);
    EXPECT_EQ(p.duck, 0);
    EXPECT_EQ(p.leadInMs, 0);
    EXPECT_EQ(p.leadOutMs, 0);
    // Text after the digit does no harm: this still reads as 0 and turns the fixed level off, so
    // "bDuck" counts again.
    Store("bFixedVolume", "0x");
    Store("bDuck", "");
    p = Plan();
    EXPECT_EQ(p.fixedVolume, 0);
    EXPECT_EQ(p.duck, 0);
}

// The voice length stands for the selection to be covered here. The clip may be shorter or longer
// than that.
TEST_F(PlanFromSettings, BedUnderASelectionMeetsTheLengthsItMustCover)
{
    // Expected: extension = what the clip lacks of the target plus what a
    // lead-in total adds beyond it; result = the longer of target and total;
    // start offset = result - target.
    struct Case
    {
        const char* name;
        int64_t clipMs;
        int64_t targetMs;
        const char* leadInMode;
        const char* leadInMs;
        int64_t result, offset, extension;
    } cases[] = {
        {"10 s clip under 25 s", 10000, 25000, "0", "3000", 25000, 0, 15000},
        // A clip already longer than the total is not padded (-1: not checked).
        {"3 s lead-in total under 2 s, clip long enough", 10000, 2000, "2", "3000", 3000, 1000, -1},
        {"3 s lead-in total under 2 s, 1 s clip", 1000, 2000, "2", "3000", 3000, 1000, 2000},
        {"lead-in total inside the target", 10000, 5000, "2", "3000", 5000, 0, 0},
        {"fixed lead-in only read", 1000, 2000, "1", "500", 2500, 500, 1500},
    };
    // The row with a 1 s clip traced: the target of 2000 lies inside the total of 3000, so the
    // result is 3000 and the offset 1000. The clip lacks 1000 of the target, and the total adds
    // another 1000, which makes an extension of 2000.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both keys are written for each row, so no row inherits a lead-in from the one before.
        Store("eLeadIn", c.leadInMode);
        Store("msLeadIn", c.leadInMs);
        LCutListAudio clip;
        clip.SetFormat(48000, 2);
        clip.InsertSilence(0, FramesFromMs(c.clipMs, 48000));
        // Called directly and not through Plan(), whose clip length and voice length are the same
        // for each call.
        const BackgroundMixPlan p = BackgroundMixPlan::FromSettings(clip, c.targetMs);
        EXPECT_EQ(p.voiceMs, c.targetMs);
        EXPECT_EQ(p.totalMs, c.result);
        EXPECT_EQ(p.extraMs, c.offset);
        if (c.extension >= 0) {
            EXPECT_EQ(p.backgroundPadMs, c.extension);
        }
        // The padded clip always reaches the end of the bed.
        EXPECT_GE(c.clipMs + p.backgroundPadMs, p.totalMs);
    }

    // Levels are kept as signed bytes; -127 and below is the silence byte 129.
    struct Level
    {
        const char* stored;
        // Negative levels appear here as level + 256: -126 is 130 and -6 is 250. Positive ones
        // keep their value.
        uint8_t byte;
    } levels[] = {{"-200", 129}, {"-127", 129}, {"-126", 130}, {"-6", 250}, {"127", 127}, {"300", 127}};
    for (const Level& l : levels) {
        Store("dbVolume", l.stored);
        // The lead-in of the last row above is still stored, which does not matter for the body
        // level.
        EXPECT_EQ(uint8_t(Plan().bodyLevel), l.byte) << l.stored;
    }
}

class PasteMix : public DocumentFixture
{
protected:
    // A WAV made by sox from the given effect arguments, in a new cache.
    void MakeSound(const std::string& args, LCutListAudio* out, const char* name)
    {
        const std::string wav = root_ + "/" + name + ".wav";
        // The bar in args divides what sox must see on either side of the file name: format
        // options before it, effects after it. With "-r 8000 -c 1|synth 8 sine 300" the options go
        // in front of the WAV and synth follows it. Without a bar the whole text would land in
        // both places.
        const std::string command = "sox -V1 -n -b 16 " + args.substr(0, args.find('|')) + " '" + wav + "' " +
                                    args.substr(args.find('|') + 1) + " 2>/dev/null";
        ASSERT_EQ(system(command.c_str()), 0) << command;
        LSoundSource source;
        OpenWaveFile(source, wav.c_str());
        // Stops an unreadable or empty WAV here, before it turns into a puzzling failure in the
        // mix.
        ASSERT_GT(source->GetLength(), 0);
        // Copies the WAV's samples into a cache, because documents and clips are edited as cut
        // lists over cache files.
        ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), out), 0);
    }

    // The sound written out as a 32-bit float WAV through sox.
    std::string Save(const LCutListAudio& sound, const char* name)
    {
        LSoundSource source;
        CreateCutListSource(source, sound);
        const size_t ch = sound.GetChannels();
        // Room for one full block of interleaved samples. Each pass of the loop asks for at most
        // this many frames.
        std::vector<float> block(size_t(kStreamBlockFrames) * ch);
        const std::string raw = root_ + "/" + name + ".f32";
        FILE* f = fopen(raw.c_str(), "wb");
        for (LSoundTime done = 0; done < sound.GetLength();) {
            // The last block is cut to what remains, so the file holds exactly the sound's length.
            const LSoundTime n = std::min(sound.GetLength() - done, kStreamBlockFrames);
            source->Read(block.data(), n);
            fwrite(block.data(), sizeof(float), size_t(n) * ch, f);
            done += n;
        }
        // Closing flushes the buffered samples. It has to happen before sox opens the file, or the
        // end of the sound could be missing.
        fclose(f);
        const std::string wav = root_ + "/" + name + ".wav";
        // Raw data carries no header, so rate, channel count, sample type and byte order have to
        // be spelled out for sox.
        const std::string command = "sox -V1 -t raw -e floating-point -b 32 -L -r " +
                                    std::to_string(sound.GetRate()) + " -c " + std::to_string(ch) + " '" +
                                    raw + "' -e floating-point '" + wav + "' 2>/dev/null";
        EXPECT_EQ(system(command.c_str()), 0);
        return wav;
    }

    // "Maximum amplitude" of one channel as sox's stat reports it.
    double MaxAmplitude(const std::string& wav, int channel)
    {
        // Channels count from 1, as remix does. The report of stat goes to the error stream, which
        // is why that is joined to the pipe.
        const std::string command = "sox '" + wav + "' -n remix " + std::to_string(channel) + " stat 2>&1";
        FILE* p = popen(command.c_str(), "r");
        char line[256];
        // Remains -1 when sox prints no such line, a value no real amplitude has. The scan stores
        // a number just for the line whose text matches.
        double value = -1;
        while (fgets(line, sizeof line, p))
            sscanf(line, "Maximum amplitude: %lf", &value);
        pclose(p);
        return value;
    }
};

TEST_F(PasteMix, PanAndVolumeOnStereoAsSoxMeasuresThem)
{
    struct Case
    {
        const char* name;
        int8_t volume;
        int32_t pan;
        double left, right;
    } cases[] = {
        // g x sqrt(2) x cos / sin of pan / 100 x pi / 2 on a clip at 0.5.
        {"full right", 0, 100, 0.0, 0.7071},
        {"centre", 0, 50, 0.5, 0.5},
        {"full left, -6 dB", -6, 0, 0.3544, 0.0},
        {"silenced", kSilentDb, 50, 0.0, 0.0},
    };
    LCutListAudio clip;
    MakeSound("-r 44100 -c 1|synth 1 sine 440 vol 0.5", &clip, "clip");
    // Each case gets a new document, as mixing changes it, while the clip is shared. The third
    // case traced: -6 dB is a gain of 0.5012, and 0.5 x 0.5012 x 1.4142 x cos(0) = 0.3544 on the
    // left.
    for (const Case& c : cases) {
        LCutListAudio silence;
        MakeSound("-r 44100 -c 2|trim 0 2", &silence, "silence");
        KREditDocument doc("/doc.wav", silence);
        // Start and end are the same frame, so this is an insertion point at 0.5 s and not a range
        // to mix over.
        doc.selectionStart = 22050;
        doc.selectionEnd = 22050;
        PasteMixRequest request{&doc, &clip, c.volume, c.pan};
        ASSERT_EQ(ApplyPasteMix(nullptr, request), 0) << c.name;
        EXPECT_EQ(doc.sound.GetLength(), 88200 + 44100) << c.name << ": an empty selection grows by the clip";
        // The selection afterwards covers the clip that was put in: 22050 + 44100 = 66150.
        EXPECT_EQ(doc.selectionEnd, 22050 + 44100) << c.name;
        const std::string wav = Save(doc.sound, "out");
        EXPECT_NEAR(MaxAmplitude(wav, 1), c.left, 0.001) << c.name;
        EXPECT_NEAR(MaxAmplitude(wav, 2), c.right, 0.001) << c.name;
    }
}

TEST_F(PasteMix, LongerClipAddsTheDifferenceAndKeepsTheRest)
{
    // A 10 s clip over 4 s of an 8 s tone: 6 s longer, the tone kept around it.
    LCutListAudio tone, clip;
    MakeSound("-r 8000 -c 1|synth 8 sine 300 vol 0.25", &tone, "tone");
    MakeSound("-r 8000 -c 1|synth 10 sine 1000 vol 0.25", &clip, "clip");
    KREditDocument doc("/doc.wav", tone);
    // Selects 1 s to 5 s. The clip's 80000 frames exceed these 32000 by 48000, which is the 6 s
    // inserted at the selection's end.
    doc.selectionStart = 8000;
    doc.selectionEnd = 5 * 8000;
    ASSERT_EQ(ApplyPasteMix(nullptr, {&doc, &clip, 0, 50}), 0);
    EXPECT_EQ(doc.sound.GetLength(), 14 * 8000);
    EXPECT_EQ(doc.selectionStart, 8000);
    // The clip starts at 8000 and is 80000 frames long, so the new selection ends at 88000.
    EXPECT_EQ(doc.selectionEnd, 11 * 8000);
    const std::string wav = Save(doc.sound, "long");
    // The argument is a start and a duration in seconds, as trim takes them: "5 6" covers 5 s to
    // 11 s.
    auto peak = [&](const char* trim) {
        return soxsound::MaximumAmplitude("'" + wav + "'", std::string("trim ") + trim);
    };
    EXPECT_NEAR(peak("0 1"), 0.25, 0.002) << "before the selection: the tone alone";
    EXPECT_NEAR(peak("5 6"), 0.25, 0.002) << "the inserted stretch: the clip alone";
    EXPECT_GT(peak("2 3"), 0.4) << "both sum inside the selection";
    // These 3 s lay at 5 s to 8 s before and were moved back by the inserted 6 s.
    EXPECT_NEAR(peak("11 3"), 0.25, 0.002) << "after the clip: the rest of the tone";
}

TEST_F(PasteMix, ClipOfAnotherFormatIsConvertedFirst)
{
    LCutListAudio doc8k, clip;
    MakeSound("-r 8000 -c 2|trim 0 2", &doc8k, "doc");
    MakeSound("-r 4000 -c 1|synth 1 sine 200 vol 0.5", &clip, "clip");
    KREditDocument doc("/doc.wav", doc8k);
    doc.selectionStart = 0;
    doc.selectionEnd = 16000;
    ASSERT_EQ(ApplyPasteMix(nullptr, {&doc, &clip, 0, 50}), 0);
    // Unconverted, the clip's 4000 frames would last half a second at the document's rate.
    // Converted they are 8000, still within the selection, so nothing is inserted.
    EXPECT_EQ(doc.sound.GetLength(), 16000) << "a 1 s clip at 8000 Hz fits the 2 s selection";
    EXPECT_EQ(doc.sound.GetRate(), 8000);
    EXPECT_EQ(doc.sound.GetChannels(), 2);
    const std::string wav = Save(doc.sound, "conv");
    // A mono clip at the centre has a gain of 1 on both sides, so its 0.5 appears in each channel.
    // Resampling can move the peak slightly, hence the tolerance of 0.01.
    EXPECT_NEAR(MaxAmplitude(wav, 1), 0.5, 0.01);
    EXPECT_NEAR(MaxAmplitude(wav, 2), 0.5, 0.01);
}

TEST_F(PasteMix, OverloadIsLimitedAndBackwardSelectionDoesNothing)
{
    LCutListAudio loud, clip;
    MakeSound("-r 8000 -c 1|synth 1 square 100 vol 0.9", &loud, "loud");
    MakeSound("-r 8000 -c 1|synth 1 square 100 vol 0.9", &clip, "clip");
    KREditDocument doc("/doc.wav", loud);
    // The end lies before the start. The call must report 0 and leave the sound as it was, without
    // swapping the two.
    doc.selectionStart = 4000;
    doc.selectionEnd = 2000;
    const LCutListAudio before = doc.sound;
    EXPECT_EQ(ApplyPasteMix(nullptr, {&doc, &clip, 0, 50}), 0);
    EXPECT_TRUE(doc.sound == before);
    // The same document is used again, which works because the call above changed nothing.
    doc.selectionStart = 0;
    doc.selectionEnd = 8000;
    ASSERT_EQ(ApplyPasteMix(nullptr, {&doc, &clip, 0, 50}), 0);
    const std::string wav = Save(doc.sound, "loud");
    const double peak = MaxAmplitude(wav, 1);
    EXPECT_LE(peak, 1.0) << "1.8 summed is limited below full scale";
    EXPECT_GT(peak, 0.9);
}

} // namespace

namespace {

// Builds on the sound helpers of PasteMix and adds direct access to samples, since kept stretches
// have to match frame by frame and not just in their peak.
class Crossfade : public PasteMix
{
protected:
    // Returns the frames from "from" up to but not including "to", interleaved by channel. Equal
    // bounds give an empty result.
    std::vector<float> Samples(const LCutListAudio& sound, LSoundTime from, LSoundTime to)
    {
        LSoundSource source;
        CreateCutListSource(source, sound);
        source->Seek(from);
        std::vector<float> out(size_t(to - from) * sound.GetChannels());
        for (LSoundTime done = 0; done < to - from;) {
            const LSoundTime k = std::min(to - from - done, kStreamBlockFrames);
            // The offset is counted in samples and "done" in frames, hence the factor of the
            // channel count.
            source->Read(out.data() + done * sound.GetChannels(), k);
            done += k;
        }
        return out;
    }
};

// The tone has 80 frames to a period, and the two regions start a whole number of periods apart
// wherever they overlap: 4000 and 8000 for gap 0, 2000 and 8000 for the overlap. The waves
// therefore add in step, which makes the peaks predictable.
TEST_F(Crossfade, RegionsJoinedOverTheGapWithTheRestKept)
{
    // 2 s at 8000 Hz; fade-out [4000, 6000), fade-in [8000, 10000).
    struct Case
    {
        const char* name;
        int64_t gapMs;
        // The length is the kept head, the joined stretch and the kept tail. The joined stretch is
        // the 2000 frames of a fade plus the size of the gap in either direction: 3000 for 1000
        // frames apart and 4000 for 2000 frames back. From tailFrom on, the original must reappear
        // unchanged.
        LSoundTime length, selectionStart, selectionEnd, tailFrom;
        double peak; // the tone is 0.5; equal phases where the fades overlap
    } cases[] = {
        // Gap 0: both regions overlap into 2000 frames, [6000, 8000) dropped.
        {"gap 0", 0, 4000 + 2000 + 6000, 4000, 6000, 10000, 0.5},
        // An overlap of 2000 frames reaches back to 2000; part B is padded to
        // 4000 and rises while part A is still whole: near 2 x 0.5 at 2000.
        {"overlap", -250, 2000 + 4000 + 4000, 2000, 6000, 12000, 0.995},
        // A gap of 1000 frames: silence between the two fades.
        {"gap", 125, 4000 + 3000 + 6000, 4000, 7000, 10000, 0.5},
    };
    for (const Case& c : cases) {
        LCutListAudio tone;
        MakeSound("-r 8000 -c 1|synth 2 sine 100 vol 0.5", &tone, "tone");
        // Kept aside before the edit, as the document's sound is what gets changed.
        const LCutListAudio original = tone;
        KREditDocument doc("/doc.wav", tone);
        CrossfadeRequest request;
        request.document = &doc;
        request.fadeOutStartMs = 500;
        request.fadeOutLengthMs = 250;
        request.fadeInStartMs = 1000;
        request.fadeInLengthMs = 250;
        request.gapMs = c.gapMs;
        ASSERT_EQ(ApplyCrossfade(nullptr, &request), 0) << c.name;
        EXPECT_EQ(doc.sound.GetLength(), c.length) << c.name;
        EXPECT_EQ(doc.selectionStart, c.selectionStart) << c.name;
        EXPECT_EQ(doc.selectionEnd, c.selectionEnd) << c.name;
        EXPECT_EQ(Samples(doc.sound, 0, c.selectionStart), Samples(original, 0, c.selectionStart)) << c.name;
        // For gap 0 these are 16000 - 10000 = 6000 frames, compared from the end of the result.
        const LSoundTime kept = 16000 - c.tailFrom;
        const std::vector<float> tail = Samples(doc.sound, c.length - kept, c.length);
        const std::vector<float> expected = Samples(original, c.tailFrom, 16000);
        // Equal sizes are required before the loop, which uses one index for both vectors.
        ASSERT_EQ(tail.size(), expected.size());
        for (size_t i = 0; i < tail.size(); ++i)
            ASSERT_NEAR(tail[i], expected[i], 1e-6) << c.name << " at " << i;
        const std::string wav = Save(doc.sound, "xfade");
        EXPECT_NEAR(MaxAmplitude(wav, 1), c.peak, 0.006) << c.name;
    }
}

TEST_F(Crossfade, SumIsLimitedAtFullScaleAndNoDocumentFails)
{
    LCutListAudio loud;
    MakeSound("-r 8000 -c 1|synth 2 square 100 vol 0.95", &loud, "loud");
    KREditDocument doc("/doc.wav", loud);
    CrossfadeRequest request;
    // The request holds a pointer, so the document must outlive the call.
    request.document = &doc;
    request.fadeOutStartMs = 0;
    request.fadeOutLengthMs = 1000;
    request.fadeInStartMs = 1000;
    request.fadeInLengthMs = 1000;
    request.gapMs = 0;
    request.fadeOutCurve = kFadeSinusoidal;
    request.fadeInCurve = kFadeSinusoidal;
    request.replaceWhole = true;
    ASSERT_EQ(ApplyCrossfade(nullptr, &request), 0);
    // Each region is 8000 frames long and gap 0 lays them on top of each other. Together they made
    // up the whole sound, so no head or tail remains.
    EXPECT_EQ(doc.sound.GetLength(), 8000);
    const std::vector<float> s = Samples(doc.sound, 0, 8000);
    EXPECT_LE(*std::max_element(s.begin(), s.end()), 1.0f);
    // No document is set in this request. The call must answer with the code 2 and not touch the
    // missing document.
    CrossfadeRequest none;
    EXPECT_EQ(ApplyCrossfade(nullptr, &none), 2);
}

} // namespace

namespace {

// The bed is steady, so differences in its level come from the ducking. The section starts at 1 s,
// which puts the first tone at 1 s to 2 s of the bed, the pause at 2 s to 4 s and the second tone
// at 4 s to 5 s.
TEST_F(PasteMix, BedDuckedUnderTheVoiceLiesLowerUnderTheTones)
{
    // A steady bed under a voice of 1 s tone, 2 s silence, 1 s tone; the
    // section laid from 1 s of the bed on.
    LCutListAudio bed, voiceSound;
    MakeSound("-r 44100 -c 1|synth 6 sine 220 vol 0.5", &bed, "bed");
    MakeSound("-r 44100 -c 1|synth 1 sine 800 vol 0.5 pad 0 2 : synth 1 sine 800 vol 0.5", &voiceSound,
              "voice");
    ASSERT_EQ(voiceSound.GetLength(), 4 * 44100);
    KREditDocument voice("/voice.wav", voiceSound);
    voice.selectionStart = 0;
    voice.selectionEnd = 4 * 44100;
    // The section from 44100 to 5 x 44100 is 4 s long and matches the voice selection.
    ASSERT_EQ(DuckBackgroundUnderVoice(nullptr, &bed, 44100, 5 * 44100, voice, -14), 0);
    ASSERT_EQ(bed.GetLength(), 6 * 44100);
    const std::string wav = Save(bed, "ducked");
    auto rmsDb = [&](const char* trim) {
        const std::string command = "sox '" + wav + "' -n trim " + trim + " stat 2>&1";
        FILE* p = popen(command.c_str(), "r");
        char line[256];
        // If sox prints no matching line, the logarithm of -1 is not a number, and each comparison
        // made with it fails.
        double value = -1;
        while (fgets(line, sizeof line, p))
            sscanf(line, "RMS     amplitude: %lf", &value);
        pclose(p);
        return 20.0 * std::log10(value);
    };
    // The three windows keep well away from the edges of the tones, so the bed's moves between its
    // two levels do not enter the figures.
    const double underFirst = rmsDb("1.4 0.4");  // inside the first tone
    const double pause = rmsDb("2.9 0.2");       // mid-pause
    const double underSecond = rmsDb("4.4 0.4"); // inside the second tone
    EXPECT_NEAR(pause - underFirst, 14.0, 1.0);
    EXPECT_NEAR(pause - underSecond, 14.0, 1.0);
    // Also ties the pause to the bed's original level: between the tones the bed has to come all
    // the way back up.
    EXPECT_NEAR(rmsDb("0 0.9"), pause, 0.2) << "the bed before the section is untouched";
}

} // namespace
