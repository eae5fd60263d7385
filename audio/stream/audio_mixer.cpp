/*
 * Sums several sources into one interleaved float stream, sending each input channel to the output
 * channels in its route row at that pair's gain. LAudioMixer edits a linked list of nodes, and the
 * streams it creates walk the same list, so an edit takes effect from the stream's next Read.
 * Edits and walks take the list's lock, which Read holds for its whole mixing loop. Register
 * sources before calling CreateStream, since rate conversion happens there and not in SetSource,
 * and add routes after SetSource, because AddRoute needs an existing node.
 */
#include "audio/stream/audio_mixer.h"

#include "audio/stream/resample.h"
#include "core/threads/thread.h"

#include <algorithm>
#include <cstring>
#include <vector>

struct LAudioMixerList
{
    ~LAudioMixerList() { Clear(); }

    // Takes no lock itself: RemoveAllSources already holds it, and the destructor runs when no
    // mixer or stream shares the list any more.
    void Clear()
    {
        while (head) {
            LAudioMixerSource* node = head;
            head = node->next;
            delete node;
        }
    }

    LLockObject lock;
    LAudioMixerSource* head = nullptr;
    bool flag = false;
    uint8_t channels = 2;
    int32_t rate = kDefaultSampleRate;
};

namespace {

// A source that fails this test is left out of the mix and not rate-converted, yet GetPosition and
// Seek still take it into account.
bool IsUsable(const LSoundSource& s)
{
    return !s.IsEmpty() && s->GetStatus() == kStreamOk;
}

bool InRange(int32_t channel)
{
    return channel >= 0 && channel < LAudioMixerSource::kMaxChannels;
}

LAudioMixerSource* Find(LAudioMixerList& list, int32_t id)
{
    for (LAudioMixerSource* node = list.head; node; node = node->next)
        if (node->id == id)
            return node;
    return nullptr;
}

} // namespace

LAudioMixerSource::LAudioMixerSource(int32_t id, const LSoundSource& source) : id(id), source(source)
{
    // A new node is silent until AddRoute gives it a route, because MixSource stops at the first
    // kNoRoute.
    std::fill(&routes[0][0], &routes[0][0] + kMaxChannels * kMaxChannels, kNoRoute);
}

bool LAudioMixerSource::IsGrowing()
{
    return !source.IsEmpty() && source->IsGrowing();
}

void LAudioMixerSource::WaitForData(uint32_t ms)
{
    if (!source.IsEmpty())
        source->WaitForData(ms);
}

// --- mixer ---

LAudioMixer::LAudioMixer() : list_(std::make_shared<LAudioMixerList>()) {}

LAudioMixer::~LAudioMixer() = default;

void LAudioMixer::SetSource(const LSoundSource& source, int32_t id)
{
    LLockGuard guard(list_->lock);
    bool found = false;
    for (LAudioMixerSource* node = list_->head; node; node = node->next) {
        if (node->id == id) {
            node->source = source;
            found = true;
        }
    }
    if (found)
        return;
    auto* node = new LAudioMixerSource(id, source);
    node->next = list_->head;
    list_->head = node;
}

void LAudioMixer::AddRoute(int32_t id, int32_t input_channel, int32_t output_channel)
{
    if (!InRange(input_channel))
        return;
    LLockGuard guard(list_->lock);
    LAudioMixerSource* node = Find(*list_, id);
    if (!node)
        return;
    int32_t* row = node->routes[input_channel];
    // The row stays packed, with kNoRoute after the last route, as MixSource relies on: adding 0
    // to {1, -1, ...} gives {1, 0, -1, ...}, and adding 1 again changes nothing.
    for (int i = 0; i < LAudioMixerSource::kMaxChannels; ++i) {
        if (row[i] == output_channel)
            return;
        if (row[i] == LAudioMixerSource::kNoRoute) {
            row[i] = output_channel;
            return;
        }
    }
}

void LAudioMixer::SetGain(int32_t id, int32_t input_channel, int32_t output_channel, LdB<signed char> gain)
{
    if (!InRange(input_channel) || !InRange(output_channel))
        return;
    LLockGuard guard(list_->lock);
    if (LAudioMixerSource* node = Find(*list_, id))
        node->gains[input_channel][output_channel] = gain;
}

void LAudioMixer::RemoveAllSources()
{
    LLockGuard guard(list_->lock);
    list_->Clear();
}

void LAudioMixer::CreateStream(LSoundSource& out)
{
    {
        LLockGuard guard(list_->lock);
        for (LAudioMixerSource* node = list_->head; node; node = node->next)
            if (IsUsable(node->source) && node->source->GetRate() != list_->rate)
                ConvertSourceFormat(list_->rate, node->source->GetChannels(), node->source);
    }
    out = LSoundSource(new LAudioMixerStream(list_));
}

uint8_t LAudioMixer::GetChannels() const
{
    return list_->channels;
}

int32_t LAudioMixer::GetRate() const
{
    return list_->rate;
}

// --- stream ---

LAudioMixerStream::LAudioMixerStream(std::shared_ptr<LAudioMixerList> list)
    : LSoundSourceBase(list->rate, list->channels, kPeakBoundUnknown), list_(std::move(list))
{
    if (!scratch_.TryAllocate(kScratchSamples)) {
        SetStatus(kStreamOutOfMemory);
        return;
    }
    std::memset(scratch_.Get(), 0, kScratchSamples * sizeof(float));
}

LAudioMixerStream::~LAudioMixerStream() = default;

void LAudioMixerStream::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const uint8_t ch = channels_;
    // Clearing first lets the sources be added on top, and leaves silence where nothing is routed
    // or the scratch buffer could not be allocated.
    std::memset(buffer, 0, static_cast<size_t>(frames) * ch * sizeof(float));
    if (!scratch_.Get())
        return;
    LLockGuard guard(list_->lock);
    for (LSoundTime done = 0; done < frames;) {
        const LSoundTime n = std::min(frames - done, kStreamBlockFrames);
        for (LAudioMixerSource* node = list_->head; node; node = node->next)
            if (IsUsable(node->source))
                MixSource(node, buffer + done * ch, n, ch);
        done += n;
    }
}

void LAudioMixerStream::MixSource(LAudioMixerSource* node, float* output, LSoundTime frames,
                                  uint8_t out_channels)
{
    const int in_ch = node->source->GetChannels();
    // The block must fit the scratch buffer, which at 256 channels would hold 8192 frames; a
    // larger one is left out of the mix.
    if (static_cast<uint64_t>(frames) * in_ch > kScratchSamples)
        return;
    float* scratch = scratch_.Get();
    // The source is read even when the node has no routes, so its position keeps pace with the
    // others.
    node->source->Read(scratch, frames);
    const float* table = DecibelAmplitudeTable();
    for (int c = 0; c < in_ch; ++c) {
        const int32_t* row = node->routes[c];
        for (int r = 0; r < LAudioMixerSource::kMaxChannels && row[r] != LAudioMixerSource::kNoRoute; ++r) {
            const int32_t o = row[r];
            // Routes beyond the mixed stream's channels have nowhere to go.
            if (o < 0 || o >= out_channels)
                continue;
            // Shifting by 128 maps the signed gain range -128..127 onto indices 0..255, so a value
            // of -6 reads entry 122.
            const float g = table[node->gains[c][o].value + 128];
            if (g == 1.0f) {
                for (LSoundTime f = 0; f < frames; ++f)
                    output[f * out_channels + o] += scratch[f * in_ch + c];
            } else {
                for (LSoundTime f = 0; f < frames; ++f)
                    output[f * out_channels + o] += g * scratch[f * in_ch + c];
            }
        }
    }
}

LSoundTime LAudioMixerStream::GetPosition()
{
    LLockGuard guard(list_->lock);
    LSoundTime most = 0;
    bool any = false;
    for (LAudioMixerSource* node = list_->head; node; node = node->next) {
        const LSoundTime p = node->source.IsEmpty() ? 0 : node->source->GetPosition();
        // The first node sets the maximum outright so that negative positions survive: -300 and
        // -100 give -100, not 0.
        most = any ? std::max(most, p) : p;
        any = true;
    }
    return most;
}

// Unless a source is unbounded, the result is the position of the longest usable source plus the
// largest remainder among them. A source of length 1000 at 400 and one of length 800 at 100 have
// 600 and 700 left, giving 400 + 700 = 1100, the point where both have run out.
LSoundTime LAudioMixerStream::GetLength()
{
    constexpr LSoundTime kUnbounded = 2147483647;
    LLockGuard guard(list_->lock);
    for (LAudioMixerSource* node = list_->head; node; node = node->next)
        if (!node->source.IsEmpty() && node->source->GetLength() == kUnbounded)
            return kUnbounded;
    LSoundTime longest = -1, longest_left = 0, most_left = 0;
    bool any = false;
    LSoundTime base = 0;
    for (LAudioMixerSource* node = list_->head; node; node = node->next) {
        if (!IsUsable(node->source))
            continue;
        const LSoundTime length = node->source->GetLength();
        const LSoundTime left = length - node->source->GetPosition();
        if (!any || length > longest || (length == longest && left < longest_left)) {
            longest = length;
            longest_left = left;
            base = node->source->GetPosition();
        }
        most_left = any ? std::max(most_left, left) : left;
        any = true;
    }
    return any ? base + most_left : 0;
}

void LAudioMixerStream::Seek(LSoundTime frame)
{
    LLockGuard guard(list_->lock);
    LSoundTime most = 0;
    bool any = false;
    for (LAudioMixerSource* node = list_->head; node; node = node->next) {
        const LSoundTime p = node->source.IsEmpty() ? 0 : node->source->GetPosition();
        most = any ? std::max(most, p) : p;
        any = true;
    }
    // Sources keep their offsets against each other.
    for (LAudioMixerSource* node = list_->head; node; node = node->next) {
        if (node->source.IsEmpty())
            continue;
        // The furthest source lands on frame, unless its length cuts that short, and the rest keep
        // their distance: with positions 500 and 300, a seek to 100 targets 100 and -100. The
        // maximum comes from a separate pass because these seeks change the positions.
        LSoundTime target = node->source->GetPosition() - most + frame;
        const LSoundTime length = node->source->GetLength();
        if (target > length)
            target = length;
        node->source->Seek(target);
    }
}

bool LAudioMixerStream::Query(uint32_t code, void* data)
{
    LLockGuard guard(list_->lock);
    for (LAudioMixerSource* node = list_->head; node; node = node->next) {
        // The sources share one data pointer, and the first refusal ends the walk; with no nodes
        // the answer is true.
        if (node->source.IsEmpty() || !node->source->Query(code, data))
            return false;
    }
    return true;
}

bool LAudioMixerStream::IsGrowing()
{
    LLockGuard guard(list_->lock);
    for (LAudioMixerSource* node = list_->head; node; node = node->next)
        if (node->IsGrowing())
            return true;
    return false;
}

void LAudioMixerStream::WaitForData(uint32_t ms)
{
    // Waiting happens outside the lock; the main thread must not stall on it.
    std::vector<LSoundSource> growing;
    {
        LLockGuard guard(list_->lock);
        for (LAudioMixerSource* node = list_->head; node; node = node->next)
            if (node->IsGrowing())
                growing.push_back(node->source);
    }
    // The copied handles are used rather than the nodes, which RemoveAllSources may delete during
    // the wait. Sources are waited for in turn, each with the full ms.
    for (LSoundSource& s : growing)
        s->WaitForData(ms);
}
