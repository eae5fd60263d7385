/*
 * Pairs two box readers on the same file, one for the video track and one for the sound track, so
 * that seeking the picture leaves the place in the sound alone. Packets and audio seeks go to the
 * sound reader, while the methods here work out picture facts from the video track's tables and
 * headers. Open must come first; a query whose track is missing answers with a fallback value.
 */
#include "audio/io/mp4/movie_file_reader.h"

#include <cmath>

bool LMovieFileReader::Open(const char* path, LTaskContext* ctx)
{
    // Both halves are tried whatever the other gives, so a file with sound alone still opens.
    const bool video = video_.Open(path) && video_.ReadBoxes(ctx) && video_.ReadingTrack();
    const bool audio = audio_.Open(path) && audio_.ReadBoxes(ctx) && audio_.ReadingTrack();
    return video || audio;
}

bool LMovieFileReader::SeekVideo(int64_t ms)
{
    LMP4Track* t = VideoTrack();
    if (!t)
        return false;
    // Milliseconds become track ticks, cut to a whole tick: at 600 ticks a second, 41 ms is 24.6
    // and seeks to 24.
    t->SeekToTime(int64_t(std::trunc(double(t->timescale) * double(ms) / 1000.0)));
    return true;
}

int64_t LMovieFileReader::GetVideoCodec()
{
    LMP4Track* t = VideoTrack();
    return t ? int64_t(t->videoCodec) : -1;
}

int64_t LMovieFileReader::GetAudioCodec()
{
    return AudioTrack() ? int64_t(audio_.GetAudioCodec()) : -1;
}

bool LMovieFileReader::GetVideoSize(uint32_t* width, uint32_t* height, uint32_t* aspectNum,
                                    uint32_t* aspectDen)
{
    LMP4Track* t = VideoTrack();
    if (!t)
        return false;
    *width = t->width;
    *height = t->height;
    *aspectNum = t->aspectNum;
    *aspectDen = t->aspectDen;
    return true;
}

double LMovieFileReader::GetVideoFrameRate()
{
    LMP4Track* t = VideoTrack();
    if (!t || t->mediaDuration == 0)
        return 0.0;
    uint64_t samples = t->TotalSamples();
    // Without a time table the size table's count stands in; 300 samples at 600 ticks a second
    // over 6000 ticks give 30 frames a second.
    if (samples == 0)
        samples = t->sampleCount;
    return double(samples) * double(t->timescale) / double(t->mediaDuration);
}

int64_t LMovieFileReader::GetDurationMs()
{
    const uint32_t scale = video_.ReadingTrack() ? video_.MovieTimescale() : audio_.MovieTimescale();
    const uint64_t duration = video_.ReadingTrack() ? video_.MovieDuration() : audio_.MovieDuration();
    if (scale == 0)
        return 0;
    return int64_t(__int128(duration) * 1000 / scale);
}

int32_t LMovieFileReader::GetRotation()
{
    LMP4Track* t = VideoTrack();
    if (!t)
        return 0;
    // Columns 0 and 1 are 16.16, column 2 is 2.30.
    auto value = [](const int32_t* m, int i) { return double(m[i]) / (i % 3 == 2 ? 1073741824.0 : 65536.0); };
    const int32_t* a = video_.MovieMatrix();
    const int32_t* b = t->matrix;
    // A track matrix of nothing but zeros counts as the identity, so the movie matrix alone
    // decides.
    bool unset = true;
    for (int i = 0; i < 9; i++)
        unset = unset && b[i] == 0;
    double m[9];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) {
            double sum = 0;
            for (int k = 0; k < 3; k++)
                sum += value(a, r * 3 + k) * (unset ? (k == c ? 1.0 : 0.0) : value(b, k * 3 + c));
            m[r * 3 + c] = sum;
        }
    double degrees = std::atan2(m[1], m[0]) * 180.0 / M_PI;
    if (degrees < 0)
        degrees += 360.0;
    // The remainder folds a rounded 360 back to 0, as with 359.7 degrees.
    return int32_t(std::lround(degrees)) % 360;
}

int64_t LMovieFileReader::GetVideoSampleEndMs()
{
    LMP4Track* t = VideoTrack();
    if (!t || t->timescale == 0)
        return -1;
    uint64_t last = t->current; // the 0-based sample whose end is summed to
    if (t->syncSamples.empty()) {
        // Past the last sample there is no end to tell.
        if (t->current >= t->TotalSamples())
            return kNoVideoTime;
    } else {
        bool found = false;
        for (uint32_t s : t->syncSamples)
            if (s > t->current) {
                last = uint64_t(s) - 1;
                found = true;
                break;
            }
        if (!found)
            return kNoVideoTime;
    }
    uint64_t sum = 0, sample = 0;
    // Sums ticks to the end of sample last: with 10 samples of 100 ticks and then 5 of 200, last =
    // 12 gives 1000 + 3 x 200 = 1600.
    for (const LMP4TimeEntry& e : t->times) {
        if (sample + e.count > last) {
            sum += (last - sample + 1) * e.delta;
            sample = last + 1;
            break;
        }
        sum += uint64_t(e.count) * e.delta;
        sample += e.count;
    }
    // A table that ends first gives its total.
    if (sum == UINT64_MAX)
        return kNoVideoTime;
    return int64_t(__int128(sum) * 1000 / t->timescale);
}

int64_t LMovieFileReader::GetAudioLength()
{
    if (audioLength_ < 0)
        audioLength_ = audio_.GetAudioLength();
    return audioLength_;
}
