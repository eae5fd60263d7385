#include "audio/io/save/lossless_mp3_save.h"

#include "audio/io/mp3/mp3_frame_reader.h"

#include "audio/io/reference_tools_helper.h"
#include "audio/io/sink_test_helper.h"
#include "audio/storage/lossless_mp3.h"
#include "audio/storage/storage_fixture.h"
#include "core/files/app_folders.h"
#include "core/threads/task_context.h"
#include "file_mode_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <sstream>

namespace {

class LosslessMP3Save : public StorageFixture
{
protected:
    void SetUp() override
    {
        StorageFixture::SetUp();
        Prepare(44100, 2, {"-b", "128"});
    }

    // A sweep and a tone encoded by lame with the switches, as the side file
    // of a new cache id whose audio ffmpeg decoded.
    void Prepare(int rate, int channels, const std::vector<std::string>& switches)
    {
        rate_ = rate;
        channels_ = channels;
        source_ = root_ + "/source" + std::to_string(rate) + ".mp3";
        std::string wav = root_ + "/source.wav";
        ASSERT_TRUE(RunReferenceTool({"sox", "-R", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b",
                                      "16", wav, "synth", "3", "sine", "300-3000", "sine", "440"}));
        std::vector<std::string> argv = {"lame", "--quiet"};
        argv.insert(argv.end(), switches.begin(), switches.end());
        argv.insert(argv.end(), {wav, source_});
        ASSERT_TRUE(RunReferenceTool(argv));
        id_ = AllocateCacheFileId();
        std::vector<float> samples = DecodeWithFfmpeg(source_);
        std::vector<uint8_t> bytes(samples.size() * 4);
        memcpy(bytes.data(), samples.data(), bytes.size());
        WriteBytes(PathOf(id_, ".aud"), bytes);
        WriteBytes(PathOf(id_, ".grf"), {});
        WriteFormat(id_, uint32_t(rate), uint32_t(channels));
        CopyLosslessSideFile(id_, source_.c_str());
        packets_ = PacketPositions(source_);
        ASSERT_GT(packets_.size(), 100u);
    }

    // Where ffprobe finds each audio frame of the file.
    static std::vector<int64_t> PacketPositions(const std::string& path)
    {
        std::string out;
        EXPECT_TRUE(RunReferenceTool(
            {"ffprobe", "-v", "error", "-show_entries", "packet=pos", "-of", "csv=p=0", path}, &out));
        std::vector<int64_t> positions;
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line))
            if (!line.empty())
                positions.push_back(std::stoll(line));
        return positions;
    }

    // cmp from the given offsets, for n bytes (or to the end of both with n < 0).
    static bool SameBytes(const std::string& a, int64_t offA, const std::string& b, int64_t offB, int64_t n)
    {
        std::vector<std::string> argv = {"cmp", "-s", "-i", std::to_string(offA) + ":" + std::to_string(offB)};
        if (n >= 0)
            argv.insert(argv.end(), {"-n", std::to_string(n)});
        argv.insert(argv.end(), {a, b});
        return RunReferenceTool(argv);
    }

    LCutListAudio Sound(const std::vector<std::pair<LSoundTime, LSoundTime>>& pieces)
    {
        LCutListAudio list;
        list.SetFormat(rate_, uint8_t(channels_));
        for (const auto& p : pieces) {
            LCutListSegment s;
            s.id = id_;
            s.offset = p.first;
            s.length = p.second;
            list.AppendSegment(s);
        }
        return list;
    }

    static std::string Probe(const std::string& path, const char* field)
    {
        std::string out;
        RunReferenceTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                          std::string("stream=") + field, "-of", "default=nw=1:nk=1", path},
                         &out);
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    std::vector<std::string> CacheFolderEntries()
    {
        std::string caches;
        GetCachesFolder(caches);
        std::vector<std::string> names;
        if (DIR* d = opendir(caches.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] == '0')
                    names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }

    // Every frame's main data, put back together by the frame reader.
    static std::vector<std::vector<uint8_t>> MainData(const std::string& path)
    {
        std::vector<std::vector<uint8_t>> all;
        MP3FrameReader reader(path.c_str());
        MP3Frame frame;
        while (reader.ReadFrame(frame, nullptr))
            all.push_back(frame.mainData);
        return all;
    }

    // A cut that dropped frames [cut, cut + dropped): the frame on each side
    // of the join is encoded anew, and every frame more than 9 frames away
    // carries the source's main data.
    void ExpectOnlyTheJoinReencoded(const std::string& out, int64_t cut, int64_t dropped)
    {
        const auto source = MainData(source_), saved = MainData(out);
        ASSERT_EQ(int64_t(saved.size()), int64_t(source.size()) - dropped);
        for (int64_t k = 0; k < cut - 9; ++k)
            EXPECT_EQ(saved[size_t(k)], source[size_t(k)]) << "frame " << k;
        for (int64_t k = cut + 9; k < int64_t(saved.size()); ++k)
            EXPECT_EQ(saved[size_t(k)], source[size_t(k + dropped)]) << "frame " << k;
        EXPECT_NE(saved[size_t(cut - 1)], source[size_t(cut - 1)]);
        EXPECT_NE(saved[size_t(cut)], source[size_t(cut + dropped)]);
        // Frames whose data no frame near the join reaches are the source's bytes.
        EXPECT_TRUE(SameBytes(source_, packets_[0], out, PacketPositions(out)[0], packets_[size_t(cut - 13)] - packets_[0]));
    }

    std::string source_;
    int rate_ = 44100, channels_ = 2;
    uint16_t id_ = 0;
    std::vector<int64_t> packets_;
    LNullTaskContext task_;
};

TEST_F(LosslessMP3Save, CutOnFrameBoundariesCopiesTheKeptFrames)
{
    const LSoundTime n = 1152;
    const int64_t frames = int64_t(packets_.size());
    LCutListAudio sound = Sound({{0, 30 * n}, {40 * n, (frames - 40) * n}});
    const std::string out = root_ + "/out.mp3";
    ASSERT_EQ(SaveLosslessMP3(&task_, sound, out.c_str()), kLosslessSaveDone);

    std::vector<int64_t> written = PacketPositions(out);
    ASSERT_EQ(int64_t(written.size()), frames - 10);
    ExpectOnlyTheJoinReencoded(out, 30, 10);
    EXPECT_EQ(DecodeErrorsOf(out), "");
    // The information frame counts the frames and bytes written.
    std::string bytes = ReadFileBytes(out);
    size_t xing = bytes.find("Info");
    ASSERT_NE(xing, std::string::npos);
    ASSERT_LT(xing, size_t(packets_[0]));
    EXPECT_EQ(LoadBE32At(bytes, xing + 8), uint32_t(frames - 10));
    EXPECT_EQ(LoadBE32At(bytes, xing + 12), uint32_t(bytes.size()));
    EXPECT_EQ(CacheFolderEntries(), std::vector<std::string>{});
}

TEST_F(LosslessMP3Save, CutInsideFramesDecodesCleanly)
{
    const LSoundTime n = 1152;
    const int64_t frames = int64_t(packets_.size());
    struct Case
    {
        const char* name;
        std::vector<std::pair<LSoundTime, LSoundTime>> pieces;
    };
    const Case cases[] = {
        {"two cuts off the grid", {{0, 10 * n + 300}, {20 * n + 700, (frames - 30) * n}}},
        {"starts inside a frame", {{5 * n + 100, 40 * n}}},
        {"a short piece between", {{0, 30 * n}, {50 * n + 10, 200}, {60 * n, 30 * n + 17}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LCutListAudio sound = Sound(c.pieces);
        const std::string out = root_ + "/inside.mp3";
        ASSERT_EQ(SaveLosslessMP3(&task_, sound, out.c_str()), kLosslessSaveDone);
        EXPECT_EQ(DecodeErrorsOf(out), "");
        // Within half a frame per join of the sound's length.
        const double expected = double(sound.GetLength()) / 44100.0;
        const double got = double(PacketPositions(out).size()) * 1152.0 / 44100.0;
        EXPECT_NEAR(got, expected, 0.06 + 1152.0 * c.pieces.size() / 44100.0);
    }
    EXPECT_EQ(CacheFolderEntries(), std::vector<std::string>{});
}

// A variable-rate file cut between frames keeps its far frames as well.
TEST_F(LosslessMP3Save, VbrCutOnFrameBoundariesReencodesOnlyBesideTheJoin)
{
    Prepare(44100, 2, {"-V2"});
    const LSoundTime n = 1152;
    const int64_t frames = int64_t(packets_.size());
    const std::string out = root_ + "/vbr.mp3";
    ASSERT_EQ(SaveLosslessMP3(&task_, Sound({{0, 30 * n}, {40 * n, (frames - 40) * n}}), out.c_str()),
              kLosslessSaveDone);
    ExpectOnlyTheJoinReencoded(out, 30, 10);
    EXPECT_EQ(DecodeErrorsOf(out), "");
    EXPECT_EQ(CacheFolderEntries(), std::vector<std::string>{});
}

// Saving a file untouched rebuilds its information frame as the encoder
// wrote it: the counts, the seek table, the music length and both CRCs
// come out equal, byte for byte, also where tags surround the stream (the
// byte count is the stream's, not the file's).
TEST_F(LosslessMP3Save, AnUntouchedFileGetsTheEncodersOwnInformationFrameBack)
{
    const std::vector<std::vector<std::string>> cases = {
        {"-V2"}, {"-V2", "--add-id3v2", "--tt", "x"}, {"-b", "128", "--add-id3v2", "--tt", "x"}};
    for (const auto& switches : cases) {
        std::string name;
        for (const std::string& w : switches)
            name += w + " ";
        SCOPED_TRACE(name);
        Prepare(44100, 2, switches);
        const LSoundTime n = 1152;
        const int64_t frames = int64_t(packets_.size());
        const std::string out = root_ + "/whole.mp3";
        ASSERT_EQ(SaveLosslessMP3(&task_, Sound({{0, frames * n}}), out.c_str()), kLosslessSaveDone);
        const std::string before = ReadFileBytes(source_), after = ReadFileBytes(out);
        const char* mark = switches[0] == "-V2" ? "Xing" : "Info";
        const size_t xing = before.find(mark), xingAfter = after.find(mark);
        ASSERT_NE(xing, std::string::npos);
        ASSERT_NE(xingAfter, std::string::npos);
        ASSERT_GE(xing, 36u);
        ASSERT_GE(xingAfter, 36u);
        // The frame from its header to the end of the encoder's tag.
        EXPECT_EQ(after.substr(xingAfter - 36, 36 + 156), before.substr(xing - 36, 36 + 156));
    }
}

// A 30 % cut out of a -V2 file: the information frame is rebuilt from the
// written frames (where ffprobe finds them), its 100-entry seek table, and
// in the encoder's tag the music length, the music CRC and the tag CRC as
// the tag defines them; mpg123 trims the new delay and padding.
TEST_F(LosslessMP3Save, CutRebuildsTheSeekTableAndTheTagChecksums)
{
    Prepare(44100, 2, {"-V2"});
    const LSoundTime n = 1152;
    const int64_t frames = int64_t(packets_.size());
    const int64_t from = frames / 3, dropped = frames * 3 / 10;
    LCutListAudio sound = Sound({{0, from * n + 400}, {(from + dropped) * n + 900, (frames - from - dropped - 1) * n}});
    const std::string out = root_ + "/cut30.mp3";
    ASSERT_EQ(SaveLosslessMP3(&task_, sound, out.c_str()), kLosslessSaveDone);
    const std::string bytes = ReadFileBytes(out);
    const std::vector<int64_t> written = PacketPositions(out);
    ASSERT_GT(written.size(), 50u);
    const size_t xing = bytes.find("Xing");
    ASSERT_LT(xing, size_t(written[0]));
    const size_t info = xing - 36; // after the header and the stereo side information
    ASSERT_EQ(uint8_t(bytes[info]), 0xFF);
    ASSERT_EQ(LoadBE32At(bytes, xing + 4) & 7, 7u);
    EXPECT_EQ(LoadBE32At(bytes, xing + 8), uint32_t(written.size()));

    // The end of the last frame: its length from its header.
    std::string sizes;
    ASSERT_TRUE(RunReferenceTool(
        {"ffprobe", "-v", "error", "-show_entries", "packet=size", "-of", "csv=p=0", out}, &sizes));
    std::istringstream in(sizes);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty())
            last = line;
    const int64_t end = written.back() + std::stoll(last);
    const int64_t musicLength = end - int64_t(info);
    // Entry i points at the end of the frame at i % of the audio frames, in
    // 256ths of their bytes (the encoder weighs frames by bit rate and keeps
    // every few frames' sums, so within two); entry 0 is the start.
    EXPECT_EQ(uint8_t(bytes[xing + 16]), 0);
    const int64_t audioBytes = end - written[0];
    for (size_t i = 1; i < 100; i++) {
        const size_t k = i * written.size() / 100;
        const int64_t frameEnd = (k + 1 < written.size() ? written[k + 1] : end) - written[0];
        EXPECT_NEAR(double(uint8_t(bytes[xing + 16 + i])), double(256 * frameEnd / audioBytes), 2.0) << "entry " << i;
    }
    auto crc = [](const std::string& b, size_t at, size_t count) {
        uint16_t c = 0;
        for (size_t i = at; i < at + count; i++) {
            c ^= uint8_t(b[i]);
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? uint16_t((c >> 1) ^ 0xA001) : uint16_t(c >> 1);
        }
        return c;
    };
    const size_t lame = bytes.find("LAME", xing);
    ASSERT_EQ(lame, info + 156);
    EXPECT_EQ(LoadBE32At(bytes, lame + 28), uint32_t(musicLength));
    const uint16_t musicCrc = crc(bytes, size_t(written[0]), size_t(end - written[0]));
    EXPECT_EQ(uint8_t(bytes[lame + 32]), uint8_t(musicCrc >> 8));
    EXPECT_EQ(uint8_t(bytes[lame + 33]), uint8_t(musicCrc));
    const uint16_t tagCrc = crc(bytes, info, 190);
    EXPECT_EQ(uint8_t(bytes[lame + 34]), uint8_t(tagCrc >> 8));
    EXPECT_EQ(uint8_t(bytes[lame + 35]), uint8_t(tagCrc));

    // mpg123 trims the delay and padding the tag now gives; a padding below
    // the decoder's 529-sample delay ends where the decoded data ends.
    const int64_t delay = int64_t(uint8_t(bytes[lame + 21])) << 4 | uint8_t(bytes[lame + 22]) >> 4;
    const int64_t padding = int64_t(uint8_t(bytes[lame + 22]) & 15) << 8 | uint8_t(bytes[lame + 23]);
    std::string pcm;
    ASSERT_TRUE(RunReferenceTool({"mpg123", "-q", "-e", "f32", "-s", out}, &pcm));
    EXPECT_EQ(int64_t(pcm.size() / 8), int64_t(written.size()) * n - delay - std::max<int64_t>(padding, 529))
        << "delay " << delay << " padding " << padding;
    EXPECT_NEAR(double(pcm.size() / 8), double(sound.GetLength()), double(n));
}

// 576-sample frames, one channel, a variable bit rate and a 255-byte reservoir.
TEST_F(LosslessMP3Save, HalfRateMonoVbrKeepsItsFramesToo)
{
    Prepare(22050, 1, {"-V2", "-m", "m"});
    const LSoundTime n = 576;
    const int64_t frames = int64_t(packets_.size());
    const std::string out = root_ + "/mono.mp3";
    ASSERT_EQ(SaveLosslessMP3(&task_, Sound({{0, 30 * n}, {40 * n, (frames - 40) * n}}), out.c_str()),
              kLosslessSaveDone);
    std::vector<int64_t> written = PacketPositions(out);
    ASSERT_EQ(int64_t(written.size()), frames - 10);
    ExpectOnlyTheJoinReencoded(out, 30, 10);
    EXPECT_EQ(DecodeErrorsOf(out), "");
    ASSERT_EQ(SaveLosslessMP3(&task_, Sound({{100, 30 * n}, {40 * n + 50, 30 * n}}), out.c_str()),
              kLosslessSaveDone);
    EXPECT_EQ(DecodeErrorsOf(out), "");
    EXPECT_EQ(Probe(out, "sample_rate"), "22050");
    EXPECT_EQ(Probe(out, "channels"), "1");
}

// Frames with a CRC get a new one when their main_data_begin changes.
TEST_F(LosslessMP3Save, ProtectedFramesKeepValidChecksums)
{
    Prepare(44100, 2, {"-b", "160", "-p"});
    const LSoundTime n = 1152;
    const std::string out = root_ + "/crc.mp3";
    ASSERT_EQ(SaveLosslessMP3(&task_, Sound({{0, 10 * n}, {30 * n, 40 * n}, {80 * n + 333, 20 * n}}), out.c_str()),
              kLosslessSaveDone);
    std::string errors;
    RunReferenceTool({"sh", "-c", "ffmpeg -nostdin -v error -err_detect crccheck -i \"$1\" -f null - 2>&1", "sh",
                      out},
                     &errors);
    EXPECT_EQ(errors, "");
    // The cut inside a frame: its pieces round to whole frames, the end one up.
    EXPECT_NEAR(double(PacketPositions(out).size()), 10 + 40 + 20, 1.0);
}

// A lossless Amplify to 50 % is a segment gain: the save copies every frame
// with its global_gain fields lowered by 4 and re-encodes nothing, so the
// file is the source with just those bits changed, and plays at half the
// amplitude.
TEST_F(LosslessMP3Save, SegmentGainIsWrittenIntoTheCopiedFrames)
{
    const LSoundTime n = 1152;
    const int64_t frames = int64_t(packets_.size());
    LCutListAudio sound = Sound({{0, frames * n}});
    sound.ScaleGain(0.5f);
    const std::string out = root_ + "/half.mp3";
    ASSERT_EQ(SaveLosslessMP3(&task_, sound, out.c_str()), kLosslessSaveDone);
    std::vector<int64_t> written = PacketPositions(out);
    ASSERT_EQ(int64_t(written.size()), frames);

    // The source with each granule and channel's global_gain (8 bits, 21
    // after the part2_3_length fields that start at bit 20 of stereo MPEG-1
    // side information, every 59 bits) lowered by 4.
    std::string expected = ReadFileBytes(source_);
    for (int64_t at : packets_) {
        ASSERT_EQ(uint8_t(expected[size_t(at)]), 0xFF);
        uint8_t* side = reinterpret_cast<uint8_t*>(&expected[size_t(at + 4)]);
        for (int record = 0; record < 4; ++record) {
            const int bit = 20 + 59 * record + 21;
            uint32_t v = 0;
            for (int i = 0; i < 8; ++i)
                v = v << 1 | ((side[(bit + i) / 8] >> (7 - (bit + i) % 8)) & 1);
            ASSERT_GE(v, 4u);
            v -= 4;
            for (int i = 0; i < 8; ++i) {
                const uint8_t mask = uint8_t(0x80 >> ((bit + i) % 8));
                side[(bit + i) / 8] = ((v >> (7 - i)) & 1) ? uint8_t(side[(bit + i) / 8] | mask)
                                                          : uint8_t(side[(bit + i) / 8] & ~mask);
            }
        }
    }
    const std::string want = root_ + "/want.mp3";
    WriteBytes(want, std::vector<uint8_t>(expected.begin(), expected.end()));
    EXPECT_TRUE(SameBytes(want, packets_[0], out, written[0], -1));
    EXPECT_EQ(DecodeErrorsOf(out), "");

    auto rms = [](const std::vector<float>& v) {
        double sum = 0;
        for (float x : v)
            sum += double(x) * x;
        return std::sqrt(sum / double(v.size()));
    };
    const std::vector<float> original = DecodeWithFfmpeg(source_), halved = DecodeWithFfmpeg(out);
    ASSERT_EQ(halved.size(), original.size());
    EXPECT_NEAR(rms(halved) / rms(original), 0.5, 0.005);
}

class CancelNow : public LNullTaskContext
{
public:
    bool IsCancelled() override { return true; }
};

TEST_F(LosslessMP3Save, SavedFilesFollowTheFileModeRule)
{
    ExpectFileModeRule([&](int n) { return root_ + "/mode" + std::to_string(n) + ".mp3"; },
                       [&](const std::string& path) {
                           return SaveLosslessMP3(&task_, Sound({{0, 44100}}), path.c_str()) == kLosslessSaveDone;
                       });
}

TEST_F(LosslessMP3Save, FailureAndCancelKeepTheOldFile)
{
    const std::string out = root_ + "/old.mp3";
    WriteBytes(out, {'o', 'l', 'd'});
    // No segment with a side file.
    LCutListAudio plain;
    plain.SetFormat(44100, 2);
    LCutListSegment silence;
    silence.id = kSilenceCacheId;
    silence.length = 44100;
    plain.AppendSegment(silence);
    EXPECT_EQ(SaveLosslessMP3(&task_, plain, out.c_str()), kLosslessSaveFailed);
    CancelNow cancel;
    EXPECT_EQ(SaveLosslessMP3(&cancel, Sound({{0, 44100}}), out.c_str()), kLosslessSaveCancelled);
    EXPECT_EQ(ReadFileBytes(out), "old");
    DIR* d = opendir(root_.c_str());
    int hidden = 0;
    while (dirent* e = readdir(d))
        hidden += e->d_name[0] == '.' && strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0;
    closedir(d);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(CacheFolderEntries(), std::vector<std::string>{});
}

TEST(LosslessMP3Settings, ValidatedAndMerged)
{
    MP3EncoderSettings a, b;
    a.cbrBitRate = 128;
    b.cbrBitRate = 192;
    b.vbrMinBitRate = 40;
    b.vbrQuality = 1;
    b.errorProtection = 1;
    MergeLosslessSettings(&a, b);
    EXPECT_EQ(a.constantBitRate, 0);
    EXPECT_EQ(a.cbrBitRate, 192);
    EXPECT_EQ(a.vbrMinBitRate, 32);
    EXPECT_EQ(a.vbrQuality, 1);
    EXPECT_EQ(a.errorProtection, 1);
    MP3EncoderSettings c, d;
    MergeLosslessSettings(&c, d);
    EXPECT_EQ(c.constantBitRate, 1); // both CBR at 224

    struct Case
    {
        const char* name;
        void (*change)(MP3EncoderSettings&);
        bool valid;
    };
    const Case cases[] = {
        {"defaults", [](MP3EncoderSettings&) {}, true},
        {"CBR 7", [](MP3EncoderSettings& s) { s.cbrBitRate = 7; }, false},
        {"VBR max 321", [](MP3EncoderSettings& s) { s.vbrMaxBitRate = 321; }, false},
        {"VBR min 8", [](MP3EncoderSettings& s) { s.vbrMinBitRate = 8; }, true},
        {"VBR quality 10", [](MP3EncoderSettings& s) { s.vbrQuality = 10; }, false},
        {"channel mode 5", [](MP3EncoderSettings& s) { s.channelMode = 5; }, false},
        {"quality 10", [](MP3EncoderSettings& s) { s.quality = 10; }, false},
        {"method 16", [](MP3EncoderSettings& s) { s.bitRateControlMethod = 16; }, false},
        {"ABR 7 with VBR method 2",
         [](MP3EncoderSettings& s) {
             s.constantBitRate = 0;
             s.bitRateControlMethod = 2;
             s.abrBitRate = 7;
         },
         false},
        {"ABR 7 with CBR method 2",
         [](MP3EncoderSettings& s) {
             s.bitRateControlMethod = 2;
             s.abrBitRate = 7;
         },
         true},
    };
    for (const Case& k : cases) {
        MP3EncoderSettings s;
        k.change(s);
        EXPECT_EQ(IsValidLosslessSettings(s), k.valid) << k.name;
    }
}

} // namespace
