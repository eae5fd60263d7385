/*
 * Turns the magnitudes of one channel's spectrogram into gain masks with a neural network, and can
 * then strengthen or soften those masks. A model installs its component and loads the network into
 * a worker; the worker must be pointed at a channel before it is run. The worker and its input
 * tensor can serve several channels in turn, while spectra, masks and past magnitudes belong to
 * the channel, so one channel's context does not reach another. The vocal model may rework the
 * finished masks in its post-processing step.
 */
#include "neural/separation/separation_model.h"

#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "neural/runtime/model_component.h"
#include "neural/runtime/separation_network.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr uint64_t kColumns = kSeparationBatchFrames;
// Cancellation is asked at every 16th block, bin row and tensor index.
constexpr uint64_t kCancelStride = 16;

// A null task counts as one that is not cancelled.
bool Cancelled(LTaskContext* task)
{
    return task && task->IsCancelled();
}

} // namespace

bool KRSeparationSpectrogram::Allocate(uint64_t frameCount, uint64_t n)
{
    // The counts are set before the arrays exist, so after a failed allocation they do not prove
    // that there is storage.
    frames = frameCount;
    size = n;
    return re.Allocate(frameCount * n) && im.Allocate(frameCount * n);
}

bool KRSeparationMasks::Allocate(uint64_t frameCount, uint64_t n)
{
    frames = frameCount;
    size = n;
    if (!values.Allocate(frameCount * n))
        return false;
    // A gain of 1 passes everything, so a mask that the mode leaves unwritten stays neutral.
    std::fill(values.Get(), values.Get() + frameCount * n, 1.0f);
    return true;
}

KRSeparationWorker::KRSeparationWorker(std::unique_ptr<NeuralNetwork> network_, uint64_t bins_, uint64_t first,
                                       uint64_t last, uint32_t mode_)
    : bins(bins_), firstFrame(first), lastFrame(last), network(std::move(network_)), mode(mode_)
{
}

// Has to come before Run, which fails on null pointers. The worker only borrows the channel's
// members, so the channel must stay in place while it runs. In split mode one pass over
// spectrogram A serves both masks.
void KRSeparationWorker::Point(KRSeparationChannel* channel)
{
    spectrogram = mode == kSeparationIsolate ? &channel->spectrogramB : &channel->spectrogramA;
    maskA = &channel->maskA;
    maskB = &channel->maskB;
    history = &channel->history;
}

// Lays the magnitudes out bin by bin in rows of 128 columns and reads the network's answer in the
// same layout: index i is bin i / 128, column i % 128.
uint32_t KRSeparationWorker::Run(LTaskContext* task)
{
    progress = 0;
    if (!history || !spectrogram || !maskA || !maskB || !maskA->values.Get() || !maskB->values.Get() ||
        lastFrame < firstFrame)
        return 2;
    const uint64_t size = bins * kColumns;
    if (!history->Get() && !history->Allocate(size))
        return 2;
    float* past = history->Get();
    const uint64_t n = lastFrame - firstFrame + 1;
    const uint64_t blocks = (n + kColumns - 1) / kColumns;
    // Only a range shorter than 128 frames is padded. With 50 frames pad is 78: old columns
    // 50..127 move to 0..77 and the new frames take 78..127.
    const uint64_t pad = n < kColumns ? kColumns - n : 0;
    const uint64_t entries = maskA->size;

    for (uint64_t block = 0; block < blocks; ++block) {
        if (block % kCancelStride == 0 && Cancelled(task))
            return 1;
        if (tensor.Count() != size && !tensor.Allocate(size))
            return 2;
        float* in = tensor.Get();
        const uint64_t base = firstFrame + block * kColumns;
        // lastFrame is inclusive, hence the + 1.
        const uint64_t count = std::min(kColumns, lastFrame + 1 - base);

        // A short batch needs context before its frames, and which earlier
        // frames fill it is our choice: the ones just before the batch, in
        // time order. The history holds the latest 128 frames in time order,
        // so moving it left by n puts them in the columns before the new ones
        // (zeros while the history is new).
        for (uint64_t b = 0; pad > 0 && b < bins; ++b) {
            if (b % kCancelStride == 0 && Cancelled(task))
                return 1;
            float* row = past + b * kColumns;
            // Source and target overlap when count is below pad, which memmove allows and memcpy
            // does not.
            memmove(row, row + count, pad * sizeof(float));
            memcpy(in + b * kColumns, row, pad * sizeof(float));
        }
        for (uint64_t b = 0; b < bins; ++b) {
            if (b % kCancelStride == 0 && Cancelled(task))
                return 1;
            for (uint64_t f = 0; f < count; ++f) {
                const float* re = spectrogram->Re(base + f);
                const float* im = spectrogram->Im(base + f);
                const float magnitude =
                    re && im && base + f < spectrogram->frames ? std::sqrt(re[b] * re[b] + im[b] * im[b]) : 0.0f;
                const uint64_t i = b * kColumns + (pad + f) % kColumns;
                // Kept in the history as well as in the tensor, as context for a later short
                // batch.
                past[i] = magnitude;
                in[i] = magnitude;
            }
        }
        if (!network)
            return 2;
        network->SetInput(in, size);
        network->Forward();
        progress = double(block) / double(blocks);
        if (block % kCancelStride == 0 && Cancelled(task))
            return 1;

        const float* out = network->GetOutput();
        const uint64_t produced = out && network->outputLayer ? network->outputLayer->outputSize : 0;
        for (uint64_t i = 0; i < size; ++i) {
            if (i % kCancelStride == 0 && Cancelled(task))
                return 1;
            const uint64_t c = i % kColumns;
            // Context columns have no frame in this batch; without this test c - pad would wrap
            // around.
            if (c < pad)
                continue;
            const uint64_t frame = base + (c - pad);
            if (frame >= maskA->frames || frame >= maskB->frames)
                continue;
            const uint64_t b = i / kColumns;
            // An entry the network did not produce counts as 0.
            float v = i < produced ? out[i] : 0.0f;
            // Isolate mode maps -1..1 to 0..1: an output of 0.2 becomes 0.6, and mask B then gets
            // 0.4.
            if (mode == kSeparationIsolate)
                v = (v + 1.0f) * 0.5f;
            // In split mode the masks get v and 1 - v, so until post-processing changes them the
            // two results add up to the input.
            if (mode == kSeparationReduce || mode == kSeparationSplit) {
                float* m = maskA->Frame(frame);
                m[b] = v;
                m[entries - 1 - b] = v;
            }
            if (mode == kSeparationIsolate || mode == kSeparationSplit) {
                float* m = maskB->Frame(frame);
                m[b] = 1.0f - v;
                m[entries - 1 - b] = 1.0f - v;
            }
        }
    }
    return Cancelled(task) ? 1 : 0;
}

KRSeparationModel::KRSeparationModel(uint8_t channelCount_, uint32_t mode_, const char* component)
    : outputA(new LNullSoundSink()), outputB(new LNullSoundSink()), channelCount(channelCount_), mode(mode_),
      scale(channelCount_, 0.0f), channels(channelCount_), component_(component)
{
}

KRSeparationModel::~KRSeparationModel() = default;

void KRSeparationModel::GetFrameSizes(uint32_t* hop_, uint32_t* fftSize_) const
{
    *hop_ = kSeparationHop;
    *fftSize_ = kSeparationFftSize;
}

// Only a failed install sets componentUnavailable. A cancelled task, an incomplete network or a
// failed load also gives null but leaves the flag alone, which lets the caller tell these cases
// apart.
std::unique_ptr<KRSeparationWorker> KRSeparationModel::CreateWorker(LTaskContext* task, uint64_t bins_,
                                                                    uint64_t first, uint64_t last, uint32_t mode_)
{
    std::string folder;
    if (!InstallModelComponent(task, component_, folder)) {
        componentUnavailable = true;
        return nullptr;
    }
    const std::string path = JoinPath(folder.c_str(), component_, ".nn");
    if (stopsWhenCancelled_ && Cancelled(task))
        return nullptr;
    auto network = std::make_unique<NeuralSeparationNetwork>();
    if (!network->IsComplete() || network->Load(task, path.c_str()) != 0)
        return nullptr;
    if (stopsWhenCancelled_ && Cancelled(task))
        return nullptr;
    return std::make_unique<KRSeparationWorker>(std::move(network), bins_, first, last, mode_);
}

KRVocalSeparationModel::KRVocalSeparationModel(uint8_t channelCount_, uint32_t mode_)
    : KRSeparationModel(channelCount_, mode_, kVocalSeparationComponent)
{
}

// Any strength other than 0 or 2 leaves the masks as the network made them.
uint32_t KRVocalSeparationModel::PostProcessMasks(LTaskContext* task, uint8_t channel)
{
    if ((strength != 0 && strength != 2) || channel >= channels.size())
        return 0;
    const float g = strength == 0 ? 0.8f : 1.2f;
    KRSeparationChannel& c = channels[channel];
    // A short last batch has fewer frames than the masks have room for; only those in use are
    // touched.
    const uint64_t frames = framesPerBatch;
    if (mode == kSeparationReduce || mode == kSeparationSplit) {
        // Mask A keeps the music: enhance its complement, the voice.
        auto invert = [&] {
            const uint64_t count = std::min(frames, c.maskA.frames) * c.maskA.size;
            float* m = c.maskA.values.Get();
            for (uint64_t i = 0; m && i < count; ++i)
                m[i] = 1.0f - m[i];
        };
        invert();
        const uint32_t result = EnhanceMasks(task, c.maskA, frames, g);
        // Undone before the result is looked at, so mask A holds the music's gains again even
        // after a cancel.
        invert();
        if (result != 0)
            return result;
    }
    if (mode == kSeparationIsolate || mode == kSeparationSplit)
        return EnhanceMasks(task, c.maskB, frames, g);
    return 0;
}

KRDrumSeparationModel::KRDrumSeparationModel(uint8_t channelCount_, uint32_t mode_)
    : KRSeparationModel(channelCount_, mode_, kDrumSeparationComponent)
{
    stopsWhenCancelled_ = true;
}

KRVoiceCleaningModel::KRVoiceCleaningModel(uint8_t channelCount_, uint32_t mode_)
    : KRSeparationModel(channelCount_, mode_, kNoisyVoiceComponent)
{
}

// Works in place in two passes: the first scales the marked bins frame by frame, the second
// stretches with one range taken over all frames. A cancel between or during them leaves the masks
// partly changed.
uint32_t EnhanceMasks(LTaskContext* task, KRSeparationMasks& masks, uint64_t frames, float g)
{
    frames = std::min(frames, masks.frames);
    const uint64_t n = masks.size;
    const uint64_t half = n / 2;
    if (!masks.values.Get() || half == 0)
        return 0;
    std::vector<uint8_t> marked(half);
    for (uint64_t f = 0; f < frames; ++f) {
        if (Cancelled(task))
            return 1;
        float* m = masks.Frame(f);
        for (uint64_t k = 0; k < half; ++k)
            marked[k] = m[k] >= 0.95f;
        // In increasing order: marks made here are seen by later k.
        for (uint64_t k = 1; k < half / 2; ++k) {
            if (!marked[k])
                continue;
            for (uint64_t h = 2 * k; h < half; h *= 2) {
                marked[h - 1] = 1;
                marked[h] = 1;
                if (h + 1 < half)
                    marked[h + 1] = 1;
            }
        }
        for (uint64_t k = 1; k < half; ++k) {
            if (!marked[k])
                continue;
            // The cap matters for factors above 1: with 1.2, a gain of 0.97 would become 1.164 and
            // is held at 1.
            m[k] = std::min(g * m[k], 1.0f);
            m[n - 1 - k] = std::min(g * m[n - 1 - k], 1.0f);
        }
    }
    float low = 3.4028235e38f, high = -3.4028235e38f;
    for (uint64_t f = 0; f < frames; ++f) {
        const float* m = masks.Frame(f);
        for (uint64_t k = 0; k < half; ++k) {
            low = std::min(low, m[k]);
            high = std::max(high, m[k]);
        }
    }
    const float range = high - low;
    // Equal gains would make the division below one by zero or nearly so.
    if (frames == 0 || std::fabs(range) <= 1.1920929e-7f)
        return 0;
    if (Cancelled(task))
        return 1;
    // With low 0.2 and high 0.8, a gain of 0.35 becomes 0.25. Sharing the range between frames
    // keeps their order of loudness.
    for (uint64_t f = 0; f < frames; ++f) {
        float* m = masks.Frame(f);
        for (uint64_t k = 0; k < half; ++k)
            m[k] = (m[k] - low) / range;
    }
    return 0;
}
