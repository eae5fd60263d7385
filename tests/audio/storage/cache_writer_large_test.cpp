// Renders an hour of stereo (1.27 GB of floats); labelled "large" and run by hand.
#include "audio/storage/cache_writer.h"
#include "storage_fixture.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A looped table of stereo frames, cheap to read.
class LoopSource : public LSoundSourceBase
{
public:
    explicit LoopSource(LSoundTime length) : LSoundSourceBase(44100, 2, kPeakBoundUnit), length_(length)
    {
        table_.resize(2 * 4410);
        for (size_t i = 0; i < table_.size(); ++i)
            table_[i] = float(int(i % 2001) - 1000) / 1000.0f;
    }
    void Read(float* buffer, LSoundTime frames) override
    {
        for (LSoundTime f = 0; f < frames;) {
            const size_t i = size_t((position_ + f) % 4410);
            const size_t n = std::min<size_t>(4410 - i, size_t(frames - f));
            memcpy(buffer + 2 * f, table_.data() + 2 * i, n * 2 * sizeof(float));
            f += LSoundTime(n);
        }
        position_ += frames;
    }
    LSoundTime GetPosition() override { return position_; }
    LSoundTime GetLength() override { return length_; }
    void Seek(LSoundTime frame) override { position_ = frame; }

private:
    std::vector<float> table_;
    LSoundTime length_;
    LSoundTime position_ = 0;
};

int64_t StatusBytes(const char* name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size())) * 1024;
    return -1;
}

class CacheWriterLarge : public StorageFixture
{
};

// The writers hold fixed buffers: an hour's render leaves the resident size
// where it was, give or take 32 MB.
TEST_F(CacheWriterLarge, AnHourRenderKeepsResidentMemoryFlat)
{
    const LSoundTime frames = 44100LL * 3600;
    std::ofstream("/proc/self/clear_refs") << "5"; // the high-water mark starts from here
    const int64_t before = StatusBytes("VmRSS");
    ASSERT_GT(before, 0);
    LSoundSource source(new LoopSource(frames));
    LCutListAudio target;
    ASSERT_EQ(RenderStreamToAudio(nullptr, {&target, source.Get()}), 0);
    const int64_t peak = StatusBytes("VmHWM");
    EXPECT_LT(peak - before, 32 << 20) << "grew by " << (peak - before) / (1 << 20) << " MB";
    const uint16_t id = target.GetSegments().front().id;
    EXPECT_EQ(SizeOf(PathOf(id, ".aud")), frames * 8);
    EXPECT_EQ(SizeOf(PathOf(id, ".grf")), (frames + 255) / 256 * 8);
}

} // namespace
