/*
 * Pins down the byte layouts and value ranges that batch commands depend on, using literal offsets
 * and numbers so that a shifted field or a changed limit fails at once. Command blocks are built
 * byte by byte and handed to the block readers, while stored settings go in as text through Set
 * and come back through the effect readers. The equalizer record makes a round trip from curve to
 * bytes to file and back. The transcript tests write real files under the fixture's out_ folder
 * and compare content, extended attribute and behaviour under a foreign lock.
 */
#include "batch/batch_engine.h"
#include "batch/command_blocks.h"
#include "effects/framework/stored_effect_settings.h"
#include "effects/processors/eq_curve.h"
#include "effects/processors/silence_tools.h"
#include "tests/batch/batch_test_helper.h"
#include "tests/lock_holder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/xattr.h>

using batchtest::Command;
using batchtest::PutLE;
using batchtest::Set;
using batchtest::Shell;

TEST(CommandBlocks, LayoutSizesAndShortBlocks)
{
    // Size 0 and size -1 are different answers: 2011 has a layout that holds no bytes, while 2012
    // and 9999 have no layout size at all. The size column is signed for that reason, and a caller
    // must not treat 0 as failure.
    const struct
    {
        uint32_t id;
        int64_t size;
    } cases[] = {{2011, 0},   {1016, 1},   {1015, 4},   {2014, 24}, {2022, 872},  {2052, 872},  {2030, 260},
                 {2037, 64},  {2076, 64},  {2044, 264}, {4001, 4},  {4003, 1032}, {4008, 1552}, {4023, 1544},
                 {4021, 272}, {4022, 144}, {4067, 16},  {7009, 8},  {2012, -1},   {9999, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(CommandBlockLayoutSize(c.id), c.size) << c.id;

    // The length is a minimum, not an exact match: 11 bytes against 12 give null, 40 against 12
    // pass.
    const CommandDataItem shortBlock = Command(4005, std::vector<uint8_t>(11, 1));
    EXPECT_EQ(UsableCommandBlock(shortBlock, 12), nullptr);
    const CommandDataItem longBlock = Command(4005, std::vector<uint8_t>(40, 1));
    EXPECT_NE(UsableCommandBlock(longBlock, 12), nullptr);
    // An empty block is refused even when zero bytes are asked for, so comparing 0 >= 0 is not
    // enough to accept it.
    EXPECT_EQ(UsableCommandBlock(Command(4005), 0), nullptr);

    // Amplify: four bytes written, the first two read.
    std::vector<uint8_t> amplify;
    // Little-endian order puts the low half first: 100 is stored as 64 00 00 00 in hex, and the
    // 16-bit read at offset 0 still sees 100.
    PutLE<int32_t>(&amplify, 0, 100);
    EXPECT_EQ(BlockValue<int16_t>(UsableCommandBlock(Command(4001, amplify), 2), 0), 100);

    // A path fills at most 260 bytes even without its NUL.
    std::vector<uint8_t> path(300, 'a');
    // BlockPath gets a bare pointer and no length, so the 260 cap is what ends the scan when no
    // NUL turns up among the 300 letters.
    EXPECT_EQ(BlockPath(path.data()).size(), 260u);
}

TEST(CommandBlocks, PointListsReadInBlockOrder)
{
    // A 64-bit count comes first, then points of 24 bytes from offset 8, each with its time at +8
    // and a signed pan byte at +16. The second point's time is therefore at 8 + 24 + 8 = 40 and
    // its pan at 48.
    std::vector<uint8_t> pan(kPanBlockSize, 0);
    PutLE<uint64_t>(&pan, 0, 2);
    PutLE<int64_t>(&pan, 8 + 8, 100);
    // Stored as byte 216; the reader must sign-extend it to get -40 back.
    pan[8 + 16] = uint8_t(int8_t(-40));
    PutLE<int64_t>(&pan, 8 + 24 + 8, 44100);
    pan[8 + 24 + 16] = 60;
    std::vector<CommandCurvePoint> points;
    ASSERT_TRUE(ReadPanPoints(pan.data(), &points));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].time, 100);
    EXPECT_EQ(points[0].pan, -40);
    EXPECT_EQ(points[1].time, 44100);
    EXPECT_EQ(points[1].pan, 60);
    // Too large a count makes the whole read fail here, unlike the equalizer record, where the
    // count is clamped and decoding succeeds.
    PutLE<uint64_t>(&pan, 0, 65);
    EXPECT_FALSE(ReadPanPoints(pan.data(), &points));
}

class StoredSettings : public BatchFixture
{
};

TEST_F(StoredSettings, ReadersClampAsStored)
{
    const struct
    {
        const char* section;
        const char* key;
        const char* value;
        // Every lambda fills a fresh settings struct, so no field can carry over from an earlier
        // row.
        std::function<double()> read;
        double expected;
    } cases[] = {
        {"Settings", "AutoTrimThreshold", "-5",
         [] {
             // The threshold is held to -48 to -12, so -5 is pulled down to -12, and both -60 and
             // -128 are raised to -48.
             AutoTrimSettings s;
             ReadAutoTrimSettings(&s);
             return double(s.threshold);
         },
         -12},
        {"Settings", "AutoTrimThreshold", "-60",
         [] {
             AutoTrimSettings s;
             ReadAutoTrimSettings(&s);
             return double(s.threshold);
         },
         -48},
        {"Settings", "AutoTrimThreshold", "-128",
         [] {
             AutoTrimSettings s;
             ReadAutoTrimSettings(&s);
             return double(s.threshold);
         },
         -48},
        {"Settings", "AutoTrimShortestSilence", "10",
         [] {
             AutoTrimSettings s;
             ReadAutoTrimSettings(&s);
             return double(s.shortestSilence);
         },
         25},
        {"Settings", "AutoTrimNewFixedLength", "20000",
         [] {
             AutoTrimSettings s;
             ReadAutoTrimSettings(&s);
             return double(s.newFixedLength);
         },
         10000},
        {"Settings", "AutoTrimNewLengthFraction", "25000",
         [] {
             // The fraction is held to 0 to 10 after reading, which the next row checks at the
             // lower end.
             AutoTrimSettings s;
             ReadAutoTrimSettings(&s);
             return s.newLengthFraction;
         },
         10.0},
        {"Settings", "AutoTrimNewLengthFraction", "-5",
         [] {
             AutoTrimSettings s;
             ReadAutoTrimSettings(&s);
             return s.newLengthFraction;
         },
         0.0},
        {"StoredValues", "dbWet", "-200",
         [] {
             ReverbSettings s;
             ReadReverbSettings(&s);
             return double(s.wetDb);
         },
         -127},
        {"StoredValues", "dbWet", "300",
         [] {
             ReverbSettings s;
             ReadReverbSettings(&s);
             return double(s.wetDb);
         },
         127},
        {"StoredValues", "dbDry", "-126",
         [] {
             // One step inside the lower limit of -127, so it must come through unchanged.
             ReverbSettings s;
             ReadReverbSettings(&s);
             return double(s.dryDb);
         },
         -126},
        {"Distortion", "DistortionLevel", "0.1",
         [] {
             // The level is stored as a linear factor and read as decibels: 20 * log10(0.1) = -20.
             DistortionSettings s;
             ReadDistortionSettings(&s);
             return double(s.levelDb);
         },
         -20},
        {"Distortion", "DistortionLevel", "0",
         [] {
             // Zero has no finite logarithm, so it has to land on the -127 floor.
             DistortionSettings s;
             ReadDistortionSettings(&s);
             return double(s.levelDb);
         },
         -127},
        {"Distortion", "DistortionLevel", "1e9",
         [] {
             // A factor of 1e9 would be 180 dB, which is cut to 127.
             DistortionSettings s;
             ReadDistortionSettings(&s);
             return double(s.levelDb);
         },
         127},
        {"Distortion", "DistortionDegree", "0.5",
         [] {
             DistortionSettings s;
             ReadDistortionSettings(&s);
             return double(s.degreePercent);
         },
         50},
        {"Distortion", "DistortionDegree", "0.125",
         [] {
             // 0.125 is 12.5 percent, and the half rounds up to 13; truncating or rounding half to
             // even would give 12.
             DistortionSettings s;
             ReadDistortionSettings(&s);
             return double(s.degreePercent);
         },
         13},
        {"VoiceChange", "PitchMethod", "",
         [] {
             VoiceChangeSettings s;
             ReadVoiceChangeSettings(&s);
             return double(s.pitchMethod);
         },
         1},
        {"VoiceChange", "PitchMethod", "0",
         [] {
             VoiceChangeSettings s;
             ReadVoiceChangeSettings(&s);
             return double(s.pitchMethod);
         },
         0},
        {"VoiceChange", "VoiceChangePitchChangeDouble", "150",
         [] {
             // Stored in percent, read as a factor: 150 / 100 = 1.5.
             VoiceChangeSettings s;
             ReadVoiceChangeSettings(&s);
             return s.pitchFactor;
         },
         1.5},
        {"RemVocal", "VocalLevel", "-127",
         [] {
             VocalRemoverSettings s;
             ReadVocalRemoverSettings(&s);
             return double(s.vocalLevelDb);
         },
         -127},
        {"NoiseGate", "Attenuate", "500",
         [] {
             NoiseGateSettings s;
             ReadNoiseGateSettings(&s);
             return double(s.attenuationDb);
         },
         127},
        {"WahWah", "WahFreq", "2500",
         [] {
             // Stored in thousandths of the unit the reader returns: 2500 / 1000 = 2.5.
             WahWahSettings s;
             ReadWahWahSettings(&s);
             return s.wahHz;
         },
         2.5},
        {"Doppler", "DopplerRelVelocity", "36",
         [] {
             DopplerSettings s;
             ReadDopplerSettings(&s);
             return s.velocityKmh;
         },
         36},
    };
    for (const auto& c : cases) {
        // Several rows share a key, so each value has to be stored directly before its own read.
        // The small tolerance leaves room for the scaled and logarithmic values.
        Set(c.section, c.key, c.value);
        EXPECT_NEAR(c.read(), c.expected, 1e-9) << c.key << "=" << c.value;
    }
}

TEST_F(StoredSettings, EqualizerFileRecordIsReadUnchanged)
{
    // Nonzero values sit at inner array indexes, so a wrong element size moves them away from the
    // offsets checked below.
    LEQCurve curve;
    curve.PointCount = 3;
    curve.Points[0] = {100.0f, -6.0f};
    curve.Points[2] = {8000.0f, 3.5f};
    curve.ScreenPoints[1] = {7, 9};
    curve.LogFrequencyScale = 1;
    curve.BandMode = 1;
    curve.BandCount = 4;
    curve.Bands[3] = {1000, -3, 1.5f};
    curve.GraphValues[1] = 77;
    uint8_t record[kCurveRecordSize];
    EncodeCurveRecord(curve, record);
    // Field places of the record, checked byte by byte.
    EXPECT_EQ(BlockValue<uint64_t>(record, 0), 3u);
    // Points start at 264 with eight bytes each, so index 2 is 16 further on. The byte at 776
    // follows room for 64 such pairs: 264 + 64 * 8.
    EXPECT_EQ(BlockValue<float>(record, 264 + 16), 8000.0f);
    EXPECT_EQ(record[776], 1);
    EXPECT_EQ(BlockValue<int32_t>(record, 780), 4);
    // Bands take 12 bytes each from 784, so index 3 begins 36 bytes in.
    EXPECT_EQ(BlockValue<int32_t>(record, 784 + 36), 1000);
    EXPECT_EQ(BlockValue<uint16_t>(record, 1026), 77);
    const std::string path = root_ + "/equalizer.dat";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read back. Opening it the same way later truncates it, so no old tail can
    // complete the short record.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(record), sizeof record);
    LEQCurve back;
    ASSERT_TRUE(ReadEqualizerFile(&back, path.c_str()));
    uint8_t again[kCurveRecordSize];
    // Comparing the encoded forms covers every field in the record without depending on padding
    // inside LEQCurve.
    EncodeCurveRecord(back, again);
    EXPECT_EQ(memcmp(record, again, sizeof record), 0);

    // Short, missing or with counts past the arrays.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(record), 1031);
    LEQCurve untouched;
    // A marker value: a failed read must leave the caller's curve as it was.
    untouched.PointCount = 9;
    EXPECT_FALSE(ReadEqualizerFile(&untouched, path.c_str()));
    EXPECT_EQ(untouched.PointCount, 9u);
    EXPECT_FALSE(ReadEqualizerFile(&untouched, (root_ + "/none.dat").c_str()));
    // The lowest byte of the count changes from 3 to 200 while its upper bytes stay zero, so the
    // count becomes 200.
    record[0] = 200;
    LEQCurve held;
    ASSERT_TRUE(DecodeCurveRecord(record, sizeof record, &held));
    EXPECT_EQ(held.PointCount, LEQCurve::kMaxPoints);
}

TEST(Transcripts, SrtTimesAndDocument)
{
    // 3723004 ms is 1 * 3600000 + 2 * 60000 + 3 * 1000 + 4.
    EXPECT_EQ(FormatSrtTime(3723004), "01:02:03,004");
    EXPECT_EQ(FormatSrtTime(0), "00:00:00,000");
    EXPECT_EQ(FormatSrtTime(59999), "00:00:59,999");
    const std::string text = "hello world again";
    // A segment is text offset, length, start and end in milliseconds. Offsets 0 to 10 give "hello
    // world", 12 to 16 give "again", and the space at 11 belongs to neither. Numbering starts at
    // 1, and a blank line follows the last entry too.
    const std::vector<SrtSegment> segments = {{0, 11, 0, 1500}, {12, 5, 3723004, 3724010}};
    EXPECT_EQ(BuildSrtDocument(text, segments), "1\n00:00:00,000 --> 00:00:01,500\nhello world\n\n"
                                                "2\n01:02:03,004 --> 01:02:04,010\nagain\n\n");
}

class TranscriptFiles : public BatchFixture
{
};

TEST_F(TranscriptFiles, TextGetsItsEncodingAttributeAndSrtIsByteExact)
{
    batchtest::CountingTask task;
    const std::string txt = out_ + "/talk.TXT";
    // The old content is longer than the new, so writing over it without truncating would leave a
    // visible tail.
    ASSERT_TRUE(std::ofstream(txt) << "an older and much longer text that must go");
    ASSERT_EQ(WriteTranscriptFile(&task, txt.c_str(), "héllo", {}), kBatchDone);
    std::ifstream in(txt, std::ios::binary);
    std::stringstream body;
    body << in.rdbuf();
    EXPECT_EQ(body.str(), "héllo");
    EXPECT_EQ(Shell("getfattr --only-values -n user.com.apple.TextEncoding '" + txt + "'"),
              "utf-8;134217984");

    const std::string srt = out_ + "/talk.Srt";
    ASSERT_EQ(WriteTranscriptFile(&task, srt.c_str(), "one two", {{0, 3, 0, 400}, {4, 3, 3723004, 3723500}}),
              kBatchDone);
    std::ifstream s(srt, std::ios::binary);
    std::stringstream sb;
    sb << s.rdbuf();
    EXPECT_EQ(sb.str(), "1\n00:00:00,000 --> 00:00:00,400\none\n\n2\n01:02:03,004 --> 01:02:03,500\ntwo\n\n");
    char value[64];
    // A negative result means the attribute could not be read: only the plain text kind is
    // expected to carry it.
    EXPECT_LT(getxattr(srt.c_str(), "user.com.apple.TextEncoding", value, sizeof value), 0);
}

// A lock held elsewhere for longer than the 500 ms of retries fails both
// kinds and writes nothing.
TEST_F(TranscriptFiles, ALockHeldElsewhereFails)
{
    for (const char* name : {"held.txt", "held.srt"}) {
        const std::string path = out_ + "/" + name;
        ASSERT_TRUE(std::ofstream(path) << "keep");
        // Created after the file has its content and scoped to the loop body, so each name gets
        // its own holder.
        ForeignLockHolder holder(path);
        batchtest::CountingTask task;
        EXPECT_EQ(WriteTranscriptFile(&task, path.c_str(), "new", {{0, 3, 0, 10}}), kBatchFailed) << name;
        std::ifstream in(path);
        std::string body;
        std::getline(in, body);
        // The old text survives only if the file is not emptied before the lock is obtained.
        EXPECT_EQ(body, "keep") << name;
    }
    batchtest::CountingTask task;
    // Missing parent folders are reported as a failure, not created.
    EXPECT_EQ(WriteTranscriptFile(&task, (out_ + "/no/such/folder.txt").c_str(), "x", {}), kBatchFailed);
}

TEST_F(StoredSettings, OutputFolderFallsBackInOrder)
{
    // The order checked is the batch converter's own folder, then OpenFileDir, then Music under
    // root_.
    EXPECT_EQ(GetBatchOutputFolder(), out_);
    Set("BatchConverter", "OutputFolder", "");
    Set("Settings", "OpenFileDir", root_ + "/opened");
    EXPECT_EQ(GetBatchOutputFolder(), root_ + "/opened");
    Set("Settings", "OpenFileDir", "");
    EXPECT_EQ(GetBatchOutputFolder(), root_ + "/Music");

    for (const char* e : {".txt", ".TXT", ".Srt", ".srt"})
        EXPECT_TRUE(IsTranscriptExtension(e)) << e;
    // The match ignores case but covers the whole extension with its dot, so neither a longer
    // suffix nor a bare "txt" counts.
    for (const char* e : {".wav", ".txt2", "txt", ""})
        EXPECT_FALSE(IsTranscriptExtension(e)) << e;
}
