/*
 * Checks the FLAC reader against two sources of truth: the integers that the `flac` tool decodes
 * from files made at test time, and integers worked by hand for streams written bit by bit. In
 * both cases the bytes go to a file in a scratch folder, OpenFlacFile fills an LSoundSource from
 * it, and what Read delivers is compared exactly with the integers scaled to float. The seek,
 * damage and metadata tests start from a good file and then move the position, break bytes or
 * rearrange what precedes the frames. The remaining tests watch status, length and position where
 * a stream ends, is refused or runs out of memory. Reads go on from the current position, so the
 * order of reads and seeks on a source matters throughout.
 */
#include "audio/io/flac/flac_decoder.h"
#include "audio/io/flac/flac_file.h"

#include "audio/io/flac/flac_fixtures_helper.h"
#include "audio/io/open/cut_file_notice.h"
#include "audio/io/reference_tools_helper.h"
#include "audio/io/wave_test_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// A file that can't be opened gives an empty string, the same as an empty file.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads the whole sound in uneven pieces, so frames are cut at many places.
std::vector<float> ReadAll(LSoundSource& s)
{
    // There is no seek here: the stream has to stand at its start, as it does just after opening,
    // or the result is shifted against what it is compared with.
    const LSoundTime length = s->GetLength();
    const int channels = s->GetChannels();
    std::vector<float> out(size_t(length) * channels);
    LSoundTime at = 0;
    // The pieces add up to 13,621, which is no multiple of the block sizes in use, so the cuts
    // drift through the frames: the first reads end at 1000, 1001, 5096, 13288 and 13621.
    const LSoundTime pieces[] = {1000, 1, 4095, 8192, 333};
    for (size_t k = 0; at < length; ++k) {
        // Clipping the last piece keeps the write inside `out` and leaves the position exactly on
        // the length, which callers check afterwards.
        const LSoundTime n = std::min(pieces[k % 5], length - at);
        s->Read(out.data() + at * channels, n);
        at += n;
    }
    return out;
}

// The first index where two sample vectors differ, or -1.
long FirstDifference(const std::vector<float>& got, const std::vector<float>& want)
{
    // Vectors of different sizes are reported at the end of the shorter one without looking at the
    // samples, so an earlier difference in value is not what the index shows.
    if (got.size() != want.size())
        return long(std::min(got.size(), want.size()));
    // The comparison has no tolerance. A NaN counts as a difference, even against another NaN,
    // while 0.0 and -0.0 count as equal.
    for (size_t i = 0; i < got.size(); ++i)
        if (!(got[i] == want[i]))
            return long(i);
    return -1;
}

// `bits` sets the scale, so it has to be the depth at which the integers were decoded.
std::vector<float> ToFloats(const std::vector<int32_t>& ints, int bits)
{
    std::vector<float> out(ints.size());
    for (size_t i = 0; i < ints.size(); ++i)
        out[i] = FlacSampleToFloat(ints[i], bits);
    return out;
}

struct ReferenceCase
{
    // Also becomes the test's name once the characters other than letters and digits are replaced,
    // so two cases must still differ after that.
    const char* name;
    FlacReferenceSpec spec;
};

// Every depth the decoder converts, levels 0, 5 and 8 (fixed predictors,
// LPC in 32 and 64 bits, Rice escapes), block sizes 192 to 16,384, 1 to 8
// channels with the stereo decorrelations; quiet stretches give constant
// subframes and a 16-bit signal in 24 bits gives wasted bits.
const ReferenceCase kReferenceCases[] = {
    {"mono 16 level 0 block 192", {22050, 1, 16, 0.5, 0, 192}},
    {"stereo 16 level 5", {44100, 2, 16, 1.5, 5, 0}},
    {"stereo 16 level 8 block 16384", {44100, 2, 16, 2.0, 8, 16384}},
    {"stereo 16 level 8 block 576", {48000, 2, 16, 0.5, 8, 576, {"sine", "300-3000", "sine", "301-3001"}}},
    {"stereo 24 level 8", {96000, 2, 24, 1.0, 8, 0}},
    {"stereo 24 level 5 block 1152", {44100, 2, 24, 0.7, 5, 1152, {"sine", "440", "brownnoise"}}},
    {"stereo 24 level 0 block 2048", {44100, 2, 24, 0.5, 0, 2048}},
    {"mono 8 level 5", {8000, 1, 8, 1.0, 5, 0, {"sine", "200", "vol", "0.5"}}},
    {"stereo 8 level 8 block 4608", {16000, 2, 8, 1.0, 8, 4608}},
    {"3 channels 8 level 0", {11025, 3, 8, 0.5, 0, 0, {"whitenoise", "sine", "500", "square", "100"}}},
    {"6 channels 16 level 5", {48000, 6, 16, 0.5, 5, 0}},
    {"8 channels 24 level 0 block 576", {44100, 8, 24, 0.3, 0, 576}},
    {"8 channels 16 level 8 block 8192", {44100, 8, 16, 0.5, 8, 8192, {"sine", "440", "pinknoise", "sawtooth", "30"}}},
    {"stereo 16 with silence", {44100, 2, 16, 1.0, 5, 0, {"sine", "440", "pinknoise", "trim", "0", "0.3", "pad", "0.5", "0.2"}}},
    {"stereo 16 full-scale noise level 0", {44100, 2, 16, 0.5, 0, 4096, {"whitenoise", "gain", "-n"}}},
    {"24 bits with wasted bits", {44100, 2, 24, 0.5, 8, 0, {"sine", "440", "pinknoise", "vol", "0.3"}, 16}},
};

class FlacReferenceFiles : public ::testing::TestWithParam<ReferenceCase>
{
};

TEST_P(FlacReferenceFiles, DecodeToTheIntegersOfTheReferenceDecoder)
{
    // The tool and the reader decode the same file separately, and the tool's integers are turned
    // to float before the comparison, so a difference points to the decoding or to the scale.
    const ReferenceCase& c = GetParam();
    IoTestFolder dir;
    const std::string path = MakeReferenceFlac(dir.Path(), "ref", c.spec);
    ASSERT_FALSE(path.empty()) << "sox or flac failed";
    const std::vector<int32_t> ints = DecodeWithFlacTool(path, c.spec.bits);
    // Without this stop, a failed reference decode would leave nothing to compare with.
    ASSERT_FALSE(ints.empty());

    LSoundSource s;
    OpenFlacFile(s, path.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    EXPECT_EQ(s->GetRate(), c.spec.rate);
    ASSERT_EQ(s->GetChannels(), c.spec.channels);
    EXPECT_EQ(s->GetPeakBound(), kPeakBoundPcm);
    // The length counts frames, one sample per channel, while `ints` is interleaved: half a second
    // of 6 channels at 48,000 is 24,000 frames and 144,000 integers. The assert also keeps the
    // indexes in the failure message in range.
    ASSERT_EQ(size_t(s->GetLength()) * c.spec.channels, ints.size());
    const std::vector<float> got = ReadAll(s);
    const long at = FirstDifference(got, ToFloats(ints, c.spec.bits));
    EXPECT_EQ(at, -1) << "sample " << at << " got " << got[size_t(std::max(at, 0L))] << " want integer "
                      << ints[size_t(std::max(at, 0L))];
    EXPECT_EQ(s->GetPosition(), s->GetLength());

    // Past the end only silence follows.
    std::vector<float> after(100 * size_t(c.spec.channels), 1.0f);
    // The buffer starts at 1.0, so a read that returned without writing would fail the check for
    // silence.
    s->Read(after.data(), 100);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float v) { return v == 0.0f; }));
    // The position moves on by the frames asked for, even where there was no sound left to
    // deliver.
    EXPECT_EQ(s->GetPosition(), s->GetLength() + 100);
}

INSTANTIATE_TEST_SUITE_P(Flac, FlacReferenceFiles, ::testing::ValuesIn(kReferenceCases),
                         [](const ::testing::TestParamInfo<ReferenceCase>& info) {
                             std::string n = info.param.name;
                             // googletest takes only letters, digits and underscores in a
                             // parameter's name, so "mono 16 level 0 block 192" becomes
                             // "mono_16_level_0_block_192". The cast keeps a negative char out of
                             // isalnum, which is undefined for it.
                             for (char& ch : n)
                                 if (!isalnum(uint8_t(ch)))
                                     ch = '_';
                             return n;
                         });

TEST(FlacSeek, TwentyTargetsGiveWhatADecodeFromTheStartGives)
{
    IoTestFolder dir;
    const std::string path = MakeReferenceFlac(dir.Path(), "seek", {44100, 2, 16, 3.0, 5, 4096});
    ASSERT_FALSE(path.empty());
    LSoundSource s;
    OpenFlacFile(s, path.c_str());
    ASSERT_EQ(s->GetStatus(), kStreamOk);
    // This decode from the start is what every seek is measured against. It leaves the stream at
    // its end, so the first target, 0, is already a seek backwards.
    const std::vector<float> whole = ReadAll(s);
    const LSoundTime length = s->GetLength();
    // 132,300 frames are 32 blocks of 4,096 and a last one of 1,228, so the target 131,072 is the
    // first frame of that short block. The targets are written for this length.
    ASSERT_EQ(length, 3 * 44100);
    // Starts, frame edges either side, the 8,192-frame pieces of the seek
    // itself, the last frame, the end and past it, in no order.
    const LSoundTime targets[] = {0,      1,      4095,   4096,   4097,   8191,   8192,          8193,          70000,  12345,
                                  131071, 131072, 100000, 45678,  65536,  16385,  length - 4096, length - 1,    length, length + 500};
    // Longer than a block of 4,096, so a read that starts inside the sound and isn't stopped by
    // its end crosses at least one frame edge after the seek.
    const LSoundTime n = 5000;
    std::vector<float> got(size_t(n) * 2);
    for (LSoundTime t : targets) {
        SCOPED_TRACE(t);
        s->Seek(t);
        // A target past the end is kept as it is and not pulled back to the length: length + 500
        // must be reported as such.
        EXPECT_EQ(s->GetPosition(), t);
        s->Read(got.data(), n);
        EXPECT_EQ(s->GetPosition(), t + n);
        // Frames are delivered whole: past the end the rest of the last frame
        // may still come, so only samples inside the sound are compared.
        const LSoundTime inside = std::max<LSoundTime>(0, std::min(n, length - t));
        // Both ends are clamped so the iterators stay inside `whole`. For t = 131,072, `inside` is
        // 1,228 and the last 1,228 frames are compared; for t = length + 500 it is 0, and two
        // empty vectors compare as equal.
        std::vector<float> want(whole.begin() + std::min<LSoundTime>(t, length) * 2,
                                whole.begin() + (std::min<LSoundTime>(t, length) + inside) * 2);
        std::vector<float> head(got.begin(), got.begin() + inside * 2);
        EXPECT_EQ(FirstDifference(head, want), -1);
        // At or past the end no sound is left at all, so the whole buffer has to be zeros. A
        // target such as length - 1 still has one frame of sound and is left to the comparison
        // above.
        if (t >= length) {
            EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](float v) { return v == 0.0f; }));
        }
    }
}

// Reads a stream from the start: `frames` frames in one call.
std::vector<float> ReadFrames(LSoundSource& s, LSoundTime frames)
{
    // The filler 7.0 lies far outside the range of the expected samples, so places the read leaves
    // untouched show up. The read goes on from the current position: a second call on the same
    // source continues where the first stopped.
    std::vector<float> out(size_t(frames) * s->GetChannels(), 7.0f);
    s->Read(out.data(), frames);
    return out;
}

// Frame k of 16-bit mono stream: k = frame number, `value` as a constant subframe.
void PutConstantFrame(FlacBitWriter& w, uint32_t number, uint32_t block, int32_t value)
{
    PutFlacFrameHeader(w, block, 0, number);
    // The subframe header is eight bits: a zero bit, the six-bit type (0 is constant) and the
    // wasted-bits flag. One 16-bit value then stands for all `block` samples. Other places write
    // the same header as eight zero bits at once.
    w.Put(0, 1);
    w.Put(0, 6);
    w.Put(0, 1);
    w.PutSigned(value, 16);
    PutFlacFrameFooter(w);
}

// A frame whose fixed order-0 subframe has a residual of this method and
// partition order followed by `nibbles` nibbles of 0101, then a frame of
// the constant `next`.
void PutResidualThenConstant(FlacBitWriter& w, uint32_t block, uint32_t method, uint32_t order, int nibbles, int32_t next)
{
    // The header and footer are well formed, so what is under test is how the residual itself is
    // refused. The constant frame after it shows whether the reader finds its way to the next
    // header and puts it in the right place.
    PutFlacFrameHeader(w, block, 0, 0);
    w.Put(0, 1);
    w.Put(8, 6);
    w.Put(0, 1);
    // Two bits choose the coding: 0 has 4-bit Rice parameters, 1 has 5-bit ones, 2 and 3 are
    // reserved. Order 0 has no warm-up samples, so the residual follows the subframe header
    // directly.
    w.Put(method, 2);
    w.Put(order, 4);
    // Alternating bits hold no run of ones, so a search for the next sync code can't take this
    // filler for a frame header.
    for (int i = 0; i < nibbles; ++i)
        w.Put(0x5, 4);
    PutFlacFrameFooter(w);
    PutConstantFrame(w, 1, block, next);
}

// `info` gives STREAMINFO's rate, channels, bits, total and block size. The size of `expected` is
// the length the reader must report times the channels, and it may differ from the total in
// `info`: the header cut short declares 32 samples and expects 16.
struct HandMadeCase
{
    const char* name;
    FlacTestInfo info;
    // Writes the frames after the file head.
    void (*frames)(FlacBitWriter& w);
    // The integers expected per frame, interleaved; nullopt for a silent sample.
    std::vector<std::optional<int32_t>> expected;
    // A stream that opens with another status than kStreamOk is still read and compared with
    // `expected`.
    uint8_t status = kStreamOk; // as opened
};

std::vector<std::optional<int32_t>> Repeat(std::optional<int32_t> v, size_t n)
{
    return std::vector<std::optional<int32_t>>(n, v);
}

std::vector<std::optional<int32_t>> Join(std::initializer_list<std::vector<std::optional<int32_t>>> parts)
{
    std::vector<std::optional<int32_t>> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The lambdas are stored as plain function pointers, so they can't capture: a case's numbers are
// written out in its own lambda and again in its expected values.
const HandMadeCase kHandMade[] = {
    {"constant -1", {44100, 1, 16, 16, 16}, [](FlacBitWriter& w) { PutConstantFrame(w, 0, 16, -1); }, Repeat(-1, 16)},
    {"verbatim with 2 wasted bits",
     {44100, 1, 16, 4, 4},
     [](FlacBitWriter& w) {
         PutFlacFrameHeader(w, 4, 0, 0);
         w.Put(0, 1);
         w.Put(1, 6);
         w.Put(1, 1);
         w.PutUnary(1); // k = 2
         // With 2 wasted bits the samples are stored in 16 - 2 = 14 bits and shifted left by 2
         // when decoded: 5 gives 20, -3 gives -12, and the ends of 14 bits, 8191 and -8192, give
         // 32764 and -32768.
         for (int32_t v : {5, -3, 8191, -8192})
             w.PutSigned(v, 14);
         PutFlacFrameFooter(w);
     },
     {20, -12, 32764, -32768}},
    {"escaped partition of width 0 gives zero residuals",
     {44100, 1, 16, 8, 8},
     [](FlacBitWriter& w) {
         PutFlacFrameHeader(w, 8, 0, 0);
         w.Put(0, 1);
         w.Put(9, 6); // fixed, order 1
         w.Put(0, 1);
         // An order-1 predictor repeats the sample before, so with zero residuals this warm-up
         // value fills the block. A width of 0 means no residual bits follow at all.
         w.PutSigned(-7, 16);
         w.Put(0, 2); // Rice, 4-bit parameters
         w.Put(0, 4); // partition order 0
         w.Put(15, 4); // escape
         w.Put(0, 5); // width 0
         PutFlacFrameFooter(w);
     },
     Repeat(-7, 8)},
    {"Rice partitions of order 2 with parameter 5 coding",
     {44100, 1, 16, 8, 8},
     [](FlacBitWriter& w) {
         PutFlacFrameHeader(w, 8, 0, 0);
         w.Put(0, 1);
         w.Put(10, 6); // fixed, order 2: 2x[i-1] - x[i-2]
         w.Put(0, 1);
         w.PutSigned(10, 16);
         w.PutSigned(20, 16);
         w.Put(1, 2); // 5-bit parameters
         // Warm-up samples count towards the first partition: 8 samples in 2 partitions are 4
         // each, and order 2 takes two of the first four, which leaves 2 residuals there and 4 in
         // the second.
         w.Put(1, 4); // 2 partitions of 4: the first holds 2
         w.Put(3, 5);
         w.PutRice(1, 3);
         w.PutRice(-2, 3);
         // With 5-bit parameters the escape is 31, where the 4-bit coding uses 15. The residuals
         // after it are plain signed numbers, and 31 and -32 are the ends of their six bits.
         w.Put(31, 5); // escaped, 6 bits
         w.Put(6, 5);
         for (int32_t r : {0, -1, 31, -32})
             w.PutSigned(r, 6);
         PutFlacFrameFooter(w);
     },
     // 10, 20, then 2x[i-1] - x[i-2] + r: 31, 40, 49, 57, 96, 103
     {10, 20, 31, 40, 49, 57, 96, 103}},
    {"subframe type 20 is silence and the next frame plays",
     {44100, 1, 16, 48, 16},
     [](FlacBitWriter& w) {
         PutConstantFrame(w, 0, 16, 100);
         PutFlacFrameHeader(w, 16, 0, 1);
         w.Put(0, 1);
         // Type 20 is reserved, so the samples can't be known. The frame still takes up its 16
         // places, so that frame 2 plays at 32; the 555 after the header must not be heard.
         w.Put(20, 6);
         w.Put(0, 1);
         w.PutSigned(555, 16);
         PutFlacFrameFooter(w);
         PutConstantFrame(w, 2, 16, 300);
     },
     Join({Repeat(100, 16), Repeat(std::nullopt, 16), Repeat(300, 16)})},
    {"partition order 9: 512 partitions of one residual",
     {44100, 1, 16, 512, 512},
     [](FlacBitWriter& w) {
         PutFlacFrameHeader(w, 512, 0, 0);
         w.Put(0, 1);
         w.Put(8, 6); // fixed, order 0: the residuals are the samples
         w.Put(0, 1);
         w.Put(0, 2);
         w.Put(9, 4);
         for (int i = 0; i < 512; ++i) {
             // 512 samples in 2^9 partitions leave one residual each, so the parameter comes again
             // before every sample. Order 0 has no warm-up, so the first partition holds one as
             // well.
             w.Put(3, 4);
             w.PutRice(i % 7 - 3, 3);
         }
         PutFlacFrameFooter(w);
     },
     [] {
         std::vector<std::optional<int32_t>> v;
         for (int i = 0; i < 512; ++i)
             v.push_back(i % 7 - 3);
         return v;
     }()},
    {"more partitions than samples fail their frame",
     {44100, 1, 16, 32, 16},
     [](FlacBitWriter& w) { PutResidualThenConstant(w, 16, 0, 5, 40, -9); },
     Join({Repeat(std::nullopt, 16), Repeat(-9, 16)})},
    {"reserved residual method fails its frame",
     {44100, 1, 16, 32, 16},
     [](FlacBitWriter& w) { PutResidualThenConstant(w, 16, 2, 0, 20, 77); },
     Join({Repeat(std::nullopt, 16), Repeat(77, 16)})},
    {"garbage between frames is passed over",
     {44100, 1, 16, 32, 16},
     [](FlacBitWriter& w) {
         PutConstantFrame(w, 0, 16, 1000);
         // The garbage holds a false start, 0xFF 0x00, and ends in three 0xFF bytes right before
         // the next frame's own 0xFF 0xF8. A search that moved on by two bytes after each false
         // start would step over the real sync code.
         w.Bytes(std::string("\xFF\x00\x12\xFF\xFF\xFF", 6));
         PutConstantFrame(w, 1, 16, -1000);
     },
     Join({Repeat(1000, 16), Repeat(-1000, 16)})},
    {"a header cut short at the end of the file",
     {44100, 1, 16, 32, 16},
     [](FlacBitWriter& w) {
         PutConstantFrame(w, 0, 16, 5);
         // A sync code and one byte of codes, with the rest of the header and its CRC-8 beyond the
         // end of the file.
         w.Bytes(std::string("\xFF\xF8\x14", 3));
     },
     // Not a frame: the sound ends before it, whatever STREAMINFO's total says.
     Repeat(5, 16)},
    {"mid/side and left/side decorrelate",
     {44100, 2, 16, 2, 1},
     [](FlacBitWriter& w) {
         // Mid/side: M = 5, S = 3: m = 11, left 7, right 4.
         PutFlacFrameHeader(w, 1, 10, 0);
         w.Put(0, 8);
         w.PutSigned(5, 16);
         w.Put(0, 8);
         // The side is a difference of two 16-bit values and needs 17 bits. Halving lost the
         // lowest bit of the sum, which the side's own lowest bit gives back: 2 * 5 + 1 = 11, then
         // (11 + 3) / 2 = 7 and (11 - 3) / 2 = 4.
         w.PutSigned(3, 17);
         PutFlacFrameFooter(w);
         // Right/side: S = -100, R = 50: left -50.
         PutFlacFrameHeader(w, 1, 9, 1);
         w.Put(0, 8);
         // In this assignment the side comes first, so the 17-bit width belongs to the first
         // subframe and the 16-bit width to the second. Left is side plus right: -100 + 50 = -50.
         w.PutSigned(-100, 17);
         w.Put(0, 8);
         w.PutSigned(50, 16);
         PutFlacFrameFooter(w);
     },
     {7, 4, -50, 50}},
    {"the frame's channel count decides, not STREAMINFO's",
     {44100, 2, 16, 4, 4},
     [](FlacBitWriter& w) {
         // Four expected values for a block of 4 mean the stream is opened as mono; with
         // STREAMINFO's two channels there would be eight.
         PutFlacFrameHeader(w, 4, 0, 0); // one channel, says the frame
         w.Put(0, 8);
         w.PutSigned(3, 16);
         PutFlacFrameFooter(w);
     },
     {3, 3, 3, 3}},
    {"20-bit frames decode",
     {44100, 1, 20, 16, 16},
     [](FlacBitWriter& w) {
         PutFlacFrameHeader(w, 16, 0, 0);
         w.Put(0, 8);
         w.PutSigned(-12345, 20);
         PutFlacFrameFooter(w);
     },
     Repeat(-12345, 16)},
    {"a 20-bit frame after a 16-bit one ends the stream",
     {44100, 1, 16, 32, 16},
     [](FlacBitWriter& w) {
         PutConstantFrame(w, 0, 16, 4000);
         // The last argument is the header's sample size code, and 5 stands for 20 bits. The sound
         // ends before this frame, so 16 of the 32 declared samples are left and the open reports
         // a part.
         PutFlacFrameHeader(w, 16, 0, 1, 5);
         w.Put(0, 8);
         w.PutSigned(12345, 20);
         PutFlacFrameFooter(w);
     },
     Repeat(4000, 16),
     kStreamPartOpened},
    {"8-bit frames divide by 127",
     {8000, 1, 8, 3, 3},
     [](FlacBitWriter& w) {
         PutFlacFrameHeader(w, 3, 0, 0);
         w.Put(2, 8); // verbatim
         for (int32_t v : {-128, 127, 1})
             w.PutSigned(v, 8);
         PutFlacFrameFooter(w);
     },
     {-128, 127, 1}},
};

class FlacHandMadeFrames : public ::testing::TestWithParam<HandMadeCase>
{
};

TEST_P(FlacHandMadeFrames, DecodeAsTheFormatSays)
{
    const HandMadeCase& c = GetParam();
    FlacBitWriter w;
    w.Bytes(FlacFileHead(c.info));
    c.frames(w);
    IoTestFolder dir;
    const std::string path = dir.Write("made.flac", w.Data());
    LSoundSource s;
    OpenFlacFile(s, path.c_str());
    // This has to hold before the cast below, which is unchecked: a refused file can come back as
    // a source that is not a FlacSource.
    ASSERT_EQ(s->GetStatus(), c.status);
    // What the open does once it has told the user.
    static_cast<FlacSource*>(s.Get())->SetReaderStatus(kStreamOk);
    // Stops the test before the loop could index `expected` past its end.
    ASSERT_EQ(size_t(s->GetLength()) * size_t(s->GetChannels()), c.expected.size());
    const std::vector<float> got = ReadFrames(s, s->GetLength());
    for (size_t i = 0; i < got.size(); ++i) {
        // An entry without a value wants exact silence. The scale comes from the case's own depth,
        // which is 20 bits in some of them.
        const float want = c.expected[i] ? FlacDepthSampleToFloat(*c.expected[i], c.info.bits) : 0.0f;
        EXPECT_EQ(got[i], want) << "sample " << i;
    }
    EXPECT_EQ(s->GetPosition(), s->GetLength());
}

INSTANTIATE_TEST_SUITE_P(Flac, FlacHandMadeFrames, ::testing::ValuesIn(kHandMade),
                         [](const ::testing::TestParamInfo<HandMadeCase>& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!isalnum(uint8_t(ch)))
                                     ch = '_';
                             return n;
                         });

TEST(FlacStreamEnd, TheFramesGiveTheLengthAndAreDeliveredWhole)
{
    IoTestFolder dir;
    {
        // STREAMINFO's total 0 (unknown): the frames say 16.
        FlacBitWriter w;
        // The zero in fourth place is the total.
        w.Bytes(FlacFileHead({44100, 1, 16, 0, 16}));
        PutConstantFrame(w, 0, 16, 50);
        LSoundSource s;
        OpenFlacFile(s, dir.Write("zero.flac", w.Data()).c_str());
        EXPECT_EQ(s->GetLength(), 16);
        // Asks for 8 frames more than there are: they come as zeros, and the position still counts
        // all 24.
        const std::vector<float> got = ReadFrames(s, 24);
        for (int i = 0; i < 24; ++i)
            EXPECT_EQ(got[size_t(i)], i < 16 ? FlacSampleToFloat(50, 16) : 0.0f) << i;
        EXPECT_EQ(s->GetPosition(), 24);
    }
    {
        // 20 frames of sound in two 16-frame blocks: a read across the end
        // takes the rest of the last block, later reads are silence.
        FlacBitWriter w;
        w.Bytes(FlacFileHead({44100, 1, 16, 20, 16}));
        PutConstantFrame(w, 0, 16, 50);
        PutConstantFrame(w, 1, 16, 60);
        LSoundSource s;
        OpenFlacFile(s, dir.Write("cross.flac", w.Data()).c_str());
        // The total says 20, but the second block is delivered to its end at 32, and only the last
        // 8 of the 40 frames are silence.
        const std::vector<float> first = ReadFrames(s, 40);
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(first[size_t(i)], i < 16 ? FlacSampleToFloat(50, 16) : i < 32 ? FlacSampleToFloat(60, 16) : 0.0f)
                << i;
        // Starts at position 40, past both blocks, and takes the position to 48.
        const std::vector<float> later = ReadFrames(s, 8);
        EXPECT_TRUE(std::all_of(later.begin(), later.end(), [](float v) { return v == 0.0f; }));
        EXPECT_EQ(s->GetPosition(), 48);
    }
}

// Frame starts of a fixed-block file: 0xFF 0xF8 with the first frame's rate
// and sample size codes (the block size code of the last frame differs, the
// channel assignment from frame to frame).
std::vector<size_t> FrameStarts(const std::string& bytes, size_t first)
{
    // `first` must be the offset of a real frame, as its codes are the pattern to match: the low
    // halves of the third and fourth bytes are compared, the high halves (block size and channel
    // assignment) are not. This is a plain byte search, which could also match inside compressed
    // data, so the caller checks the count.
    std::vector<size_t> starts;
    for (size_t i = first; i + 3 < bytes.size(); ++i)
        if (uint8_t(bytes[i]) == 0xFF && uint8_t(bytes[i + 1]) == 0xF8 &&
            (bytes[i + 2] & 0x0F) == (bytes[first + 2] & 0x0F) && (bytes[i + 3] & 0x0F) == (bytes[first + 3] & 0x0F))
            starts.push_back(i);
    return starts;
}

TEST(FlacDamage, TruncatedAndDamagedFilesPlayToTheEnd)
{
    IoTestFolder dir;
    const std::string path = MakeReferenceFlac(dir.Path(), "good", {44100, 2, 16, 2.0, 5, 4096});
    ASSERT_FALSE(path.empty());
    const std::vector<float> want = ToFloats(DecodeWithFlacTool(path, 16), 16);
    ASSERT_EQ(want.size(), size_t(2 * 88200));
    const std::string bytes = ReadBytes(path);
    LSoundSource good;
    OpenFlacFile(good, path.c_str());
    // The good file is opened just to learn where its metadata ends.
    const size_t first = size_t(static_cast<FlacSource*>(good.Get())->FirstFrameOffset());
    const std::vector<size_t> starts = FrameStarts(bytes, first);
    // 88,200 frames in blocks of 4,096 are 21 full blocks and a short one, so 22 starts. A chance
    // match in the audio would make the count wrong and shift the frame numbers used below.
    ASSERT_EQ(starts.size(), size_t((88200 + 4095) / 4096));
    ASSERT_EQ(starts[0], first);
    const LSoundTime block = 4096;

    {
        SCOPED_TRACE("truncated inside frame 10");
        // The cut falls halfway between the starts of frames 10 and 11, so frame 10 keeps its
        // header and loses its end.
        const std::string cut = dir.Write("cut.flac", bytes.substr(0, (starts[10] + starts[11]) / 2));
        LSoundSource s;
        OpenFlacFile(s, cut.c_str());
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        // The last header in the file is frame 10's, whose frame the cut
        // ends: the sound ends with frame 9, as the reference decoders end
        // it, and the file's declared length is there for the notice.
        EXPECT_EQ(s->GetLength(), 10 * block);
        const std::vector<float> got = ReadAll(s);
        EXPECT_EQ(s->GetPosition(), 10 * block);
        EXPECT_EQ(FirstDifference(got, std::vector<float>(want.begin(), want.begin() + 10 * block * 2)), -1);
        LDeclaredLength declared;
        // The length now tells what can be played, 40,960 frames, so the 88,200 that STREAMINFO
        // declares has to be asked for separately.
        ASSERT_TRUE(s->Query(kQueryDeclaredLength, &declared));
        EXPECT_EQ(declared.frames, 88200);
        EXPECT_EQ(declared.codecFrame, block);
    }
    {
        SCOPED_TRACE("frame 7's first subframe of a reserved type");
        // Number 7 fits in one byte, which makes the header 6 bytes long and puts the first
        // subframe header at offset 6. The type lies in bits 1 to 6 of that byte, so 20 << 1 gives
        // type 20 with the other two bits clear.
        std::string damaged = bytes;
        // Header of frame 7: sync, two code bytes, one number byte, CRC-8.
        damaged[starts[7] + 6] = char(20 << 1);
        LSoundSource s;
        OpenFlacFile(s, dir.Write("damaged.flac", damaged).c_str());
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        const std::vector<float> got = ReadAll(s);
        std::vector<float> expect = want;
        // Both channels of the damaged frame turn silent, from 28,672 up to 32,768, and the frames
        // after it keep their places.
        std::fill(expect.begin() + 7 * block * 2, expect.begin() + 8 * block * 2, 0.0f);
        EXPECT_EQ(FirstDifference(got, expect), -1);
    }
    {
        SCOPED_TRACE("bytes overwritten across the start of frame 12");
        std::string damaged = bytes;
        // The 240 bytes cover the tail of frame 11 and the header of frame 12, so one frame is
        // broken and the next can't be found.
        for (size_t i = starts[12] - 40; i < starts[12] + 200; ++i)
            damaged[i] = char(0xA5 ^ i);
        LSoundSource s;
        OpenFlacFile(s, dir.Write("overwritten.flac", damaged).c_str());
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        const std::vector<float> got = ReadAll(s);
        EXPECT_EQ(s->GetPosition(), 88200);
        // Everything before frame 11 still decodes; the frames after the
        // damage decode too, one block earlier since frame 12 is lost.
        std::vector<float> head(got.begin(), got.begin() + 11 * block * 2);
        EXPECT_EQ(FirstDifference(head, std::vector<float>(want.begin(), want.begin() + 11 * block * 2)), -1);
        // Places 12 to 19 of the output hold frames 13 to 20. Place 11 is compared with nothing,
        // as frame 11 lost its tail, and the last places are left out as well.
        std::vector<float> after(got.begin() + 12 * block * 2, got.begin() + 20 * block * 2);
        EXPECT_EQ(FirstDifference(after, std::vector<float>(want.begin() + 13 * block * 2, want.begin() + 21 * block * 2)),
                  -1);
    }
}

TEST(FlacReader, MetadataLayouts)
{
    IoTestFolder dir;
    const std::string path = MakeReferenceFlac(dir.Path(), "meta", {44100, 1, 16, 0.3, 5, 0});
    ASSERT_FALSE(path.empty());
    const std::vector<float> want = ToFloats(DecodeWithFlacTool(path, 16), 16);
    // An ASSERT in here leaves just the lambda, so the layouts after a failed one are still tried.
    auto opensLikeTheOriginal = [&](const std::string& file, int64_t firstFrame) {
        LSoundSource s;
        OpenFlacFile(s, file.c_str());
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        auto* flac = dynamic_cast<FlacSource*>(s.Get());
        ASSERT_NE(flac, nullptr);
        if (firstFrame >= 0) {
            EXPECT_EQ(flac->FirstFrameOffset(), firstFrame);
        }
        EXPECT_EQ(FirstDifference(ReadAll(s), want), -1);
    };
    {
        SCOPED_TRACE("STREAMINFO alone");
        const std::string bare = dir.Path() + "/bare.flac";
        ASSERT_TRUE(RunReferenceTool({"cp", path, bare}));
        ASSERT_TRUE(RunReferenceTool({"metaflac", "--remove-all", "--dont-use-padding", bare}));
        // 4 bytes of "fLaC", 4 of block header and 34 of STREAMINFO put the first frame at 42.
        opensLikeTheOriginal(bare, 42);
    }
    {
        SCOPED_TRACE("seek table, comments, picture, application and padding");
        const std::string rich = dir.Path() + "/rich.flac";
        const std::string png = dir.Path() + "/cover.png";
        ASSERT_TRUE(RunReferenceTool({"cp", path, rich}));
        ASSERT_TRUE(RunReferenceTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=red:s=8x8", "-frames:v",
                                      "1", "-y", png}));
        ASSERT_TRUE(RunReferenceTool({"metaflac", "--add-seekpoint=0.1s", "--set-tag=TITLE=x",
                                      "--import-picture-from=" + png, "--add-padding=3000", rich}));
        // The audio starts where the reference tool says its metadata ends.
        std::string list;
        ASSERT_TRUE(RunReferenceTool({"metaflac", "--list", rich}, &list));
        EXPECT_NE(list.find("type: 6 (PICTURE)"), std::string::npos);
        EXPECT_NE(list.find("type: 3 (SEEKTABLE)"), std::string::npos);
        const std::string bytes = ReadBytes(rich);
        // Uses the file the first block left in the folder, so that block has to run before this
        // one.
        const std::string bareBytes = ReadBytes(dir.Path() + "/bare.flac");
        // The frames are what remains of the bare file after its 42 bytes, and they are the tail
        // of the rich file too. The comparison below proves that the metadata edits left them
        // unchanged, byte for byte.
        const size_t audio = bytes.size() - (bareBytes.size() - 42);
        ASSERT_EQ(bytes.substr(audio), bareBytes.substr(42));
        opensLikeTheOriginal(rich, int64_t(audio));

        SCOPED_TRACE("two ID3v2 tags before the stream");
        // A tag is a 10-byte header and its content. The size holds 7 bits per byte, so 01 01
        // means 128 + 1 = 129, where plain bytes would give 257. The lengths 15 and 10 are passed
        // because the strings contain zero bytes.
        std::string tagged = std::string("ID3\x03\x00\x00\x00\x00\x00\x05hello", 15) +
                             std::string("ID3\x04\x00\x00\x00\x00\x01\x01", 10) + std::string(129, 'x') + bytes;
        opensLikeTheOriginal(dir.Write("tagged.flac", tagged), int64_t(audio + 15 + 10 + 129));
    }
}

TEST(FlacReader, RefusedAndSuspectFilesGetTheirStatus)
{
    IoTestFolder dir;
    const std::string head = FlacFileHead({44100, 1, 16, 16, 16});
    FlacBitWriter frame;
    PutConstantFrame(frame, 0, 16, 5);
    std::string notLast = head;
    // Byte 4 opens the first block header: the top bit marks the last block and the rest is the
    // type, 0 for STREAMINFO. Clearing it makes the reader expect another block.
    notLast[4] = 0; // STREAMINFO no longer the last block
    std::string zeroRate = head;
    // STREAMINFO starts at byte 8 and its 20-bit rate 10 bytes later, in bytes 18, 19 and the
    // upper half of byte 20. The lower half belongs to the channel count and depth, so it is kept.
    zeroRate[18] = zeroRate[19] = 0;
    zeroRate[20] = char(uint8_t(zeroRate[20]) & 0x0F);
    const struct
    {
        const char* name;
        std::string bytes;
        uint8_t status;
        // Whether a FlacSource comes back at all. In these cases it doesn't when the file fails
        // before STREAMINFO is complete, and does when the fault lies further on.
        bool flacSource;
    } cases[] = {
        {"neither fLaC nor ID3", "RIFF" + head.substr(4), kStreamBadFormat, false},
        {"empty", "", kStreamBadFormat, false},
        {"ID3 tag with nothing after it", std::string("ID3\x03\x00\x00\x00\x00\x00\x02zz", 12), kStreamBadFormat, false},
        {"first block not STREAMINFO", head.substr(0, 4) + char(0x81) + head.substr(5), kStreamBadFormat, false},
        {"file ends inside STREAMINFO", head.substr(0, 30), kStreamBadFormat, false},
        {"second STREAMINFO", notLast + std::string("\x80\x00\x00\x22", 4) + head.substr(8) + frame.Data(),
         kStreamBadFormat, true},
        {"file ends inside the metadata", notLast + std::string("\x81\x00\x10\x00", 4) + "abc", kStreamBadFormat, true},
        {"file ends before a block header", notLast, kStreamBadFormat, true},
        {"sample rate 0", zeroRate + frame.Data(), kStreamBadFormat, true},
        {"sound", head + frame.Data(), kStreamOk, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LSoundSource s;
        OpenFlacFile(s, dir.Write("x.flac", c.bytes).c_str());
        EXPECT_EQ(s->GetStatus(), c.status);
        EXPECT_EQ(dynamic_cast<FlacSource*>(s.Get()) != nullptr, c.flacSource);
        // Whatever came back can be read without harm.
        std::vector<float> buffer(64 * s->GetChannels());
        // Reading, seeking and reading again must work whatever the status, since a refused file
        // still gives a source that can be called.
        s->Read(buffer.data(), 64);
        s->Seek(3);
        s->Read(buffer.data(), 64);
    }
    LSoundSource rate;
    OpenFlacFile(rate, dir.Write("rate.flac", zeroRate + frame.Data()).c_str());
    // The rate bits in this file are zero, so 44,100 can't come from the header: it is what the
    // source reports in place of a rate of 0.
    EXPECT_EQ(rate->GetRate(), 44100);

    LSoundSource missing;
    OpenFlacFile(missing, dir.File("gone.flac").c_str());
    EXPECT_EQ(missing->GetStatus(), kStreamCannotOpen);
}

// The channel state of 8 channels is larger than a limit of a few
// megabytes above what the process uses: it is refused, and the stream
// reports it and plays silence instead of decoding without it.
TEST(FlacReaderDeathTest, ChannelStateBeyondTheMemoryLimitIsRefused)
{
    IoTestFolder dir;
    FlacBitWriter w;
    w.Bytes(FlacFileHead({44100, 8, 16, 16, 16}));
    // Channel assignment 7 means eight independent channels, hence the eight constant subframes
    // below.
    PutFlacFrameHeader(w, 16, 7, 0);
    for (int c = 0; c < 8; ++c) {
        w.Put(0, 8);
        w.PutSigned(1000, 16);
    }
    PutFlacFrameFooter(w);
    const std::string path = dir.Write("eight.flac", w.Data());
    {
        // First without a limit: the file opens and its eighth channel plays, so silence in the
        // limited run comes from the refused memory and not from the file.
        LSoundSource s;
        OpenFlacFile(s, path.c_str());
        ASSERT_EQ(s->GetStatus(), kStreamOk);
        EXPECT_EQ(ReadFrames(s, 1)[7], FlacSampleToFloat(1000, 16));
    }
    // The body runs in a child process, so the lowered limit dies with it. The limit is the size
    // of the process, the first number in statm times the page size, plus 3 MiB. The buffer is
    // allocated before that and filled with 1.0, so silence has to be written. Exit code 0 stands
    // for all three results together: the out-of-memory status, 16 frames of zeros and a position
    // of 16.
    EXPECT_EXIT(
        {
            std::vector<float> buffer(16 * 8, 1.0f);
            std::ifstream statm("/proc/self/statm");
            uint64_t pages = 0;
            statm >> pages;
            struct rlimit limit;
            getrlimit(RLIMIT_DATA, &limit);
            limit.rlim_cur = pages * uint64_t(sysconf(_SC_PAGESIZE)) + 3 * 1024 * 1024;
            setrlimit(RLIMIT_DATA, &limit);
            LSoundSource s;
            OpenFlacFile(s, path.c_str());
            s->Read(buffer.data(), 16);
            const bool silent = std::all_of(buffer.begin(), buffer.end(), [](float v) { return v == 0.0f; });
            _exit(s->GetStatus() == kStreamOutOfMemory && silent && s->GetPosition() == 16 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
