/*
 * Checks the spectrogram cache from column arithmetic to file contents: a build job transforms the
 * audio of a cut list into an .fft file beside the .aud cache, and a reader hands the columns back
 * at the current position. The fixture keeps the samples it wrote, so each column can be
 * recomputed independently and compared bit for bit. Most tests write a cache, make a list over
 * it, run the job to its end and only then read. Others disturb that path with a cleared flag, a
 * different hop, a stop request, a reader running beside the job or an older header.
 */
#include "audio/storage/cache_streams.h"
#include "audio/storage/spectrogram_cache.h"
#include "audio/stream/fft.h"
#include "audio/stream/fft_buffer.h"
#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_types.h"
#include "core/files/sdf_writer.h"
#include "storage_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <map>
#include <vector>

namespace {

// Window length in frames. It must stay 2 to the power of the order 10 used below; a transform of
// this size gives kW / 2 = 512 bins.
constexpr int64_t kW = 1024;

class SpectrogramCache : public StorageFixture
{
protected:
    // A cache of interleaved samples and the list over it.
    void MakeCache(uint16_t id, uint32_t rate, int channels, const std::vector<float>& samples)
    {
        // The .aud file is bare interleaved floats with no header; rate and channel count come
        // from WriteFormat. A failed ASSERT returns from this helper only, not from the calling
        // test.
        FILE* f = fopen(PathOf(id, ".aud").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(samples.data(), sizeof(float), samples.size(), f);
        fclose(f);
        WriteFormat(id, rate, static_cast<uint32_t>(channels));
        data_[id] = samples;
    }

    static std::vector<float> Sines(int64_t frames, int channels, double cyclesPerFrame0,
                                    double cyclesPerFrame1)
    {
        // A tone falls near bin cyclesPerFrame * 1024, so 0.05 peaks around 51.2. The small
        // sawtooth, at most 0.016 with a period of 17 frames, adds content away from the tone.
        // Every channel after the first uses cyclesPerFrame1.
        std::vector<float> s(static_cast<size_t>(frames * channels));
        for (int64_t i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                s[static_cast<size_t>(i * channels + c)] = static_cast<float>(
                    0.5 * std::sin(2 * M_PI * (c ? cyclesPerFrame1 : cyclesPerFrame0) * i) +
                    0.001 * static_cast<double>(i % 17));
        return s;
    }

    // The column as an independent computation: Hamming-windowed frames from
    // the column start, each channel transformed, the bins summed.
    void Expected(uint16_t id, int channels, int64_t start, float gain, std::vector<float>* re,
                  std::vector<float>* im)
    {
        // An id that MakeCache never stored would get an empty entry here and so yield a silent
        // column instead of an error.
        const std::vector<float>& s = data_[id];
        std::vector<float> frames(static_cast<size_t>(kW * channels), 0.0f);
        for (size_t i = 0; i < frames.size(); ++i) {
            // Start counts frames while the buffers count samples, hence the factor. Frames past
            // the end of the sound are taken as zeros.
            const size_t at = static_cast<size_t>(start * channels) + i;
            frames[i] = at < s.size() ? s[at] : 0.0f;
            if (gain != 1.0f)
                frames[i] *= gain;
        }
        LFFT fft;
        fft.Init(10);
        const std::vector<float> window = MakeHammingWindow(kW);
        re->assign(kW / 2, 0.0f);
        im->assign(kW / 2, 0.0f);
        std::vector<float> r(kW), m(kW);
        // The channels are added as complex values, not as magnitudes, so equal tones in opposite
        // phase cancel out. Keep this order of operations: the tests compare the sums with exact
        // float equality.
        for (int c = 0; c < channels; ++c) {
            LFFTBuffer::LoadWindowedChannel(r.data(), m.data(), frames.data(), kW, window.data(), channels,
                                            c);
            fft.Forward(r.data(), m.data());
            for (int64_t b = 0; b < kW / 2; ++b) {
                (*re)[b] += r[b];
                (*im)[b] += m[b];
            }
        }
    }

    // Order and window belong together: 2^10 = 1024.
    LSpectrogramSettings Settings(int64_t hop = 256)
    {
        LSpectrogramSettings s;
        s.order = 10;
        s.window = kW;
        s.hop = hop;
        return s;
    }

    // Builds the columns that cover frames start to end and waits up to a minute for the thread.
    // The job holds plain pointers to the list and notify, so both must outlive it. The signal
    // alone only says that the thread has ended; IsFinished tells a complete run from a stopped
    // one.
    void RunJob(const LCutListAudio& list, int64_t start, int64_t end, int64_t hop = 256,
                LSpectrogramNotify* notify = nullptr)
    {
        LSpectrogramBuildJob job(Settings(hop), &list, start, end, notify);
        job.Start(kThreadPriorityNormal);
        ASSERT_EQ(LNullTaskContext().Wait(job.FinishedSignal(), 60000), kWaitReady);
        EXPECT_TRUE(job.IsFinished());
    }

    // Samples by cache id, as written by MakeCache and read back by Expected.
    std::map<uint16_t, std::vector<float>> data_;
};

// Counts finished columns and can stop the job from inside the callback. Only the counter is
// atomic, so stopAfter and job must be set before the job starts; stopAfter 0 means never stop.
struct CountingNotify : LSpectrogramNotify
{
    void ColumnFinished() override
    {
        ++columns;
        if (stopAfter > 0 && columns == stopAfter)
            job->Stop();
    }
    std::atomic<int> columns{0};
    int stopAfter = 0;
    LThread* job = nullptr;
};

} // namespace

TEST(SpectrumGrid, ColumnsStartsAndDisplayMapping)
{
    struct Case
    {
        int64_t frames, hop, columns, remainder;
        std::vector<int64_t> starts;
    } cases[] = {
        {kW, 256, 1, 0, {0}},
        {kW + 1000, 256, 4, 1, {0, 256, 512, 769}},
        {kW + 100, 256, 1, 0, {0}},
        {kW + 4096, 512, 9, 0, {0, 512, 1024, 1536, 2048, 2560, 3072, 3584, 4096}},
        {0, 256, 1, 0, {0}},
    };
    // The expected counts follow (frames - 1024) / hop + 1, rounded down, with at least one
    // column. For 2024 frames at hop 256 that is 1000 / 256 = 3, plus 1. Sounds shorter than a
    // window, even empty ones, still have one column.
    for (const Case& c : cases) {
        SpectrumColumnGrid grid;
        LSpectrogramSettings s;
        s.hop = c.hop;
        grid.MakeForFrames(c.frames, s, 44100, 1);
        EXPECT_EQ(grid.columns, c.columns) << c.frames;
        EXPECT_EQ(grid.remainder, c.remainder) << c.frames;
        for (size_t i = 0; i < c.starts.size(); ++i)
            EXPECT_EQ(grid.ColumnStart(static_cast<int64_t>(i)), c.starts[i]) << c.frames << " column " << i;
        // Each column's display start maps back to it, and the mapping never
        // goes backwards.
        for (int64_t col = 0; col < grid.columns; ++col)
            EXPECT_EQ(grid.ColumnOf(grid.DisplayStart(col)), col) << c.frames << " column " << col;
        for (int64_t p = 1; p < c.frames; ++p)
            ASSERT_GE(grid.ColumnOf(p), grid.ColumnOf(p - 1)) << c.frames << " frame " << p;
    }
    SpectrumColumnGrid grid;
    LSpectrogramSettings s;
    grid.MakeForFrames(kW + 1000, s, 44100, 1);
    // A column is shown from the middle hop of its window, (1024 - 256) / 2 = 384 frames after its
    // start. The last column is placed from the end of the sound instead: 2024 - 640 = 1384, not
    // 769 + 384.
    EXPECT_EQ(grid.DisplayStart(1), 256 + 384);
    EXPECT_EQ(grid.DisplayStart(3), kW + 1000 - (kW - 384));
    EXPECT_EQ(grid.NextDisplayStart(3), kW + 1000);
    // The spare frames are spread by the quotient, so the last column starts at
    // 769 and the frames from 1152 on already map to it.
    EXPECT_EQ(grid.ColumnOf(1151), 2);
    EXPECT_EQ(grid.ColumnOf(1152), 3);
}

TEST_F(SpectrogramCache, FileLayoutAndColumnsMatchTheTransform)
{
    const int64_t frames = kW + 1000;
    MakeCache(1, 22050, 1, Sines(frames, 1, 0.05, 0));
    LCutListAudio list;
    MakeCacheFileCutList(1, &list);
    ASSERT_EQ(list.GetLength(), frames);
    RunJob(list, 0, frames);

    const std::string path = PathOf(1, ".fft");
    // One flag byte, then 512 real and 512 imaginary floats: 4097 bytes for a mono column. The
    // records follow a header of 124 bytes.
    const int64_t record = 1 + kW * 4;
    EXPECT_EQ(SizeOf(path), 124 + 4 * record);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // the user's alone, like every cache file
    {
        int fd = open(path.c_str(), O_RDONLY);
        LBufferedFile file(fd);
        LSDFReader reader;
        ASSERT_TRUE(reader.Open(&file, 0xFFFFFFFFu));
        EXPECT_EQ(reader.Flags(), 1);
        LSDFChunkIterator it;
        ASSERT_TRUE(reader.BeginRoot(&it));
        std::vector<std::pair<uint16_t, uint32_t>> chunks;
        // BeginRoot already stands on the first chunk, so the body must run before Next is called.
        do {
            uint32_t v = 0;
            reader.ReadUInt32(it.Current(), &v);
            chunks.emplace_back(it.Current().id, v);
        } while (it.Next());
        // The values match the rate, channel count, order, hop and number of columns; chunk 8
        // marks the columns as stored unscaled. Order counts too, since the vectors are compared
        // element by element.
        std::vector<std::pair<uint16_t, uint32_t>> expected = {{1, 22050}, {2, 1}, {3, 10},
                                                               {4, 256},   {7, 4}, {8, 1}};
        EXPECT_EQ(chunks, expected);
        close(fd);
    }
    std::vector<uint8_t> bytes = ReadBytes(path);
    // The flags lie at 124, 4221, 8318 and 12415; a 1 marks a complete column.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(bytes[124 + c * record], 1) << c;

    LSpectrumReader reader(Settings(), &list);
    std::vector<float> re(kW / 2), im(kW / 2), er, ei;
    const int64_t starts[] = {0, 256, 512, 769};
    // Read returns the distance from the current position to the next column's display start.
    // These starts are 0, 640, 896 and 1384, so the moves are 640, 256, 488 and 640, which add up
    // to the 2024 frames.
    const int64_t moves[] = {640, 256, 488, frames - 1384};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(reader.Read({re.data(), nullptr, im.data()}), moves[c]) << c;
        Expected(1, 1, starts[c], 1.0f, &er, &ei);
        EXPECT_EQ(re, er) << c;
        EXPECT_EQ(im, ei) << c;
    }
    EXPECT_EQ(reader.Position(), frames);
    EXPECT_EQ(reader.Read({re.data(), nullptr, im.data()}), 0); // past the end

    // Back to a frame shown by column 1.
    reader.Seek(700);
    // Frame 700 lies between the display starts 640 and 896, so the read gives column 1 whole but
    // moves only the 196 frames left of it.
    EXPECT_EQ(reader.Read({re.data(), nullptr, im.data()}), 896 - 700);
    Expected(1, 1, 256, 1.0f, &er, &ei);
    EXPECT_EQ(re, er);
}

TEST_F(SpectrogramCache, StereoColumnsSumTheChannelsComplexBins)
{
    const int64_t frames = 4 * kW;
    MakeCache(2, 44100, 2, Sines(frames, 2, 0.03, 0.11));
    LCutListAudio list;
    MakeCacheFileCutList(2, &list);
    RunJob(list, 0, frames);
    LSpectrumReader reader(Settings(), &list);
    SpectrumColumnGrid grid;
    grid.MakeForFrames(frames, Settings(), 44100, 2);
    std::vector<float> re(kW / 2), im(kW / 2), er, ei;
    // No seek is needed: each successful read leaves the position at the next column's display
    // start, so the loop meets the columns in order.
    for (int64_t c = 0; c < grid.columns; ++c) {
        ASSERT_GT(reader.Read({re.data(), nullptr, im.data()}), 0) << c;
        Expected(2, 2, grid.ColumnStart(c), 1.0f, &er, &ei);
        ASSERT_EQ(re, er) << c;
        ASSERT_EQ(im, ei) << c;
    }
    // Both tones are there: bins near 0.03 x 1024 and 0.11 x 1024.
    EXPECT_GT(std::hypot(re[31], im[31]), 0.05f);
    EXPECT_GT(std::hypot(re[113], im[113]), 0.05f);
}

TEST_F(SpectrogramCache, UnfinishedRecordIsNotAvailable)
{
    const int64_t frames = kW + 1000;
    MakeCache(3, 22050, 1, Sines(frames, 1, 0.05, 0));
    LCutListAudio list;
    MakeCacheFileCutList(3, &list);
    RunJob(list, 0, frames);
    // Clear the flag of column 1; its data stays complete.
    int fd = open(PathOf(3, ".fft").c_str(), O_RDWR);
    const uint8_t zero = 0;
    // The flag of record 1 sits right after the 124 header bytes and the 4097 bytes of record 0.
    ASSERT_EQ(pwrite(fd, &zero, 1, 124 + 1 + kW * 4), 1);
    close(fd);

    LSpectrumReader reader(Settings(), &list);
    std::vector<float> re(kW / 2), im(kW / 2);
    EXPECT_EQ(reader.Read({re.data(), nullptr, im.data()}), 640);
    const std::vector<float> column0 = re;
    EXPECT_EQ(reader.Read({re.data(), nullptr, im.data()}), 0);
    EXPECT_EQ(re, column0); // buffers as they were
    // A missing column does not move the reader, so the same read can be tried again once the
    // column exists.
    EXPECT_EQ(reader.Position(), 640);

    // A restarted builder computes only the missing column.
    CountingNotify notify;
    RunJob(list, 0, frames, 256, &notify);
    EXPECT_EQ(notify.columns.load(), 1);
    // The reader opened before the rebuild finds the new column without being made again, and
    // moves from 640 to 896.
    EXPECT_EQ(reader.Read({re.data(), nullptr, im.data()}), 256);
}

TEST_F(SpectrogramCache, MismatchedHopIsRejectedAndRebuilt)
{
    const int64_t frames = 3 * kW;
    MakeCache(4, 22050, 1, Sines(frames, 1, 0.05, 0));
    LCutListAudio list;
    MakeCacheFileCutList(4, &list);
    RunJob(list, 0, frames, 256);

    SpectrumColumnGrid grid;
    // At hop 512 the 3072 frames make 5 columns, against 9 in the file built at hop 256.
    grid.MakeForFrames(frames, Settings(512), 22050, 1);
    EXPECT_FALSE(CheckSpectrumFileHeader(&grid, PathOf(4, ".fft").c_str()));
    LSpectrumReader wrongHop(Settings(512), &list);
    // Filled with 5 to show the clearing. A file of the wrong layout zeroes the buffers, whereas a
    // single missing column leaves them untouched.
    std::vector<float> re(kW / 2, 5.0f), im(kW / 2, 5.0f);
    EXPECT_EQ(wrongHop.Read({re.data(), nullptr, im.data()}), 0);
    EXPECT_EQ(re[0], 0.0f); // cleared

    RunJob(list, 0, frames, 512);
    EXPECT_TRUE(CheckSpectrumFileHeader(&grid, PathOf(4, ".fft").c_str()));
    // The size is exact, so nothing of the longer 9-column file may remain behind the 5 new
    // records.
    EXPECT_EQ(SizeOf(PathOf(4, ".fft")), 124 + grid.columns * (1 + kW * 4));
    LSpectrumReader rightHop(Settings(512), &list);
    EXPECT_GT(rightHop.Read({re.data(), nullptr, im.data()}), 0);
}

TEST_F(SpectrogramCache, LastColumnOfTwoMinutesLeavesASparseFile)
{
    const int64_t frames = 120 * 44100;
    // The cache itself is made sparse: only its length matters here.
    int fd = open(PathOf(5, ".aud").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
    // Two channels of 4-byte floats per frame.
    ASSERT_EQ(ftruncate(fd, frames * 2 * 4), 0);
    close(fd);
    WriteFormat(5, 44100, 2);
    LCutListAudio list;
    MakeCacheFileCutList(5, &list);
    CountingNotify notify;
    // Asking for the last frame alone builds just the last column, whose record lies at the far
    // end of the file.
    RunJob(list, frames - 1, frames, 256, &notify);
    EXPECT_EQ(notify.columns.load(), 1);

    SpectrumColumnGrid grid;
    grid.MakeForFrames(frames, Settings(), 44100, 2);
    struct stat st;
    ASSERT_EQ(stat(PathOf(5, ".fft").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 124 + grid.RecordOffset(grid.columns));
    // The grid has 20668 columns. Stereo records must be longer than the mono 4097 bytes, which
    // would give only about 85 million in all.
    EXPECT_GT(st.st_size, 150 * 1000 * 1000);
    // st_blocks counts units of 512 bytes actually allocated, so this bound fails if the records
    // before the last were filled in rather than left as a hole.
    EXPECT_LT(static_cast<int64_t>(st.st_blocks) * 512, 1024 * 1024);

    LSpectrumReader reader(Settings(), &list);
    std::vector<float> re(kW / 2), im(kW / 2);
    // A hole reads as zeros, so its flag byte says "not complete" without anyone having written
    // it.
    EXPECT_EQ(reader.Read({re.data(), nullptr, im.data()}), 0); // column 0 is a hole
    reader.Seek(frames - 10);
    EXPECT_EQ(reader.Read({re.data(), nullptr, im.data()}), 10);
}

TEST_F(SpectrogramCache, SilenceGainAndStopRequests)
{
    const int64_t frames = 3 * kW;
    MakeCache(6, 22050, 1, Sines(frames, 1, 0.05, 0));
    LCutListAudio one;
    MakeCacheFileCutList(6, &one);
    LCutListAudio list = one;
    list.InsertSilence(0, 500);
    list.ScaleGain(0.5f);

    CountingNotify stopper;
    {
        LSpectrogramBuildJob job(Settings(), &list, 0, list.GetLength(), &stopper);
        // Set before Start, since the callback reads both fields from the job's thread.
        stopper.stopAfter = 3;
        stopper.job = &job;
        job.Start(kThreadPriorityNormal);
        ASSERT_EQ(LNullTaskContext().Wait(job.FinishedSignal(), 60000), kWaitReady);
        EXPECT_FALSE(job.IsFinished());
    }
    // The stop request made during the third callback takes effect before another column is
    // finished, though more remain.
    EXPECT_EQ(stopper.columns.load(), 3);

    RunJob(list, 0, list.GetLength());
    LSpectrumReader reader(Settings(), &list);
    std::vector<float> re(kW / 2, 1.0f), im(kW / 2, 1.0f), er, ei;
    // The inserted silence is a segment of its own: the read covers all its 500 frames at once and
    // overwrites the ones in the buffers with zeros.
    EXPECT_EQ(reader.Read({re.data(), nullptr, im.data()}), 500);
    EXPECT_EQ(re, std::vector<float>(kW / 2, 0.0f));
    EXPECT_GT(reader.Read({re.data(), nullptr, im.data()}), 0);
    // Expected scales the samples, while the file keeps unscaled bins that are scaled on reading.
    // Exact equality still holds because 0.5 is a power of two and halving loses no float
    // precision; a gain such as 0.3 could differ in the last bits.
    Expected(6, 1, 0, 0.5f, &er, &ei);
    EXPECT_EQ(re, er);
}

TEST_F(SpectrogramCache, ReaderBesideTheBuilderNeverTakesAHalfWrittenColumn)
{
    const int64_t frames = 60 * 22050;
    MakeCache(7, 22050, 2, Sines(frames, 2, 0.021, 0.07));
    LCutListAudio list;
    MakeCacheFileCutList(7, &list);
    SpectrumColumnGrid grid;
    grid.MakeForFrames(frames, Settings(), 22050, 2);

    LSpectrogramBuildJob job(Settings(), &list, 0, frames, nullptr);
    job.Start(kThreadPriorityNormal);
    std::vector<float> re(kW / 2), im(kW / 2), er, ei;
    int checked = 0;
    bool done = false;
    while (!done) {
        // Sampled before the pass, not after it, so that one full pass runs once the job has
        // ended. That last pass finds every column, which is why checked must reach at least
        // grid.columns.
        done = job.FinishedSignal().IsSet();
        LSpectrumReader reader(Settings(), &list);
        for (int64_t c = 0; c < grid.columns; ++c) {
            reader.Seek(grid.DisplayStart(c));
            // Not written yet; a later pass looks again. Whatever does come back must already be
            // the whole column, so it is compared exactly below.
            if (reader.Read({re.data(), nullptr, im.data()}) == 0)
                continue;
            Expected(7, 2, grid.ColumnStart(c), 1.0f, &er, &ei);
            ASSERT_EQ(re, er) << c;
            ASSERT_EQ(im, ei) << c;
            ++checked;
        }
    }
    EXPECT_TRUE(job.IsFinished());
    EXPECT_GE(checked, grid.columns);
}

// One cache id under two segments of different gains: the file holds the
// columns once, unscaled, and each segment reads them at its own gain.
TEST_F(SpectrogramCache, TwoSegmentsOfOneIdReadAtTheirOwnGains)
{
    const int64_t frames = 4 * kW;
    MakeCache(8, 22050, 1, Sines(frames, 1, 0.05, 0));
    LCutListAudio one;
    MakeCacheFileCutList(8, &one);
    LCutListAudio quiet = one;
    quiet.ScaleGain(0.5f);
    LCutListAudio list = one;
    list.Insert(frames, quiet);
    // The segments share one id and touch, but must stay separate because their gains differ.
    ASSERT_EQ(list.GetSegments().size(), 2u);
    // The half-gain segment builds the file first: the full-gain one must not
    // inherit its scaling.
    RunJob(quiet, 0, frames);
    RunJob(list, 0, list.GetLength());

    LSpectrumReader reader(Settings(), &list);
    std::vector<float> loud(kW / 2), loudIm(kW / 2), soft(kW / 2), softIm(kW / 2), er, ei;
    ASSERT_GT(reader.Read({loud.data(), nullptr, loudIm.data()}), 0);
    Expected(8, 1, 0, 1.0f, &er, &ei);
    EXPECT_EQ(loud, er);
    reader.Seek(frames);
    ASSERT_GT(reader.Read({soft.data(), nullptr, softIm.data()}), 0);
    // 0.05 * 1024 = 51.2, cut to bin 51.
    const int64_t peak = 0.05 * kW; // the sine's bin
    const double a = std::hypot(loud[peak], loudIm[peak]);
    const double b = std::hypot(soft[peak], softIm[peak]);
    ASSERT_GT(a, 0.1); // the sine, not leakage
    // Half the gain is 20 * log10(2), about 6.02 dB.
    EXPECT_NEAR(20 * std::log10(a / b), 20 * std::log10(2.0), 1e-4);
}

// A file written before columns were stored unscaled names no chunk 8: it
// is thrown away and built again.
TEST_F(SpectrogramCache, FileWithoutTheUnscaledMarkIsRebuilt)
{
    const int64_t frames = 2 * kW;
    MakeCache(9, 22050, 1, Sines(frames, 1, 0.05, 0));
    LCutListAudio list;
    MakeCacheFileCutList(9, &list);
    {
        // This file gets a header only and no column records.
        int fd = open(PathOf(9, ".fft").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        LFileHandle handle(fd);
        LSDFWriter writer;
        ASSERT_TRUE(writer.Open(&handle, kSDFTypeCache, kSDFFlagsDefault) && writer.WriteUInt32(1, 22050) &&
                    writer.WriteUInt32(2, 1) && writer.WriteUInt32(3, 10) && writer.WriteUInt32(4, 256) &&
                    writer.WriteUInt32(7, 4) && writer.Close());
    }
    SpectrumColumnGrid grid;
    grid.MakeForFrames(frames, Settings(), 22050, 1);
    EXPECT_FALSE(CheckSpectrumFileHeader(&grid, PathOf(9, ".fft").c_str()));
    RunJob(list, 0, frames);
    EXPECT_TRUE(CheckSpectrumFileHeader(&grid, PathOf(9, ".fft").c_str()));
    LSpectrumReader reader(Settings(), &list);
    std::vector<float> re(kW / 2), im(kW / 2);
    // The handmade file held no columns, so a successful read must come from the rebuilt one.
    EXPECT_GT(reader.Read({re.data(), nullptr, im.data()}), 0);
}
