// The MP4 and QuickTime writers, byte for byte where the layout is fixed,
// and through ffprobe and ffmpeg for files made of real H.264 and AAC
// streams (a copy kept for a person to play).

#include "video/mux/mp4_muxer.h"

#include "core/settings/settings_store.h"
#include "image/codecs/codec_fixtures_helper.h"
#include "pinned_fonts.h"
#include "run_tool.h"
#include "video/mux/mux_test_streams.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace muxtest;

// A place in the file, not a copy: at is the absolute offset of the box's size field and size
// includes the header. Body skips 8 bytes and so fits boxes with the short header, and it must
// only be called on a box that was found.
struct Box
{
    uint64_t at = 0, size = 0;
    bool found = false;
    // The box's bytes after its 8-byte header.
    Bytes Body(const Bytes& file) const { return file.substr(at + 8, size - 8); }
};

// The nth child of the given type inside [from, to).
Box Child(const Bytes& b, uint64_t from, uint64_t to, const char* type, int nth = 0)
{
    // Steps from box to box by their sizes. A size of 1 means that the real one follows as 64 bits
    // after the type. A size below 8 cannot cover the header and ends the walk, which also keeps a
    // zero from looping for ever.
    while (from + 8 <= to) {
        uint64_t size = BE32(b, from);
        if (size == 1)
            size = BE64(b, from + 8);
        if (size < 8)
            break;
        // The count goes down only when the type matches, because the right side of && is not
        // evaluated otherwise. With nth = 1 the first match is passed over and the second
        // returned.
        if (b.compare(from + 4, 4, type) == 0 && nth-- == 0)
            return {from, size, true};
        from += size;
    }
    return {};
}

// Walks a path of box types from the top of the file; the track is chosen by number.
Box Find(const Bytes& b, std::vector<const char*> path, int trak = 0)
{
    // Starts with a box that covers the whole file and narrows it at each step. The trak number
    // applies only to the "trak" step; at the other steps the first box of the type is taken. A
    // missing step returns a box with found unset.
    Box box{0, b.size(), true};
    uint64_t from = 0;
    for (const char* type : path) {
        box = Child(b, from, box.at + box.size, type, strcmp(type, "trak") == 0 ? trak : 0);
        if (!box.found)
            return box;
        from = box.at + 8;
        // The entries of a sample description start after these eight bytes, so the next name in
        // the path can be an entry type such as "avc1".
        if (strcmp(type, "stsd") == 0)
            from += 8; // version, flags and count
    }
    return box;
}

// Counts by moving on one byte after each hit, so overlapping matches count too.
int CountOf(const Bytes& b, const Bytes& what)
{
    int n = 0;
    for (size_t at = b.find(what); at != Bytes::npos; at = b.find(what, at + 1))
        ++n;
    return n;
}

// Unlike the Matroska helper, this one takes separate decode and presentation times and only a
// size. The payload is one repeated byte, which contains no start code, so it reaches the file
// with its length unchanged.
LMediaPacket Packet(int64_t pts, int64_t dts, uint32_t size, bool key = true, int32_t den = 1000,
                    uint8_t fill = 0xAB)
{
    LMediaPacket p;
    p.pts = pts;
    p.dts = dts;
    p.timeNum = 1;
    p.timeDen = den;
    p.flags = key ? kPacketKeyFrame : 0;
    p.data.assign(size, fill);
    return p;
}

// Holds the output directory, settings and file for one test at a time. Both containers are driven
// through the common base class, so a test can run the same steps for each.
class Mp4Writer : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/mp4writer-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        settings_.containerType = kContainerMp4;
        settings_.general.videoCodec = kVideoCodecH264;
        settings_.general.audioCodec = kAudioCodecAac;
        settings_.frames.frameRate = 30.0;
    }
    void TearDown() override
    {
        muxer_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // A started writer of the settings' container.
    LMp4MuxerBase* Make(bool quickTime = false)
    {
        // Container type, file extension and class must agree, so all three follow from quickTime.
        // The muxer comes back without tracks and not yet started: the tests add tracks, set codec
        // data and call Start themselves. The pointer ends with the next Make or with Complete.
        settings_.containerType = quickTime ? kContainerMov : kContainerMp4;
        path_ = dir_ + (quickTime ? "/out.mov" : "/out.mp4");
        EXPECT_TRUE(file_.Open(path_.c_str()));
        if (quickTime)
            muxer_ = std::make_unique<LMovMuxer>(&file_, &settings_);
        else
            muxer_ = std::make_unique<LMp4Muxer>(&file_, &settings_);
        return muxer_.get();
    }
    // Completes the file and answers its bytes.
    Bytes Complete()
    {
        // The destructor writes the movie box and finishes the file, so the muxer has to go before
        // the bytes are read.
        muxer_.reset();
        return ReadAll(path_);
    }

    std::string dir_, path_;
    VideoExportSettings settings_;
    LMediaOutputFile file_;
    // Declared last, so that it is destroyed before the file and the settings it points to.
    std::unique_ptr<LMp4MuxerBase> muxer_;
};

// The target name appears only after a Close that succeeds. A reader therefore sees either no file
// or a complete one, and the fixtures' Complete depends on this.
TEST(MediaOutputFile, NamesTheFileOnlyWhenEveryWriteWentThrough)
{
    char pattern[] = "/tmp/mp4output-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern, target = dir + "/a.mp4";
    LMediaOutputFile file;
    EXPECT_FALSE(file.Open((dir + "/missing/a.mp4").c_str()));
    EXPECT_EQ(file.WriteError(), ENOENT);
    // The earlier failure left ENOENT behind; a successful Open must clear it.
    ASSERT_TRUE(file.Open(target.c_str()));
    EXPECT_EQ(file.WriteError(), 0);
    EXPECT_EQ(file.Write("abcd", 4), 4u);
    EXPECT_FALSE(std::filesystem::exists(target)); // not before it is finished
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadAll(target), "abcd");
    EXPECT_FALSE(file.Close());
    // A failed write (here on a descriptor opened for reading) sticks and costs the file.
    ASSERT_TRUE(file.Open((dir + "/b.mp4").c_str()));
    const int readOnly = open(target.c_str(), O_RDONLY);
    ASSERT_GE(readOnly, 0);
    // Puts a read-only descriptor in place of the file's own under the same number. The next write
    // then fails with EBADF without the file object knowing why.
    ASSERT_EQ(dup2(readOnly, file.Descriptor()), file.Descriptor());
    close(readOnly);
    EXPECT_EQ(file.Write("x", 1), 0u);
    EXPECT_EQ(file.WriteError(), EBADF);
    EXPECT_FALSE(file.Close());
    EXPECT_FALSE(std::filesystem::exists(dir + "/b.mp4"));
    // Only a.mp4 may be left: the failed file must not leave a partly written one under some other
    // name either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    std::filesystem::remove_all(dir);
}

// Each row gives the bytes before the media data and their length: a file type box of 32, 28 or 20
// bytes and an 8-byte filler box make 40, 36 and 28. The brands follow the video codec setting
// even though the test adds only a sound track.
TEST_F(Mp4Writer, FileTypeFreeAndMdatHeaderByContainerAndCodec)
{
    const struct
    {
        bool quickTime;
        uint32_t videoCodec;
        const char* head;
        uint64_t mdat;
    } rows[] = {
        {false, kVideoCodecH264,
         "00 00 00 20 66 74 79 70 69 73 6F 6D 00 00 02 00 69 73 6F 6D 69 73 6F 32 61 76 63 31 6D 70 34 31 "
         "00 00 00 08 66 72 65 65",
         40},
        {false, kVideoCodecMpeg4,
         "00 00 00 20 66 74 79 70 69 73 6F 6D 00 00 02 00 69 73 6F 6D 69 73 6F 32 6D 70 67 34 6D 70 34 31 "
         "00 00 00 08 66 72 65 65",
         40},
        {false, kVideoCodecHevc,
         "00 00 00 20 66 74 79 70 69 73 6F 6D 00 00 02 00 69 73 6F 6D 69 73 6F 32 68 65 76 63 6D 70 34 31 "
         "00 00 00 08 66 72 65 65",
         40},
        {false, kVideoCodecVp8,
         "00 00 00 1C 66 74 79 70 69 73 6F 6D 00 00 02 00 69 73 6F 6D 69 73 6F 32 6D 70 34 31 "
         "00 00 00 08 66 72 65 65",
         36},
        {true, kVideoCodecH264,
         "00 00 00 14 66 74 79 70 71 74 20 20 00 00 02 00 71 74 20 20 00 00 00 08 77 69 64 65", 28},
    };
    for (const auto& row : rows) {
        settings_.general.videoCodec = row.videoCodec;
        LMp4MuxerBase* w = Make(row.quickTime);
        const int32_t audio = AddMp4AudioTrack(w, 44100, 2);
        ASSERT_TRUE(w->Start());
        ASSERT_TRUE(w->WritePacket(Packet(0, 0, 10), uint32_t(audio)));
        const Bytes file = Complete();
        const Bytes head = H(row.head);
        EXPECT_EQ(file.substr(0, head.size()), head) << row.videoCodec;
        // The size 0x12 = 18 is 8 bytes of header and the 10 of payload. It can only be known at
        // the end, so it has to be patched in.
        EXPECT_EQ(file.substr(row.mdat, 8), H("00 00 00 12") + "mdat") << row.videoCodec;
        EXPECT_EQ(file.substr(row.mdat + 8, 10), Bytes(10, char(0xAB)));
        const Box stco = Find(file, {"moov", "trak", "mdia", "minf", "stbl", "stco"});
        ASSERT_TRUE(stco.found);
        // The first chunk offset lies 16 bytes into the box, after 8 of header, 4 of version and
        // flags and 4 of count. Offsets count from the start of the file, so it must point just
        // past the mdat header.
        EXPECT_EQ(BE32(file, stco.at + 16), row.mdat + 8) << "the first payload";
        // The MP4 movie box follows the payload; the QuickTime one ends the file either way.
        EXPECT_EQ(Find(file, {"moov"}).at, row.mdat + 18);
        EXPECT_EQ(file_.WriteError(), 0);
    }
}

// A track without samples is not enough for a movie header: both boxes are then bare 8-byte
// headers. With a duration set, the header is written even though there is no track at all.
TEST_F(Mp4Writer, WithoutSamplesTheMovieBoxIsEmptyOrHoldsOnlyTheHeader)
{
    for (bool quickTime : {false, true}) {
        LMp4MuxerBase* w = Make(quickTime);
        AddMp4VideoTrack(w, 320, 240, 30.0);
        ASSERT_TRUE(w->Start());
        const Bytes file = Complete();
        const uint64_t mdat = quickTime ? 28 : 40;
        EXPECT_EQ(file.substr(mdat), H("00 00 00 08") + "mdat" + H("00 00 00 08") + "moov") << quickTime;
    }
    LMp4MuxerBase* w = Make();
    ASSERT_TRUE(w->Start());
    w->SetDuration(1000);
    const Bytes file = Complete();
    const Box moov = Find(file, {"moov"});
    EXPECT_EQ(moov.size, 8u + 108u);
    // The duration lies 24 bytes into the movie header, after size, type, version, two times and
    // the time scale. It is in milliseconds, so 1000 comes out unchanged.
    EXPECT_EQ(BE32(file, moov.at + 8 + 24), 1000u); // mvhd duration
}

// Zero is a valid duration to give, so whether one was given has to be kept apart from the value.
TEST_F(Mp4Writer, SetDurationMarksTheDurationGivenEvenWhenZero)
{
    LMp4MuxerBase* w = Make();
    EXPECT_FALSE(w->DurationGiven());
    w->SetDuration(0);
    EXPECT_TRUE(w->DurationGiven());
    EXPECT_EQ(w->Duration(), 0);
}

// Tells three cases apart: an empty packet is accepted but adds nothing, one above the limit or
// for an unknown stream is refused, and one exactly at the limit is written. The payload length
// and byte count show that a refusal leaves the file untouched.
TEST_F(Mp4Writer, SamplesRefusedByTheirSizeOrStream)
{
    LMp4MuxerBase* w = Make();
    const int32_t video = AddMp4VideoTrack(w, 64, 48, 30.0);
    ASSERT_TRUE(w->Start());
    // Clears the stored text first, so that the value read back below can only come from this run.
    WriteSettingString(kSettingsCurrentUser, "RDF", "ID", "");
    EXPECT_TRUE(w->WritePacket(Packet(0, 0, 0), uint32_t(video)));
    EXPECT_EQ(w->PayloadLength(), 0u);
    EXPECT_FALSE(w->WritePacket(Packet(0, 0, kMp4MaxSampleSize + 1), uint32_t(video)));
    EXPECT_EQ(w->PayloadLength(), 0u);
    // The bytes so far are those Start wrote: 32 of file type, 8 of filler and 8 of mdat header.
    EXPECT_EQ(file_.BytesWritten(), 48u);
    char id[kSettingTextSize], thread[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "RDF", "ID", "", id);
    ReadSettingString(kSettingsCurrentUser, "RDF", "Thread", "", thread);
    // The refused size is reported in the settings. The number is one above the limit, which is
    // 10,000,000 bytes.
    EXPECT_STREQ(id, "PKT_SZ: 10000001");
    EXPECT_STREQ(thread, "Unnamed");
    EXPECT_GT(ReadSettingInt64("RDF", "Time", 0), 1600000000);
    EXPECT_FALSE(w->WritePacket(Packet(0, 0, 5), 2));
    EXPECT_FALSE(w->WritePacket(Packet(0, 0, 5), 1)); // no track was added there
    EXPECT_EQ(file_.BytesWritten(), 48u);
    EXPECT_TRUE(w->WritePacket(Packet(0, 0, kMp4MaxSampleSize), uint32_t(video)));
    EXPECT_EQ(w->PayloadLength(), uint64_t(kMp4MaxSampleSize));
    const Bytes file = Complete();
    // Field 40 is the size in the mdat header: one sample of the largest size plus the 8 header
    // bytes.
    EXPECT_EQ(BE32(file, 40), kMp4MaxSampleSize + 8);
}

// The rate is first turned into a fraction, and the time scale is then its denominator doubled
// until it reaches at least 10,000. For 30 that is 30 x 512 = 15360, since 7680 is too small.
// 29.97 becomes 100/2997 and needs two doublings, 11988 and 400. 30000/1001 is large enough as it
// is.
TEST_F(Mp4Writer, VideoTimeScaleFromTheFrameRate)
{
    const struct
    {
        double rate;
        int32_t timeScale;
        uint32_t sampleDuration;
        int32_t num, den;
    } rows[] = {
        {30.0, 15360, 512, 1, 30},
        {25.0, 12800, 512, 1, 25},
        {24.0, 12288, 512, 1, 24},
        {30000.0 / 1001, 30000, 1001, 1001, 30000},
        {29.97, 11988, 400, 100, 2997},
        {23.976, 11988, 500, 125, 2997},
        // 1/65.537 needs a denominator past 0x10000: 65.53 is used instead
        {65.537, 13106, 200, 100, 6553},
        {50000.0, 50000, 1, 1, 50000},
    };
    for (const auto& row : rows) {
        LMp4MuxerBase* w = Make();
        ASSERT_EQ(AddMp4VideoTrack(w, 641, 359, row.rate), 0);
        const LMp4Track& t = w->Track(0);
        EXPECT_EQ(t.timeScale, row.timeScale) << row.rate;
        EXPECT_EQ(t.sampleDuration, row.sampleDuration) << row.rate;
        EXPECT_EQ(w->FrameDuration().num, row.num) << row.rate;
        EXPECT_EQ(w->FrameDuration().den, row.den) << row.rate;
        // Odd sizes are rounded up to even ones, here 641 x 359 to 642 x 360.
        EXPECT_EQ(t.width, 642);
        EXPECT_EQ(t.height, 360);
    }
}

// Indexes are given in the order of adding, so sound can be track 0. There is room for one track
// of each kind, and a second one returns -1 without disturbing the first. A channel count of 0
// stands for two channels.
TEST_F(Mp4Writer, TrackIndexesEntryTypesAndAudioFrameSizes)
{
    const struct
    {
        uint32_t videoCodec;
        const char* type;
    } video[] = {{kVideoCodecH264, "avc1"}, {kVideoCodecHevc, "hvc1"}, {kVideoCodecMpeg4, "mp4v"}};
    for (const auto& row : video) {
        settings_.general.videoCodec = row.videoCodec;
        LMp4MuxerBase* w = Make();
        EXPECT_EQ(AddMp4AudioTrack(w, 48000, 0), 0);
        EXPECT_EQ(AddMp4VideoTrack(w, 64, 48, 30.0), 1);
        EXPECT_EQ(AddMp4VideoTrack(w, 64, 48, 30.0), -1);
        EXPECT_EQ(AddMp4AudioTrack(w, 48000, 2), -1);
        EXPECT_EQ(w->TrackCount(), 2);
        EXPECT_EQ(std::string(w->Track(1).entryType, 4), row.type);
        EXPECT_EQ(std::string(w->Track(0).entryType, 4), "mp4a");
        EXPECT_EQ(w->Track(0).channels, 2);
    }
    // A rate of zero has no frame duration and so no time scale; the track is refused at once and
    // not at the end of the file.
    EXPECT_EQ(AddMp4VideoTrack(Make(), 64, 48, 0.0), -1); // no frame duration
    // This codec has no entry type in the MP4 writer, so adding the track fails, although the
    // Matroska writer accepts it.
    settings_.general.videoCodec = kVideoCodecVp8;
    EXPECT_EQ(AddMp4VideoTrack(Make(), 64, 48, 30.0), -1);

    // The frame size is the number of samples in one packet, and also each sample's duration,
    // because the time scale is the sample rate. MP3 has 1152 at 32,000 Hz and above but 576 at
    // 22,050 Hz. A size of 0 means that no fixed one is known.
    const struct
    {
        uint32_t codec, rate, frameSize;
    } audio[] = {
        {kAudioCodecAac, 44100, 1024}, {kAudioCodecMp3, 44100, 1152}, {kAudioCodecMp3, 32000, 1152},
        {kAudioCodecMp3, 22050, 576},  {kAudioCodecAc3, 48000, 256},  {kAudioCodecAmrNb, 8000, 160},
        {kAudioCodecVorbis, 44100, 0},
    };
    for (const auto& row : audio) {
        settings_.general.audioCodec = row.codec;
        LMp4MuxerBase* w = Make();
        EXPECT_EQ(AddMp4AudioTrack(w, row.rate, 1), 0);
        EXPECT_EQ(w->Track(0).frameSize, row.frameSize) << row.codec << " " << row.rate;
        EXPECT_EQ(w->Track(0).sampleDuration, row.frameSize);
        EXPECT_EQ(w->Track(0).timeScale, int32_t(row.rate));
        EXPECT_EQ(w->StreamSettings().sampleRate, row.rate); // the given rate is kept
    }
    // A PSP export's settings fix the rate whatever the source gives.
    settings_.mp4Psp = 1;
    settings_.general.videoCodec = kVideoCodecMpeg4;
    LMp4MuxerBase* w = Make();
    AddMp4AudioTrack(w, 44100, 2);
    EXPECT_EQ(w->Track(0).sampleRate, 24000u);
}

// Sound is timed by counting packets: packet i starts at i x 1024 however wild its stamp is. A
// callers' gaps or jumps in the stamps therefore do not show in the file.
TEST_F(Mp4Writer, AudioDecodeTimesCountFramesNotThePacketsStamps)
{
    LMp4MuxerBase* w = Make();
    const int32_t audio = AddMp4AudioTrack(w, 44100, 2);
    ASSERT_TRUE(w->Start());
    // The stamps jump back and forth, and the sizes are derived from them so that they differ a
    // little too. Neither may have an effect on the decode times.
    const int64_t stamps[] = {5000, 0, 7, 123456, 9};
    for (int64_t s : stamps)
        ASSERT_TRUE(w->WritePacket(Packet(s, s, 100 + uint32_t(s % 3), true, 44100), uint32_t(audio)));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w->Track(0).samples[i].decodeTime, 1024 * i);
    const Bytes file = Complete();
    const Box stts = Find(file, {"moov", "trak", "mdia", "minf", "stbl", "stts"});
    // Equal durations fold into a single run: 5 samples of 0x400 = 1024 units. The missing sync
    // table that is checked next means that each sample is a sync point.
    EXPECT_EQ(stts.Body(file), H("00 00 00 00 00 00 00 01 00 00 00 05 00 00 04 00"));
    EXPECT_FALSE(Find(file, {"moov", "trak", "mdia", "minf", "stbl", "stss"}).found);
}

// Samples that follow each other in the file share a chunk until it would pass 1,000,000 bytes.
// Two of 600,000 therefore take two chunks, but one table entry, since both hold one sample.
// Twelve of 100,000 make chunks of 10 and 2, which needs two entries.
TEST_F(Mp4Writer, ChunksHoldContiguousSamplesUpToTheByteLimit)
{
    const struct
    {
        int count;
        uint32_t size;
        uint32_t chunks;
        const char* stsc;
    } rows[] = {
        {2, 600000, 2, "00 00 00 01 00 00 00 01 00 00 00 01"},
        {5, 100000, 1, "00 00 00 01 00 00 00 05 00 00 00 01"},
        // 10 x 100,000 = 1,000,000 fits; the eleventh opens chunk 2
        {12, 100000, 2, "00 00 00 01 00 00 00 0A 00 00 00 01 00 00 00 02 00 00 00 02 00 00 00 01"},
    };
    for (const auto& row : rows) {
        LMp4MuxerBase* w = Make();
        const int32_t video = AddMp4VideoTrack(w, 64, 48, 30.0);
        ASSERT_TRUE(w->Start());
        for (int i = 0; i < row.count; ++i)
            ASSERT_TRUE(w->WritePacket(Packet(i * 33, i * 33, row.size), uint32_t(video)));
        const Bytes file = Complete();
        const Box stsc = Find(file, {"moov", "trak", "mdia", "minf", "stbl", "stsc"});
        const Bytes body = stsc.Body(file);
        // The first 8 bytes, version and entry count, are left out. What remains are triples of
        // first chunk, samples per chunk and description index.
        EXPECT_EQ(body.substr(8), H(row.stsc)) << row.count;
        const Box stco = Find(file, {"moov", "trak", "mdia", "minf", "stbl", "stco"});
        EXPECT_EQ(BE32(file, stco.at + 12), row.chunks) << row.count;
    }
}

// 300 frames at 30 fps and 2 seconds more of 48 kHz AAC, interleaved one packet each.
void WriteTenSecondsOfVideoAndLongerAudio(LMp4MuxerBase* w, int32_t video, int32_t audio)
{
    // Pictures stop after the first 300 turns and sound goes on alone. The pictures last 300 x 100
    // / 3000 = 10 s and the sound 860 x 1024 / 48000, about 18.3 s, so the two lengths cannot be
    // confused in the checks.
    for (int i = 0; i < 300 + 560; ++i) {
        if (i < 300)
            ASSERT_TRUE(w->WritePacket(Packet(i * 100, i * 100, 1000, i % 30 == 0, 3000), uint32_t(video)));
        ASSERT_TRUE(w->WritePacket(Packet(0, 0, 300, true, 48000), uint32_t(audio)));
    }
}

// The video was added first and has samples, so its 10 s become the length in the movie header and
// also in both tracks' headers, edit lists and the sound's media header. The longer sound does not
// stretch the file.
TEST_F(Mp4Writer, MovieDurationComesFromTheFirstTrackWithALength)
{
    LMp4MuxerBase* w = Make();
    const int32_t video = AddMp4VideoTrack(w, 320, 240, 30.0);
    const int32_t audio = AddMp4AudioTrack(w, 48000, 2);
    ASSERT_TRUE(w->Start());
    WriteTenSecondsOfVideoAndLongerAudio(w, video, audio);
    const Bytes file = Complete();
    const Box mvhd = Find(file, {"moov", "mvhd"});
    ASSERT_EQ(mvhd.size, 108u);
    EXPECT_EQ(BE32(file, mvhd.at + 24), 10000u);
    EXPECT_EQ(BE32(file, mvhd.at + 104), 3u); // next track ID
    const Box stts = Find(file, {"moov", "trak", "mdia", "minf", "stbl", "stts"});
    // 300 pictures (0x12C) of 512 units (0x200) at 15,360 a second give the 10 s that the headers
    // repeat.
    EXPECT_EQ(file.substr(stts.at, stts.size),
              H("00 00 00 18") + "stts" + H("00 00 00 00 00 00 00 01 00 00 01 2C 00 00 02 00"));
    for (int trak = 0; trak < 2; ++trak) {
        const Box tkhd = Find(file, {"moov", "trak", "tkhd"}, trak);
        // Offsets for the short form of the track header: the ID is at 20 and the duration at 28.
        // IDs start at 1, one above the track index.
        EXPECT_EQ(BE32(file, tkhd.at + 20), uint32_t(trak + 1)) << "track ID";
        EXPECT_EQ(BE32(file, tkhd.at + 28), 10000u) << trak;
        // Alternate group = kind, volume only for sound, pictures 320 x 240 as 16.16.
        EXPECT_EQ(BE32(file, tkhd.at + 40), uint32_t(trak)); // layer 0, then the group
        EXPECT_EQ(BE32(file, tkhd.at + 44), trak == 0 ? 0u : 0x01000000u);
        EXPECT_EQ(BE32(file, tkhd.at + 84), trak == 0 ? 320u << 16 : 0u);
        EXPECT_EQ(BE32(file, tkhd.at + 88), trak == 0 ? 240u << 16 : 0u);
        const Box elst = Find(file, {"moov", "trak", "edts", "elst"}, trak);
        EXPECT_EQ(BE32(file, elst.at + 16), 10000u) << trak;
    }
    // The audio lasts 860 x 1024 samples; its header still says 10 s.
    const Box mdhd = Find(file, {"moov", "trak", "mdia", "mdhd"}, 1);
    EXPECT_EQ(BE32(file, mdhd.at + 20), 48000u);
    // The 10 s in units of the sound's own time scale: 10 x 48,000. The sample count of 880,640 is
    // not used.
    EXPECT_EQ(BE32(file, mdhd.at + 24), 480000u);
    // Key frames every 30: the sync table lists 1, 31, ... 271.
    const Box stss = Find(file, {"moov", "trak", "mdia", "minf", "stbl", "stss"});
    ASSERT_TRUE(stss.found);
    EXPECT_EQ(BE32(file, stss.at + 12), 10u);
    // Entries are 1-based sample numbers of four bytes after a 16-byte head. The tenth, at index
    // 9, is 1 + 9 x 30 = 271.
    EXPECT_EQ(BE32(file, stss.at + 16 + 4 * 9), 271u);
    // Each chunk holds one sample of alternating tracks.
    const Box stsc = Find(file, {"moov", "trak", "mdia", "minf", "stbl", "stsc"});
    EXPECT_EQ(stsc.Body(file), H("00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01"));
}

// A given duration wins over the length of the samples and is written to each header. The rows sit
// on both sides of the points where a box changes to its 64-bit form: 2^31 - 1 for track header
// and edit list, 2^32 - 1 for the movie header.
TEST_F(Mp4Writer, GivenDurationDrivesEveryHeaderAndItsVersions)
{
    const struct
    {
        int64_t ms;
        uint32_t mvhdSize, tkhdSize, elstVersion, mdhdSize;
    } rows[] = {
        {10000, 108, 92, 0, 32},
        {2147483646, 108, 92, 0, 44}, // 48 kHz units pass 2^31 long before the
                                      // milliseconds
        {2147483647, 108, 104, 1, 44},
        {4294967294, 108, 104, 1, 44},
        {4294967295, 120, 104, 1, 44},
    };
    for (const auto& row : rows) {
        LMp4MuxerBase* w = Make();
        const int32_t video = AddMp4VideoTrack(w, 320, 240, 30.0);
        const int32_t audio = AddMp4AudioTrack(w, 48000, 2);
        ASSERT_TRUE(w->Start());
        w->SetDuration(row.ms);
        ASSERT_TRUE(w->WritePacket(Packet(0, 0, 50), uint32_t(video)));
        ASSERT_TRUE(w->WritePacket(Packet(0, 0, 50), uint32_t(audio)));
        const Bytes file = Complete();
        const Box mvhd = Find(file, {"moov", "mvhd"});
        EXPECT_EQ(mvhd.size, row.mvhdSize) << row.ms;
        // In the long form the two times before the duration grow from 4 to 8 bytes each, which
        // moves it from 24 to 32. The track header (28 to 36) and the media header (24 to 32)
        // shift in the same way.
        EXPECT_EQ(row.mvhdSize == 120 ? BE64(file, mvhd.at + 32) : BE32(file, mvhd.at + 24),
                  uint64_t(row.ms));
        for (int trak = 0; trak < 2; ++trak) {
            const Box tkhd = Find(file, {"moov", "trak", "tkhd"}, trak);
            EXPECT_EQ(tkhd.size, row.tkhdSize) << row.ms;
            const uint64_t t = row.tkhdSize == 104 ? BE64(file, tkhd.at + 36) : BE32(file, tkhd.at + 28);
            EXPECT_EQ(t, uint64_t(row.ms));
            const Box elst = Find(file, {"moov", "trak", "edts", "elst"}, trak);
            EXPECT_EQ(uint8_t(file[elst.at + 8]), row.elstVersion);
            // One edit only: a picture that starts at 0 needs no empty edit in front of it.
            EXPECT_EQ(BE32(file, elst.at + 12), 1u);
        }
        const Box mdhd = Find(file, {"moov", "trak", "mdia", "mdhd"}, 1);
        EXPECT_EQ(mdhd.size, row.mdhdSize) << row.ms;
        const uint64_t units = row.mdhdSize == 44 ? BE64(file, mdhd.at + 32) : BE32(file, mdhd.at + 24);
        EXPECT_EQ(units, uint64_t(row.ms) * 48);
    }
}

// The first row's start time becomes an empty edit, marked by media time -1 (FF FF FF FF), in
// front of the normal one. The second row's delay between decoding and showing becomes the media
// time at which the edit starts, so that the picture is shown at 0.
TEST_F(Mp4Writer, EditListsForALateOrAnEarlyFirstPicture)
{
    const struct
    {
        int64_t pts, dts;
        const char* elst; // the box after its size and type
    } rows[] = {
        // 2048 at 15,360 starts 133 ms late; then the track (one frame, 34 ms rounded up) from offset 0
        {2048, 2048,
         "00 00 00 00 00 00 00 02 00 00 00 85 FF FF FF FF 00 01 00 00 00 00 00 22 00 00 00 00 00 01 00 00"},
        // decode time -1024 shown at 0: one edit from media time 1024
        {0, -1024, "00 00 00 00 00 00 00 01 00 00 00 22 00 00 04 00 00 01 00 00"},
    };
    for (const auto& row : rows) {
        LMp4MuxerBase* w = Make();
        const int32_t video = AddMp4VideoTrack(w, 64, 48, 30.0);
        ASSERT_TRUE(w->Start());
        // The packets' time base of 1/15360 is the same as the track's time scale at 30 pictures a
        // second, so the stamps reach the table without conversion.
        ASSERT_TRUE(w->WritePacket(Packet(row.pts, row.dts, 10, true, 15360), uint32_t(video)));
        const Bytes file = Complete();
        const Box elst = Find(file, {"moov", "trak", "edts", "elst"});
        EXPECT_EQ(elst.Body(file), H(row.elst)) << row.pts;
    }
}

TEST_F(Mp4Writer, HandlerAndMediaInformationBoxes)
{
    for (bool quickTime : {false, true}) {
        LMp4MuxerBase* w = Make(quickTime);
        const int32_t video = AddMp4VideoTrack(w, 64, 48, 30.0);
        const int32_t audio = AddMp4AudioTrack(w, 48000, 2);
        ASSERT_TRUE(w->Start());
        ASSERT_TRUE(w->WritePacket(Packet(0, 0, 10), uint32_t(video)));
        ASSERT_TRUE(w->WritePacket(Packet(0, 0, 10), uint32_t(audio)));
        const Bytes file = Complete();
        // The only difference between the two containers in these boxes: QuickTime names the
        // component type, MP4 leaves the four bytes zero.
        const Bytes component = quickTime ? Bytes("mhlr") : H("00 00 00 00");
        const Bytes zeros = H("00 00 00 00 00 00 00 00 00 00 00 00");
        const Box videoHandler = Find(file, {"moov", "trak", "mdia", "hdlr"}, 0);
        // The size 0x2D = 45 is made up of 8 for the header, 4 each for version, component and
        // kind, 12 zeros, and the 12 letters of the name with their closing zero.
        EXPECT_EQ(file.substr(videoHandler.at, videoHandler.size), H("00 00 00 2D") + "hdlr" +
                                                                       H("00 00 00 00") + component + "vide" +
                                                                       zeros + "VideoHandler" + H("00"));
        const Box soundHandler = Find(file, {"moov", "trak", "mdia", "hdlr"}, 1);
        EXPECT_EQ(file.substr(soundHandler.at, soundHandler.size), H("00 00 00 2D") + "hdlr" +
                                                                       H("00 00 00 00") + component + "soun" +
                                                                       zeros + "SoundHandler" + H("00"));
        const Box vmhd = Find(file, {"moov", "trak", "mdia", "minf", "vmhd"}, 0);
        EXPECT_EQ(file.substr(vmhd.at, vmhd.size),
                  H("00 00 00 14") + "vmhd" + H("00 00 00 01 00 00 00 00 00 00 00 00"));
        const Box smhd = Find(file, {"moov", "trak", "mdia", "minf", "smhd"}, 1);
        EXPECT_EQ(file.substr(smhd.at, smhd.size), H("00 00 00 10") + "smhd" + H("00 00 00 00 00 00 00 00"));
        const Box dinf = Find(file, {"moov", "trak", "mdia", "minf", "dinf"}, 1);
        // The single entry has an empty address and flag 1, which says that the media data is in
        // this same file. The sizes nest: 12 for the entry, 28 for the table, 36 for the outer
        // box.
        EXPECT_EQ(file.substr(dinf.at, dinf.size), H("00 00 00 24") + "dinf" + H("00 00 00 1C") + "dref" +
                                                       H("00 00 00 00 00 00 00 01 00 00 00 0C") + "url " +
                                                       H("00 00 00 01"));
    }
}

// The unused video track leaves no box behind, but the IDs are not given out again: the sound
// keeps ID 2 as the only track, and the next free ID is still 3.
TEST_F(Mp4Writer, TracksWithoutSamplesAreLeftOut)
{
    LMp4MuxerBase* w = Make();
    AddMp4VideoTrack(w, 64, 48, 30.0);
    const int32_t audio = AddMp4AudioTrack(w, 48000, 2);
    ASSERT_TRUE(w->Start());
    ASSERT_TRUE(w->WritePacket(Packet(0, 0, 10), uint32_t(audio)));
    const Bytes file = Complete();
    EXPECT_FALSE(Find(file, {"moov", "trak"}, 1).found);
    const Box tkhd = Find(file, {"moov", "trak", "tkhd"});
    EXPECT_EQ(BE32(file, tkhd.at + 20), 2u);
    const Box mvhd = Find(file, {"moov", "mvhd"});
    EXPECT_EQ(BE32(file, mvhd.at + 104), 3u);
}

// The sound entry itself is the same in each row; what follows it depends on container and codec.
// QuickTime wraps the descriptor in a "wave" box of 8 + 12 + 51 + 8 = 79 = 0x4F bytes. MP3 without
// configuration data leaves out that 7-byte part, so the enclosing lengths drop from 0x22 to 0x1B
// and from 0x14 to 0x0D.
TEST_F(Mp4Writer, SoundEntriesAndTheirDescriptors)
{
    const struct
    {
        bool quickTime;
        uint32_t codec;
        const char* config;
        const char* afterEntry; // the bytes after the 36-byte sound entry
    } rows[] = {
        {true, kAudioCodecAac, "12 10",
         "00 00 00 4F 77 61 76 65 00 00 00 0C 6D 70 34 61 00 00 00 00 "
         "00 00 00 33 65 73 64 73 00 00 00 00 03 80 80 80 22 00 02 00 04 80 80 80 14 40 15 00 00 00 "
         "00 02 BF 20 00 02 BF 20 05 80 80 80 02 12 10 06 80 80 80 01 02 00 00 00 08 00 00 00 00"},
        {false, kAudioCodecAac, "12 10",
         "00 00 00 33 65 73 64 73 00 00 00 00 03 80 80 80 22 00 02 00 04 80 80 80 14 40 15 00 00 00 "
         "00 02 BF 20 00 02 BF 20 05 80 80 80 02 12 10 06 80 80 80 01 02"},
        {false, kAudioCodecMp3, "",
         "00 00 00 2C 65 73 64 73 00 00 00 00 03 80 80 80 1B 00 02 00 04 80 80 80 0D 6B 15 00 00 00 "
         "00 02 BF 20 00 02 BF 20 06 80 80 80 01 02"},
    };
    for (const auto& row : rows) {
        settings_.general.audioCodec = row.codec;
        LMp4MuxerBase* w = Make(row.quickTime);
        AddMp4VideoTrack(w, 64, 48, 30.0);
        // The channel count 0 is given on purpose: the entry below must show 2.
        const int32_t audio = AddMp4AudioTrack(w, 48000, 0);
        const Bytes config = H(row.config);
        w->SetAudioCodecData(reinterpret_cast<const uint8_t*>(config.data()), config.size());
        ASSERT_TRUE(w->Start());
        // About a second in packets of 480 bytes per 1024 samples: exactly 180,000 bit/s on average.
        const uint32_t frame = row.codec == kAudioCodecMp3 ? 1152 : 1024;
        for (uint32_t at = 0; at < 48000; at += frame)
            ASSERT_TRUE(w->WritePacket(Packet(0, 0, frame * 480 / 1024), uint32_t(audio)));
        const Bytes file = Complete();
        // The video track has no samples: the sound is the only track, ID 2.
        const Box entry = Find(file, {"moov", "trak", "mdia", "minf", "stbl", "stsd", "mp4a"});
        ASSERT_TRUE(entry.found);
        const Bytes body = entry.Body(file);
        // The 28 bytes end with the rate as 16.16 fixed point: 48,000 is BB 80 in the upper half
        // and zeros in the lower.
        EXPECT_EQ(body.substr(0, 28),
                  H("00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 02 00 10 00 00 00 00 BB 80 00 00"));
        EXPECT_EQ(body.substr(28), H(row.afterEntry)) << row.codec;
    }
}

// Start codes and a ready record must lead to the same configuration box, in both containers. When
// no record can be made, the box is still written, with only its 8-byte header.
TEST_F(Mp4Writer, VisualEntryWithAvcRecordFromStartCodesOrCopied)
{
    const Bytes sps = H("67 64 00 1F AC D9 40 50 05 BB 01 10");
    const Bytes pps = H("68 EE 3C 80");
    const struct
    {
        bool quickTime;
        Bytes codecData;
        Bytes avcC;
    } rows[] = {
        {false, H("00 00 00 01") + sps + H("00 00 00 01") + pps,
         H("01 64 00 1F FF E1 00 0C") + sps + H("01 00 04") + pps},
        {true, H("00 00 01 09 10 00 00 01") + sps + H("00 00 01") + pps + H("00 00 01 65 88"),
         H("01 64 00 1F FF E1 00 0C") + sps + H("01 00 04") + pps},
        {false, H("01 64 00 1F FF E1 00 0C") + sps + H("01 00 04") + pps,
         H("01 64 00 1F FF E1 00 0C") + sps + H("01 00 04") + pps},
        {false, H("00 00 00 01") + sps, ""}, // no picture parameters
        {false, H("00 00 01 67 64"), ""},    // too short to be a record
        {false, "", ""},
    };
    for (const auto& row : rows) {
        LMp4MuxerBase* w = Make(row.quickTime);
        const int32_t video = AddMp4VideoTrack(w, 1280, 720, 30.0);
        w->SetVideoCodecData(reinterpret_cast<const uint8_t*>(row.codecData.data()), row.codecData.size());
        ASSERT_TRUE(w->Start());
        ASSERT_TRUE(w->WritePacket(Packet(0, 0, 10), uint32_t(video)));
        const Bytes file = Complete();
        const Box entry = Find(file, {"moov", "trak", "mdia", "minf", "stbl", "stsd", "avc1"});
        ASSERT_TRUE(entry.found);
        // The 12 bytes after the common part are zeros in MP4, while QuickTime puts a vendor and
        // two quality values there.
        const Bytes vendor = row.quickTime ? Bytes("FFMP") + H("00 00 02 00 00 00 02 00") : Bytes(12, '\0');
        EXPECT_EQ(entry.Body(file).substr(0, 78),
                  H("00 00 00 00 00 00 00 01 00 00 00 00") + vendor +
                      H("05 00 02 D0 00 48 00 00 00 48 00 00 00 00 00 00 00 01") + Bytes(32, '\0') +
                      H("00 18 FF FF"));
        // The fixed part of a visual entry is 86 bytes, the 8-byte header and the 78 compared
        // above. Its size must end exactly with the configuration box, so nothing else may follow
        // in the entry.
        EXPECT_EQ(file.substr(entry.at + 86, entry.size - 86),
                  BE(uint32_t(8 + row.avcC.size())) + "avcC" + row.avcC);
    }
}

// The field holds the rate in units of 1/256 picture a second, with the fraction cut: 30 x 256 =
// 7680 = 0x1E00, and 29.97 x 256 = 7672.3 gives 7672 = 0x1DF8.
TEST_F(Mp4Writer, HevcRecordFrameRateField)
{
    const Bytes vps = H("40 01 0C 01 FF FF"), sps = H("42 01 01 01 60 01"), pps = H("44 01 C1 72");
    const Bytes data = H("00 00 00 01") + vps + H("00 00 00 01") + sps + H("00 00 00 01") + pps;
    const struct
    {
        double rate;
        const char* field;
    } rows[] = {{30.0, "1E 00"}, {29.97, "1D F8"}};
    for (const auto& row : rows) {
        settings_.general.videoCodec = kVideoCodecHevc;
        // The rate goes both into the settings and to the track, so that the two agree whichever
        // of them the record is built from.
        settings_.frames.frameRate = row.rate;
        LMp4MuxerBase* w = Make();
        const int32_t video = AddMp4VideoTrack(w, 64, 48, row.rate);
        w->SetVideoCodecData(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        ASSERT_TRUE(w->Start());
        ASSERT_TRUE(w->WritePacket(Packet(0, 0, 10), uint32_t(video)));
        const Bytes file = Complete();
        const Box entry = Find(file, {"moov", "trak", "mdia", "minf", "stbl", "stsd", "hvc1"});
        ASSERT_TRUE(entry.found);
        // Skips the 86 fixed bytes of the entry and the 8-byte header of the configuration box
        // inside it.
        const Bytes record = file.substr(entry.at + 86 + 8, entry.size - 86 - 8);
        // After the fixed part come three arrays, one for each kind of parameter set. Each has one
        // unit behind its two-byte length, 6, 6 and 4 here, and the start codes are gone.
        EXPECT_EQ(record, H("01 00 00 00 00 00 00 00 00 00 00 00 00 F0 00 FC 00 00 00") + H(row.field) +
                              H("03 03") + H("20 00 01 00 06") + vps + H("21 00 01 00 06") + sps +
                              H("22 00 01 00 04") + pps);
    }
}

// This codec's configuration goes into a descriptor box and is copied as given, start code
// included, unlike the H.264 and H.265 sets.
TEST_F(Mp4Writer, Mpeg4VisualEntryCarriesItsDecoderConfiguration)
{
    settings_.general.videoCodec = kVideoCodecMpeg4;
    LMp4MuxerBase* w = Make();
    const int32_t video = AddMp4VideoTrack(w, 64, 48, 25.0);
    const Bytes config = H("00 00 01 B0 01");
    w->SetVideoCodecData(reinterpret_cast<const uint8_t*>(config.data()), config.size());
    ASSERT_TRUE(w->Start());
    // 25 pictures of 100 bytes in one second: 20,000 bit/s.
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(w->WritePacket(Packet(i * 40, i * 40, 100, i == 0), uint32_t(video)));
    const Bytes file = Complete();
    const Box entry = Find(file, {"moov", "trak", "mdia", "minf", "stbl", "stsd", "mp4v"});
    ASSERT_TRUE(entry.found);
    // The left side runs to the end of the file, so the right side ends with all that follows the
    // entry. They match only if the descriptor box is the last thing in the entry and the entry's
    // size is right. 00 00 4E 20 is the rate of 20,000, written twice.
    EXPECT_EQ(file.substr(entry.at + 86),
              H("00 00 00 36") + "esds" +
                  H("00 00 00 00 03 80 80 80 25 00 01 00 04 80 80 80 17 20 11 00 00 00") +
                  H("00 00 4E 20 00 00 4E 20 05 80 80 80 05 00 00 01 B0 01 06 80 80 80 01 02") +
                  file.substr(entry.at + entry.size));
}

// Each unit between start codes gets a four-byte length in place of the code. Zeros at a unit's
// end belong to the next start code and are dropped, as the first row shows with 65 88 and three
// zeros before the code's own. Data without any start code is taken to be converted already.
TEST(AnnexBConversion, StartCodesBecomeLengths)
{
    const struct
    {
        const char* in;
        const char* out;
    } rows[] = {
        {"00 00 01 65 88 00 00 00 00 01 41 9A", "00 00 00 02 65 88 00 00 00 02 41 9A"},
        {"00 00 00 01 67 42 00 00 01 68 CE", "00 00 00 02 67 42 00 00 00 02 68 CE"},
        {"FF 00 00 01 65 00 00 01 00 00 01 41",
         "00 00 00 01 65 00 00 00 01 41"},    // leading bytes and empty units dropped
        {"01 64 00 1F FF", "01 64 00 1F FF"}, // no start code: unchanged
        {"00 00 01 65", ""},                  // shorter than 5 bytes
    };
    for (const auto& row : rows) {
        const Bytes in = H(row.in);
        const std::vector<uint8_t> out =
            ConvertAnnexBToLengthPrefixed(reinterpret_cast<const uint8_t*>(in.data()), in.size());
        EXPECT_EQ(Bytes(out.begin(), out.end()), H(row.out)) << row.in;
    }
}

// Each of these tables has a case where it shrinks or disappears: no sync table when each picture
// is a key frame, no offset table when all offsets are 0, and a single size in place of a list
// when all sizes agree.
TEST_F(Mp4Writer, SyncCompositionAndSizeTables)
{
    const struct
    {
        std::vector<int64_t> offsets; // presentation - decode, in 1/15,360
        std::vector<bool> keys;
        std::vector<uint32_t> sizes;
        const char* stss; // "" when there is none
        const char* ctts;
        const char* stsz;
    } rows[] = {
        {{1024, 0, 0, 2048, 0},
         {true, false, false, false, false},
         {10, 10, 10, 10, 10},
         "00 00 00 00 00 00 00 01 00 00 00 01",
         "00 00 00 00 00 00 00 04 00 00 00 01 00 00 04 00 00 00 00 02 00 00 00 00 00 00 00 01 00 00 08 00 00 "
         "00 00 01 "
         "00 00 00 00",
         "00 00 00 00 00 00 00 0A 00 00 00 05"},
        {{0, -512, 0},
         {true, true, true},
         {10, 11, 12},
         "",
         "00 00 00 00 00 00 00 03 00 00 00 01 00 00 00 00 00 00 00 01 FF FF FE 00 00 00 00 01 00 00 00 00",
         "00 00 00 00 00 00 00 00 00 00 00 03 00 00 00 0A 00 00 00 0B 00 00 00 0C"},
        {{0, 0},
         {false, true},
         {7, 7},
         "00 00 00 00 00 00 00 01 00 00 00 02",
         "",
         "00 00 00 00 00 00 00 07 00 00 00 02"},
    };
    for (const auto& row : rows) {
        LMp4MuxerBase* w = Make();
        const int32_t video = AddMp4VideoTrack(w, 64, 48, 30.0);
        ASSERT_TRUE(w->Start());
        for (size_t i = 0; i < row.offsets.size(); ++i) {
            // One picture lasts 512 units at 15,360 a second. Decode times are even, so only the
            // offsets vary from row to row.
            const int64_t dts = int64_t(i) * 512;
            ASSERT_TRUE(w->WritePacket(Packet(dts + row.offsets[i], dts, row.sizes[i], row.keys[i], 15360),
                                       uint32_t(video)));
        }
        const Bytes file = Complete();
        const Box stss = Find(file, {"moov", "trak", "mdia", "minf", "stbl", "stss"});
        // A missing table counts as empty bytes, which equals an empty string in the row. One
        // comparison thus covers both the contents and the absence.
        EXPECT_EQ(stss.found ? stss.Body(file) : Bytes(), H(row.stss)) << row.stss;
        const Box ctts = Find(file, {"moov", "trak", "mdia", "minf", "stbl", "ctts"});
        EXPECT_EQ(ctts.found ? ctts.Body(file) : Bytes(), H(row.ctts)) << row.ctts;
        const Box stsz = Find(file, {"moov", "trak", "mdia", "minf", "stbl", "stsz"});
        EXPECT_EQ(stsz.Body(file), H(row.stsz));
    }
}

// When the size no longer fits 32 bits, the mdat header grows by 8 bytes, and the empty box in
// front of it exists to give them. The longer header starts at 20 instead of 28, so the payload
// stays at 36 and the offsets already noted stay right.
TEST_F(Mp4Writer, SixtyFourBitMdatSizeOverTheBoxBeforeIt)
{
    LMp4MuxerBase* w = Make(true);
    const int32_t video = AddMp4VideoTrack(w, 64, 48, 30.0);
    ASSERT_TRUE(w->Start());
    ASSERT_TRUE(w->WritePacket(Packet(0, 0, 8), uint32_t(video)));
    // Only raises the counter; the file still holds 8 bytes. The payload counts as 2^32 - 8, which
    // with the 8-byte header is 2^32, one more than fits. In the long form the size is the payload
    // plus 16, or 0x100000008.
    w->AddPayloadLengthForTesting(4294967288ull - 8);
    const Bytes file = Complete();
    EXPECT_EQ(file.substr(20, 16), H("00 00 00 01") + "mdat" + H("00 00 00 01 00 00 00 08"));
    EXPECT_EQ(file.substr(36, 8), Bytes(8, char(0xAB)));
    // The size in the header no longer matches the short file, so a walk from the top would jump
    // past the movie box. The search starts at its first byte instead: 36 + 8 bytes of payload =
    // 44.
    const Box stco = Find(Bytes(file.size() > 44 ? file.substr(44) : ""),
                          {"moov", "trak", "mdia", "minf", "stbl", "stco"});
    ASSERT_TRUE(stco.found);
    EXPECT_EQ(BE32(file.substr(44), stco.at + 16), 36u); // no sample moved

    // One byte less keeps the 32-bit form.
    w = Make(true);
    const int32_t again = AddMp4VideoTrack(w, 64, 48, 30.0);
    ASSERT_TRUE(w->Start());
    ASSERT_TRUE(w->WritePacket(Packet(0, 0, 8), uint32_t(again)));
    // The payload and the 8-byte header now add up to 2^32 - 1, the largest value of the short
    // form, and the empty box stays as it was.
    w->AddPayloadLengthForTesting(4294967287ull - 8);
    const Bytes smaller = Complete();
    EXPECT_EQ(smaller.substr(20, 16), H("00 00 00 08") + "wide" + H("FF FF FF FF") + "mdat");
}

// A track with a single chunk offset past 32 bits uses the 64-bit table for all its chunks. The
// choice is made for each track, so the sound, whose only chunk is near the start, keeps the short
// table.
TEST_F(Mp4Writer, LargeOffsetsMakeTheWholeTrackUse64Bits)
{
    LMp4MuxerBase* w = Make(true);
    const int32_t video = AddMp4VideoTrack(w, 64, 48, 30.0);
    const int32_t audio = AddMp4AudioTrack(w, 48000, 2);
    ASSERT_TRUE(w->Start());
    ASSERT_TRUE(w->WritePacket(Packet(0, 0, 16), uint32_t(video)));
    ASSERT_TRUE(w->WritePacket(Packet(0, 0, 16), uint32_t(audio)));
    // A sparse hole: the next picture starts past 4 GiB.
    const int64_t far = int64_t(5) << 30;
    // Moves the position of the writer's own descriptor. The next sample's offset is expected to
    // follow it, and the skipped range takes no room on a file system with sparse files.
    ASSERT_EQ(lseek(file_.Descriptor(), far, SEEK_SET), far);
    ASSERT_TRUE(w->WritePacket(Packet(33, 33, 16), uint32_t(video)));
    muxer_.reset();
    const int fd = open(path_.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    struct stat st;
    fstat(fd, &st);
    // Reads only what follows the last sample's 16 bytes, where the movie box starts. Reading the
    // whole file would take more than 5 GiB of memory.
    Bytes tail(st.st_size - (far + 16), '\0');
    ASSERT_EQ(pread(fd, tail.data(), tail.size(), far + 16), ssize_t(tail.size()));
    close(fd);
    const Box co64 = Find(tail, {"moov", "trak", "mdia", "minf", "stbl", "co64"}, 0);
    ASSERT_TRUE(co64.found);
    // Two chunks: 0x24 = 36, the first byte of payload in this container, and 0x140000000, which
    // is 5 x 2^30.
    EXPECT_EQ(co64.Body(tail), H("00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 24 00 00 00 01 40 00 00 00"));
    const Box stco = Find(tail, {"moov", "trak", "mdia", "minf", "stbl", "stco"}, 1);
    ASSERT_TRUE(stco.found);
    // The sound sample lies directly after the first picture: 36 + 16 = 52 = 0x34.
    EXPECT_EQ(stco.Body(tail), H("00 00 00 00 00 00 00 01 00 00 00 34"));
}

// Finish completes the file, and the destructor that follows must see this and do nothing. A
// second movie box would show in the count, and any stray bytes after the first in the last check.
TEST_F(Mp4Writer, FinishThenDestructionWritesTheMovieBoxOnce)
{
    LMp4MuxerBase* w = Make();
    const int32_t video = AddMp4VideoTrack(w, 64, 48, 30.0);
    ASSERT_TRUE(w->Start());
    ASSERT_TRUE(w->WritePacket(Packet(0, 0, 10), uint32_t(video)));
    w->Finish();
    const Bytes finished = ReadAll(path_);
    const Bytes file = Complete();
    EXPECT_EQ(file, finished);
    EXPECT_EQ(CountOf(file, "moov"), 1);
    EXPECT_EQ(Find(file, {"moov"}).at + Find(file, {"moov"}).size, file.size());
}

// Goes one step further than the Matroska test of the same name and calls Finish as well, which
// must do nothing before Start.
TEST_F(Mp4Writer, AWriterNeverStartedWritesNothing)
{
    for (const bool quickTime : {false, true}) {
        const std::string path = dir_ + (quickTime ? "/never.mov" : "/never.mp4");
        {
            LMediaOutputFile file;
            ASSERT_TRUE(file.Open(path.c_str()));
            {
                std::unique_ptr<LMp4MuxerBase> w;
                if (quickTime)
                    w = std::make_unique<LMovMuxer>(&file, &settings_);
                else
                    w = std::make_unique<LMp4Muxer>(&file, &settings_);
                AddMp4VideoTrack(w.get(), 64, 48, 30.0);
                w->Finish();
            }
            EXPECT_EQ(file.BytesWritten(), 0u) << quickTime;
            // The muxer borrows the file. One that was never started must not close it, so the
            // descriptor is still open after the muxer is gone.
            EXPECT_NE(file.Descriptor(), -1) << "left to its owner";
        }
        EXPECT_FALSE(std::filesystem::exists(path)) << quickTime;
    }
    // Checked after both file objects are destroyed: a file that is dropped without being closed
    // leaves nothing in the directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 0);
}

// ---- Real streams ---------------------------------------------------------
class Mp4RealStreams : public Mp4Writer
{
protected:
    void SetUp() override
    {
        Mp4Writer::SetUp();
        const std::string h264 = dir_ + "/v.h264", aac = dir_ + "/a.aac";
        // No B-pictures, so one time serves for both decoding and showing. The reordering test
        // makes its own stream.
        ASSERT_TRUE(RunTool({"ffmpeg",    "-v",      "error",  "-y",
                             "-f",        "lavfi",   "-i",     "testsrc=size=160x120:rate=30",
                             "-frames:v", "60",      "-c:v",   "libx264",
                             "-bf",       "0",       "-g",     "30",
                             "-pix_fmt",  "yuv420p", "-bsf:v", "h264_mp4toannexb",
                             "-f",        "h264",    h264}));
        ASSERT_TRUE(RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                             "sine=frequency=440:sample_rate=44100:duration=2", "-ac", "2", "-c:a", "aac",
                             "-b:a", "96k", "-f", "adts", aac}));
        video_ = SplitH264(ReadAll(h264));
        audio_ = SplitAdts(ReadAll(aac));
        ASSERT_EQ(video_.pictures.size(), 60u);
        // Two seconds are about 86 frames of 1024 samples; the lower bound leaves room for
        // differences between encoders.
        ASSERT_GT(audio_.frames.size(), 80u);
        ASSERT_EQ(audio_.config.size(), 2u);
    }

    // Writes both streams interleaved by time, as the encoders deliver them.
    std::string Export(bool quickTime, const char* snapshot)
    {
        // The codec data is set before Start and comes from the split streams, so the entries do
        // not depend on what the first packets contain.
        LMp4MuxerBase* w = Make(quickTime);
        const int32_t video = AddMp4VideoTrack(w, 160, 120, 30.0);
        const int32_t audio = AddMp4AudioTrack(w, 44100, 2);
        w->SetVideoCodecData(reinterpret_cast<const uint8_t*>(video_.parameterSets.data()),
                             video_.parameterSets.size());
        w->SetAudioCodecData(reinterpret_cast<const uint8_t*>(audio_.config.data()), audio_.config.size());
        EXPECT_TRUE(w->Start());
        size_t a = 0;
        for (size_t v = 0; v < video_.pictures.size(); ++v) {
            const int64_t ms = int64_t(v) * 1000 / 30;
            // Sends the sound that starts no later than the picture at ms. At 33 ms that is frame
            // 1 (23 ms), and frame 2 (46 ms) waits.
            for (; a < audio_.frames.size() && int64_t(a) * 1024 * 1000 / 44100 <= ms; ++a) {
                LMediaPacket p = Packet(int64_t(a) * 1024, int64_t(a) * 1024, 0, true, 44100);
                p.data.assign(audio_.frames[a].begin(), audio_.frames[a].end());
                EXPECT_TRUE(w->WritePacket(p, uint32_t(audio)));
            }
            LMediaPacket p = Packet(ms, ms, 0, video_.keys[v]);
            p.data.assign(video_.pictures[v].begin(), video_.pictures[v].end());
            EXPECT_TRUE(w->WritePacket(p, uint32_t(video)));
        }
        for (; a < audio_.frames.size(); ++a) {
            // The remaining sound carries the time 0, which does no harm because the writer counts
            // frames and takes no notice of sound stamps.
            LMediaPacket p = Packet(0, 0, 0, true, 44100);
            p.data.assign(audio_.frames[a].begin(), audio_.frames[a].end());
            EXPECT_TRUE(w->WritePacket(p, uint32_t(audio)));
        }
        // Finishes the file while file_ can still be asked for its error; the copy must come after
        // that, when path_ exists.
        muxer_.reset();
        EXPECT_EQ(file_.WriteError(), 0);
        testfonts::KeepCopy(path_, snapshot);
        return path_;
    }

    H264Stream video_;
    AacStream audio_;
};

// Checks each container with other people's tools: the sample counts in the headers must equal the
// packets written, and a full decode must print no error.
TEST_F(Mp4RealStreams, H264AndAacFilesProbeAndDecodeCleanly)
{
    const struct
    {
        bool quickTime;
        const char* snapshot;
    } rows[] = {{false, "mp4_h264_aac.mp4"}, {true, "mov_h264_aac.mov"}};
    for (const auto& row : rows) {
        const std::string path = Export(row.quickTime, row.snapshot);
        const std::string probe = ToolOutput({"ffprobe", "-v", "error", "-show_entries",
                                              "stream=codec_name,nb_frames", "-of", "csv=p=0", path});
        EXPECT_EQ(probe, "h264,60\naac," + std::to_string(audio_.frames.size()) + "\n") << row.snapshot;
        EXPECT_EQ(ToolOutput({"ffmpeg", "-v", "error", "-i", path, "-f", "null", "-"}), "") << row.snapshot;
    }
}

// The last field of each line of ffmpeg's frame hashes: the pictures in presentation order.
std::vector<std::string> PictureHashes(const std::string& path)
{
    std::vector<std::string> hashes;
    std::istringstream lines(
        RunToolCapture({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-f", "framemd5", "-"}).out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#')
            hashes.push_back(line.substr(line.rfind(' ') + 1));
    return hashes;
}

// With B-pictures, packets come in decode order and are shown in another. The writer gets the
// times of a file that ffmpeg made from the same pictures, and the decoded result must match that
// file in content and order.
TEST_F(Mp4RealStreams, ReorderedPicturesDecodeAsTheEncoderMadeThem)
{
    // A reference with B-pictures, its packets' times, and the same packets as start codes.
    const std::string reference = dir_ + "/reference.mp4", annexB = dir_ + "/b.h264";
    ASSERT_TRUE(RunTool(
        {"ffmpeg",    "-v", "error",    "-y",      "-f",     "lavfi", "-i", "testsrc=size=160x120:rate=30",
         "-frames:v", "60", "-c:v",     "libx264", "-bf",    "2",     "-g", "30",
         "-threads",  "1",  "-pix_fmt", "yuv420p", reference}));
    ASSERT_TRUE(RunTool({"ffmpeg", "-v", "error", "-y", "-i", reference, "-c", "copy", "-bsf:v",
                         "h264_mp4toannexb", "-f", "h264", annexB}));
    std::istringstream times(RunToolCapture({"ffprobe", "-v", "error", "-select_streams", "v",
                                             "-show_entries", "packet=pts,dts", "-of", "csv=p=0", reference})
                                 .out);
    std::vector<std::pair<int64_t, int64_t>> stamps;
    for (std::string line; std::getline(times, line);)
        stamps.push_back({std::stoll(line), std::stoll(line.substr(line.find(',') + 1))});
    const H264Stream stream = SplitH264(ReadAll(annexB));
    ASSERT_EQ(stream.pictures.size(), 60u);
    ASSERT_EQ(stamps.size(), 60u);
    // Makes sure that the stream really is reordered; with a first decode time of 0 the test would
    // miss the edit list that starts inside the media.
    ASSERT_LT(stamps[0].second, 0) << "the reordering delay starts decoding before 0";

    LMp4MuxerBase* w = Make();
    const int32_t video = AddMp4VideoTrack(w, 160, 120, 30.0);
    w->SetVideoCodecData(reinterpret_cast<const uint8_t*>(stream.parameterSets.data()),
                         stream.parameterSets.size());
    ASSERT_TRUE(w->Start());
    for (size_t i = 0; i < stamps.size(); ++i) {
        // The stamps are handed on in the units that ffprobe printed, taken as 1/15360 s, which is
        // also the time scale this writer picks for 30 pictures a second.
        LMediaPacket p = Packet(stamps[i].first, stamps[i].second, 0, stream.keys[i], 15360);
        p.data.assign(stream.pictures[i].begin(), stream.pictures[i].end());
        ASSERT_TRUE(w->WritePacket(p, uint32_t(video)));
    }
    const Bytes file = Complete();
    EXPECT_TRUE(Find(file, {"moov", "trak", "mdia", "minf", "stbl", "ctts"}).found);
    EXPECT_EQ(ToolOutput({"ffmpeg", "-v", "error", "-i", path_, "-f", "null", "-"}), "");
    // The count is checked on the reference first. Two empty lists, from a failed ffmpeg run for
    // example, would otherwise compare equal.
    const std::vector<std::string> expected = PictureHashes(reference);
    ASSERT_EQ(expected.size(), 60u);
    EXPECT_EQ(PictureHashes(path_), expected);
}

// Runs the writer in a child process, because the size limit holds for the whole process and would
// break the tests that follow.
TEST_F(Mp4RealStreams, AFileSizeLimitEndsInAReportedFailureNotAFile)
{
    const std::string target = dir_ + "/limited.mp4";
    pid_t pid = fork();
    if (pid == 0) {
        // Going over the limit raises this signal, which by default ends the process. Ignored, the
        // write returns EFBIG instead, and that is the error to be tested.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        LMediaOutputFile file;
        if (!file.Open(target.c_str()))
            _exit(10);
        {
            // The inner scope destroys the muxer, and so finishes the file, before the error is
            // read. The results of Start and WritePacket are not checked, since writes are meant
            // to fail along the way.
            LMp4Muxer w(&file, &settings_);
            const int32_t video = AddMp4VideoTrack(&w, 160, 120, 30.0);
            w.Start();
            for (size_t v = 0; v < video_.pictures.size(); ++v) {
                LMediaPacket p = Packet(int64_t(v) * 33, int64_t(v) * 33, 0, video_.keys[v]);
                p.data.assign(video_.pictures[v].begin(), video_.pictures[v].end());
                w.WritePacket(p, uint32_t(video));
            }
        }
        // The exit code carries the result: 0 for the right error, 10 if the file could not be
        // opened, 20 for any other outcome. _exit skips destructors and exit handlers, so the
        // child does not remove the directory that the parent still uses.
        _exit(file.WriteError() == EFBIG ? 0 : 20);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write error is EFBIG";
    EXPECT_FALSE(std::filesystem::exists(target));
    // Nothing of the attempt is left beside it either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2); // the two streams
}

} // namespace
