#include "effects/processors/auto_gain.h"

#include "audio/storage/cache_streams.h"
#include "audio/stream/peak_limiter.h"
#include "core/files/app_folders.h"
#include "core/settings/settings_store.h"
#include "core/threads/task_context.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr float kResultLimit = 32767.0f / 32768.0f;

int Index(int level)
{
    return level + 128;
}

// Writes all of size bytes; false on any shortfall (a full disk included).
bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads up to size bytes; the count read.
size_t ReadUpTo(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, p + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

bool ReadFlag(const char* section, const char* name, bool absent)
{
    char text[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, absent ? "1" : "", text);
    if (text[0] == '\0')
        return absent;
    return text[0] != '0';
}

} // namespace

signed char AgcClamp(int value)
{
    if (value >= 128)
        return 127;
    if (value <= -127)
        return LdB<signed char>::kSilence;
    return static_cast<signed char>(value);
}

signed char AgcBlockLevel(double meanSquare)
{
    if (!(meanSquare > 0.0))
        return LdB<signed char>::kSilence;
    const double db = std::trunc(10.0 * std::log10(2.0 * meanSquare));
    return AgcClamp(static_cast<int>(std::clamp(db, -1000.0, 1000.0)));
}

double AgcDrcSlope(uint32_t ratio)
{
    static const double kSlopes[7] = {0.0, -0.5, -0.666666, -0.333333, -0.75, -0.8, -1.0};
    return ratio < 7 ? kSlopes[ratio] : -0.5;
}

void AgcSettings::Read(const char* from)
{
    if (from && *from)
        section = from;
    const char* s = section.c_str();
    trim = ReadFlag(s, "bTrim", false);
    lowCut = ReadSettingInt(s, "iLowCut", 450);
    deEss = ReadSettingInt(s, "iDeEss", 2200);
    agcMax = LdB<signed char>(AgcClamp(ReadSettingInt(s, "dbAGCMax", 2)));
    agcMin = LdB<signed char>(AgcClamp(ReadSettingInt(s, "dbAGCMin", -8)));
    // Only a stored "0..." turns DRC off; an absent or empty value leaves it on.
    drcEnabled = ReadFlag(s, "bDRCEnable", true);
    drcThreshold = LdB<signed char>(AgcClamp(ReadSettingInt(s, "dbDRCThreshold", -9)));
    drcLimit = LdB<signed char>(AgcClamp(ReadSettingInt(s, "dbDRCLimit", 2)));
    drcRatio = static_cast<uint32_t>(ReadSettingInt(s, "eDRCRatio", 1));
}

void AgcSettings::Write(const char* to)
{
    if (to && *to)
        section = to;
    const char* s = section.c_str();
    WriteSettingInt(s, "dbAGCMax", agcMax.value);
    WriteSettingInt(s, "dbAGCMin", agcMin.value);
    WriteSettingString(kSettingsCurrentUser, s, "bTrim", trim ? "1" : "0");
    WriteSettingInt(s, "iLowCut", lowCut);
    WriteSettingInt(s, "iDeEss", deEss);
    WriteSettingString(kSettingsCurrentUser, s, "bDRCEnable", drcEnabled ? "1" : "0");
    if (drcEnabled) {
        WriteSettingInt(s, "dbDRCThreshold", drcThreshold.value);
        WriteSettingInt(s, "dbDRCLimit", drcLimit.value);
        WriteSettingInt(s, "eDRCRatio", static_cast<int32_t>(drcRatio));
    }
}

signed char AgcReferenceLevel(const uint32_t* h)
{
    uint64_t total = 0;
    for (int level = -127; level <= 127; ++level)
        total += h[Index(level)];
    // Drop levels from the bottom while more than an eighth lies above them.
    const uint64_t eighth = (total + 8) / 8;
    uint64_t above = total;
    int p = -127;
    while (p < 127 && above - h[Index(p)] > eighth) {
        above -= h[Index(p)];
        ++p;
    }
    const int lower = p > -113 ? p - 15 : -127;
    uint64_t within = 0;
    for (int level = lower; level <= 127; ++level)
        within += h[Index(level)];
    const uint64_t half = (within + 2) / 2;
    int reference = lower;
    while (reference < 127 && within - h[Index(reference)] > half) {
        within -= h[Index(reference)];
        ++reference;
    }
    return AgcClamp(reference);
}

void AgcBuildDrcTable(signed char t, signed char l, double s, signed char* table)
{
    auto round = [](double v) { return AgcClamp(static_cast<int>(std::lround(std::clamp(v, -1000.0, 1000.0)))); };
    const signed char below = round(t * s);
    int x = -128;
    for (; x < t; ++x)
        table[Index(x)] = below;
    double v = t * s;
    for (; x < l && x <= 127; ++x) {
        table[Index(x)] = round(v);
        v += s;
    }
    for (; x <= 127; ++x) {
        table[Index(x)] = round(v);
        v -= 1.0;
    }
}

AgcLevelFollower::AgcLevelFollower(LdB<signed char> agcMax, LdB<signed char> agcMin)
    : lower_(AgcClamp(-agcMax.value)), upper_(AgcClamp(-agcMin.value))
{
    histogram_[Index(0)] = kRing;
}

void AgcLevelFollower::Push(signed char v)
{
    const signed char old = ring_[index_];
    --histogram_[Index(old)];
    if (old >= pivot_)
        --count_;
    ring_[index_] = v;
    ++histogram_[Index(v)];
    if (v >= pivot_)
        ++count_;
    index_ = (index_ + 1) % kRing;
    while (count_ <= kK && pivot_ > -127) {
        --pivot_;
        count_ += static_cast<int>(histogram_[Index(pivot_)]);
    }
    while (count_ - static_cast<int>(histogram_[Index(pivot_)]) > kK && pivot_ < 127) {
        count_ -= static_cast<int>(histogram_[Index(pivot_)]);
        ++pivot_;
    }
    Smooth();
}

void AgcLevelFollower::Advance()
{
    index_ = (index_ + 1) % kRing;
    Smooth();
}

void AgcLevelFollower::Smooth()
{
    const signed char e = ring_[index_];
    // Rises with a time constant of K blocks, falls with one of the whole ring.
    if (e > output_ && pivot_ > output_ && output_ < upper_) {
        accumulator_ += (pivot_ - accumulator_) / kK;
        output_ = static_cast<signed char>(std::trunc(accumulator_));
    }
    if (e < output_ && pivot_ < output_ && output_ > lower_) {
        accumulator_ += (pivot_ - accumulator_) / kRing;
        output_ = static_cast<signed char>(std::trunc(accumulator_));
    }
    if (output_ == -128)
        output_ = -127;
}

// Replays the samples file with the gain of every block ramping towards its
// target; the descriptors are the stream's own duplicates.
class AgcGainStream : public LSoundSourceBase
{
public:
    AgcGainStream(int32_t rate, uint8_t channels, int samples, int levels, LSoundTime length, LSoundTime blocks,
                  int32_t block, const std::vector<signed char>& corrections, const signed char* drc,
                  const AgcLevelFollower& follower)
        : LSoundSourceBase(rate, channels, kPeakBoundUnknown), samples_(samples), levels_(levels), length_(length),
          follower_(follower), blocks_(blocks), block_(block), corrections_(corrections),
          record_(channels), gains_(channels, 0.0f), increments_(channels, 0.0f)
    {
        std::copy(drc, drc + 256, drc_);
        if (samples_ < 0 || levels_ < 0)
            SetStatus(kStreamCannotOpen);
    }
    ~AgcGainStream() override
    {
        if (samples_ >= 0)
            close(samples_);
        if (levels_ >= 0)
            close(levels_);
    }

    // Pre-loads the follower with the first second (and one block) of
    // records; the gains start at the first block's target, or at silence
    // when trimming so that the first block fades in.
    void Prime(bool trim)
    {
        LSoundTime taken = 0;
        for (int i = 0; i < AgcLevelFollower::kRing + 1; ++i) {
            if (taken < blocks_ && NextRecord()) {
                ++taken;
                follower_.Push(RecordLevel());
            } else {
                follower_.Advance();
            }
        }
        for (int c = 0; c < channels_; ++c)
            gains_[c] = trim ? 0.0f : Target(c);
    }

    // Reads the next record into record_ with the corrections added; false
    // when it is incomplete.
    bool NextRecord()
    {
        if (channels_ == 0)
            return false;
        if (ReadUpTo(levels_, record_.data(), record_.size()) != record_.size())
            return false;
        for (int c = 0; c < channels_; ++c)
            record_[c] = AgcClamp(record_[c] + corrections_[c]);
        return true;
    }
    signed char RecordLevel() const
    {
        if (channels_ == 0)
            return LdB<signed char>::kSilence;
        return channels_ > 1 ? std::max(record_[0], record_[1]) : record_[0];
    }

    void Read(float* out, LSoundTime frames) override
    {
        position_ += frames;
        const size_t want = static_cast<size_t>(frames) * channels_;
        std::fill(out, out + want, 0.0f);
        if (status_ != kStreamOk || frames <= 0)
            return;
        // A short read leaves silence behind what was read.
        ReadUpTo(samples_, out, want * sizeof(float));
        LSoundTime at = 0;
        while (at < frames) {
            if (left_ <= 0)
                StartBlock();
            const LSoundTime k = std::min(left_, frames - at);
            for (LSoundTime f = 0; f < k; ++f)
                for (int c = 0; c < channels_; ++c) {
                    out[(at + f) * channels_ + c] *= gains_[c];
                    gains_[c] += increments_[c];
                }
            at += k;
            left_ -= k;
        }
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }

private:
    float Target(int c) const
    {
        const int a = AgcClamp(-follower_.Output());
        const int b = AgcClamp(corrections_[c] + a);
        const int cur = follower_.Current();
        const int g = AgcClamp(b + drc_[Index(AgcClamp(a + cur))]);
        return LdB<signed char>(static_cast<signed char>(g)).Amplitude();
    }

    void StartBlock()
    {
        for (int c = 0; c < channels_; ++c) {
            if (blocks_ <= 1)
                increments_[c] = -gains_[c] / static_cast<float>(block_); // the last block fades out
            else
                increments_[c] = (Target(c) - gains_[c]) / static_cast<float>(block_ + block_ / 2);
        }
        --blocks_;
        if (blocks_ > AgcLevelFollower::kRing && NextRecord())
            follower_.Push(RecordLevel());
        else
            follower_.Advance();
        left_ = block_;
    }

    int samples_;
    int levels_;
    LSoundTime position_ = 0;
    LSoundTime length_;
    AgcLevelFollower follower_;
    signed char drc_[256];
    LSoundTime blocks_;
    int32_t block_;
    LSoundTime left_ = 0;
    std::vector<signed char> corrections_;
    std::vector<signed char> record_;
    std::vector<float> gains_;
    std::vector<float> increments_;
};

AgcTempFileSource::AgcTempFileSource(const std::string& path, int32_t rate, uint8_t channels)
    : LSoundSourceBase(rate, channels, kPeakBoundUnknown), path_(path)
{
    fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0 && flock(fd_, LOCK_SH | LOCK_NB) != 0) {
        close(fd_);
        fd_ = -1;
    }
    struct stat st;
    if (fd_ >= 0 && channels > 0 && fstat(fd_, &st) == 0)
        length_ = st.st_size / (static_cast<LSoundTime>(channels) * 4);
    if (fd_ < 0)
        SetStatus(kStreamCannotOpen);
}

AgcTempFileSource::~AgcTempFileSource()
{
    if (fd_ >= 0)
        close(fd_);
    unlink(path_.c_str());
}

void AgcTempFileSource::Read(float* buffer, LSoundTime frames)
{
    position_ += frames;
    if (frames <= 0)
        return;
    const size_t want = static_cast<size_t>(frames) * channels_ * sizeof(float);
    const size_t got = fd_ >= 0 ? ReadUpTo(fd_, buffer, want) : 0;
    std::memset(reinterpret_cast<char*>(buffer) + got, 0, want - got);
}

void AgcTempFileSource::Seek(LSoundTime frame)
{
    position_ = frame;
    if (fd_ >= 0)
        lseek(fd_, std::max<LSoundTime>(frame, 0) * channels_ * 4, SEEK_SET);
}

AgcEngine::AgcEngine(const LSoundSource& input, const AgcSettings& settings)
    : trim_(settings.trim), agcMax_(settings.agcMax), agcMin_(settings.agcMin), current_(input)
{
    if (settings.drcEnabled) {
        drcThreshold_ = settings.drcThreshold.value;
        drcSlope_ = AgcDrcSlope(settings.drcRatio);
        drcLimit_ = settings.drcLimit.value;
    }
    Initialise(settings.lowCut, settings.deEss);
}

AgcEngine::~AgcEngine()
{
    RemoveTempFile(samples_);
    RemoveTempFile(levels_);
    if (output_.fd >= 0)
        close(output_.fd);
    output_.fd = -1;
    // Before the result stream owns it, the output file is the engine's.
    if (!outputHandedOver_ && !output_.path.empty())
        unlink(output_.path.c_str());
    current_.Release();
}

bool AgcEngine::CreateTempFile(TempFile& file)
{
    std::string folder;
    GetCachesFolder(folder);
    std::string pattern = folder + "/0XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    // Private to this user, like the folder it is in.
    int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        unlink(path.data());
        return false;
    }
    file.path = path.data();
    file.fd = fd;
    return true;
}

void AgcEngine::RemoveTempFile(TempFile& file)
{
    if (file.fd >= 0)
        close(file.fd);
    file.fd = -1;
    if (!file.path.empty())
        unlink(file.path.c_str());
    file.path.clear();
}

void AgcEngine::Fail()
{
    failed_ = true;
    state_ = 0;
}

void AgcEngine::Initialise(int32_t lowCut, int32_t deEss)
{
    if (current_.IsEmpty() || current_->GetStatus() != kStreamOk)
        return;
    const int32_t rate = current_->GetRate();
    inputLength_ = current_->GetLength();
    channels_ = current_->GetChannels();
    if (rate <= 0 || inputLength_ <= 0 || channels_ < 1)
        return;
    if (!CreateTempFile(samples_) || !CreateTempFile(levels_)) {
        Fail();
        return;
    }
    const double twoPi = 2.0 * M_PI;
    aLowCut_ = static_cast<float>((1.0 - std::exp(-twoPi * lowCut / rate)) * 256.0);
    aDeEss_ = static_cast<float>((1.0 - std::exp(-twoPi * deEss / rate)) * 256.0);
    LSoundTime b = std::min<LSoundTime>(rate / 50, inputLength_);
    block_ = static_cast<int32_t>(std::clamp<LSoundTime>(b, 20, 8192));
    buffer_.assign(static_cast<size_t>(block_) * channels_, 0.0f);
    s1_.assign(channels_, 0.0f);
    s2_.assign(channels_, 0.0f);
    histograms_.assign(static_cast<size_t>(256) * channels_, 0);
    corrections_.assign(channels_, 0);
    state_ = 1;
}

LSoundSource AgcEngine::Run(LTaskContext& task)
{
    if (state_ == 0) {
        LSoundSource out;
        if (failed_)
            CreateErrorSource(out, kStreamInputMissing);
        return out;
    }
    task.SetStatusText("Performing Automatic Gain Control", 0);
    task.SetStatusText("Please wait...", 1);
    while (!task.IsCancelled()) {
        const bool more = Step();
        task.SetProgress(progress_);
        if (!more)
            break;
    }
    if (failed_) {
        LSoundSource out;
        CreateErrorSource(out, kStreamInputMissing);
        return out;
    }
    current_->Seek(0);
    return current_;
}

bool AgcEngine::Step()
{
    if (state_ == 0 || current_.IsEmpty())
        return false;
    const LSoundTime position = current_->GetPosition();
    const LSoundTime n = std::min<LSoundTime>(current_->GetLength() - position, block_);
    if (n < 0)
        return false;
    current_->Read(buffer_.data(), n);
    if (state_ == 1)
        return AnalyseBlock(n);
    return RenderBlock(n);
}

bool AgcEngine::AnalyseBlock(LSoundTime n)
{
    progress_ = static_cast<double>(current_->GetPosition() - n) / (2.0 * static_cast<double>(inputLength_));
    if (!WriteAll(samples_.fd, buffer_.data(), static_cast<size_t>(n) * channels_ * sizeof(float))) {
        Fail();
        return false;
    }
    std::vector<signed char> record(channels_);
    for (int c = 0; c < channels_; ++c) {
        float s1 = s1_[c], s2 = s2_[c];
        double sum = 0.0;
        for (LSoundTime f = 0; f < n; ++f) {
            const float x = buffer_[f * channels_ + c];
            // One-pole high pass at the low cut, plus its part above the
            // de-ess corner once more: sibilants weigh up to 6 dB more.
            const float y1 = x - s1 / 256.0f;
            const float y2 = y1 - s2 / 256.0f;
            s1 += aLowCut_ * y1;
            s2 += aDeEss_ * y2;
            const float d = y1 + y2;
            sum += static_cast<double>(d) * d;
        }
        s1_[c] = s1;
        s2_[c] = s2;
        const signed char level = AgcBlockLevel(n > 0 ? sum / static_cast<double>(n) : 0.0);
        record[c] = AgcClamp(level + 12);
        ++histograms_[static_cast<size_t>(c) * 256 + Index(level)];
    }
    if (!WriteAll(levels_.fd, record.data(), record.size())) {
        Fail();
        return false;
    }
    if (current_->GetPosition() < inputLength_)
        return true;
    if (!BuildGainStream()) {
        Fail();
        return false;
    }
    state_ = 2;
    return true;
}

bool AgcEngine::BuildGainStream()
{
    for (int c = 0; c < channels_; ++c)
        corrections_[c] = AgcClamp(-AgcReferenceLevel(&histograms_[static_cast<size_t>(c) * 256]));
    LSoundTime blocks = (inputLength_ + block_ - 1) / block_;
    LSoundTime length = inputLength_;
    const LSoundTime remainder = inputLength_ % block_;

    signed char drc[256];
    AgcBuildDrcTable(drcThreshold_, drcLimit_, drcSlope_, drc);

    std::vector<signed char> record(channels_);
    auto recordLevel = [&] { return channels_ > 1 ? std::max(record[0], record[1]) : record[0]; };
    auto readRecordAt = [&](LSoundTime index) {
        return pread(levels_.fd, record.data(), record.size(), static_cast<off_t>(index * channels_)) ==
               static_cast<ssize_t>(record.size());
    };
    LSoundTime startBlock = 0;
    if (trim_) {
        const int loudest = channels_ > 1 ? std::max(corrections_[0], corrections_[1]) : corrections_[0];
        const signed char trimLevel = std::min<signed char>(AgcClamp(loudest - 23), -48);
        bool first = true;
        while (blocks > 2) {
            if (!readRecordAt(blocks - 2) || recordLevel() > trimLevel)
                break;
            --blocks;
            length -= (first && remainder != 0) ? remainder : block_;
            first = false;
        }
        signed char startLevel = static_cast<signed char>(static_cast<uint8_t>(trimLevel + 8));
        if (startLevel >= -47)
            startLevel = -48;
        LSoundTime index = 0;
        for (; index < blocks; ++index)
            if (!readRecordAt(index) || recordLevel() > startLevel)
                break;
        // One quiet block stays before the first loud one.
        startBlock = index > 0 ? index - 1 : 0;
        if (index >= blocks)
            startBlock = blocks; // nothing loud: everything goes
        blocks -= startBlock;
        length = std::max<LSoundTime>(0, length - startBlock * block_);
    }
    if (lseek(levels_.fd, static_cast<off_t>(startBlock * channels_), SEEK_SET) < 0 ||
        lseek(samples_.fd, static_cast<off_t>(startBlock * block_ * channels_ * 4), SEEK_SET) < 0)
        return false;

    // The stream reads through its own descriptors (sharing the offsets set
    // above), so it stays readable whatever becomes of the engine.
    int samples = fcntl(samples_.fd, F_DUPFD_CLOEXEC, 0);
    int levels = fcntl(levels_.fd, F_DUPFD_CLOEXEC, 0);
    auto* stream = new AgcGainStream(current_->GetRate(), static_cast<uint8_t>(channels_), samples, levels, length,
                                     blocks, block_, corrections_, drc, AgcLevelFollower(agcMax_, agcMin_));
    current_ = LSoundSource(stream);
    if (stream->GetStatus() != kStreamOk)
        return false;
    stream->Prime(trim_);
    return true;
}

bool AgcEngine::RenderBlock(LSoundTime n)
{
    const LSoundTime length = current_->GetLength();
    progress_ = 0.5 + static_cast<double>(current_->GetPosition() - n) / (2.0 * static_cast<double>(inputLength_));
    if (output_.fd < 0 && output_.path.empty() && !CreateTempFile(output_)) {
        Fail();
        return false;
    }
    if (!WriteAll(output_.fd, buffer_.data(), static_cast<size_t>(n) * channels_ * sizeof(float))) {
        Fail();
        return false;
    }
    if (current_->GetPosition() < length)
        return true;
    const int32_t rate = current_->GetRate();
    current_.Release();
    close(output_.fd);
    output_.fd = -1;
    auto* file = new AgcTempFileSource(output_.path, rate, static_cast<uint8_t>(channels_));
    outputHandedOver_ = true;
    LSoundSource result(file);
    if (file->GetStatus() != kStreamOk) {
        Fail();
        return false;
    }
    PeakLimiterProcess(kResultLimit).CreateStream(current_, result);
    return false;
}
