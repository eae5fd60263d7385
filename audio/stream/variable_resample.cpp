#include "audio/stream/variable_resample.h"

#include "audio/storage/cache_streams.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;
constexpr LSoundTime kLongestStretch = 1024;

double PointRate(const RatePoint* p)
{
    return std::fabs(p->rate) <= kEpsilon ? 1.0 : p->rate;
}

double Interpolate(int64_t lp, double lr, int64_t rp, double rr, double p)
{
    if (rp - lp <= 0)
        return lr;
    return lr + (p - static_cast<double>(lp)) * (rr - lr) / static_cast<double>(rp - lp);
}

// Reads count frames at frame `at` of buf, in pieces the streams accept.
void ReadPieces(LSoundSourceBase& in, float* buf, LSoundTime count, int channels)
{
    for (LSoundTime done = 0; done < count;) {
        const LSoundTime n = std::min(kStreamBlockFrames, count - done);
        in.Read(buf + done * channels, n);
        done += n;
    }
}

} // namespace

void LRatePointList::Add(int64_t position, double rate)
{
    auto* p = new RatePoint;
    p->position = position;
    p->rate = rate;
    if (tail_)
        tail_->next = p;
    else
        head_ = p;
    tail_ = p;
}

void LRatePointList::Assign(const LRatePointList& other)
{
    Clear();
    for (const RatePoint* p = other.head_; p; p = p->next)
        Add(p->position, p->rate);
}

void LRatePointList::Clear()
{
    while (head_) {
        RatePoint* next = head_->next;
        delete head_;
        head_ = next;
    }
    tail_ = nullptr;
}

int64_t LRatePointList::Count() const
{
    int64_t n = 0;
    for (const RatePoint* p = head_; p; p = p->next)
        ++n;
    return n;
}

LVariableResampleSource::LVariableResampleSource(const LSoundSource& input, RatePoint* const* list,
                                                 int64_t quantum, ResampleRateCallback callback,
                                                 void* context)
    : LSoundFilterSource(input), matrix_{{0.0, 1.0, 0.0, 0.0},
                                         {-1.0 / 3.0, -0.5, 1.0, -1.0 / 6.0},
                                         {0.5, -1.0, 0.5, 0.0},
                                         {-1.0 / 6.0, 0.5, -0.5, 1.0 / 6.0}}
{
    if (callback) {
        callback_ = callback;
        context_ = context;
        output_length_ = VariableResampleLength(*this);
        return;
    }
    callback_ = ResampleRateFromList;
    context_ = this;
    list_ = list;
    quantum_ = quantum;
    const RatePoint* head = list ? *list : nullptr;
    if (head && head->next) {
        left_ = head;
        right_ = head->next;
        output_length_ = VariableResampleLength(*this);
    }
}

void LVariableResampleSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1)
        return;
    const int ch = GetChannels();
    if (output_length_ <= output_position_ || input_.IsEmpty()) {
        std::fill(buffer, buffer + frames * ch, 0.0f);
        output_position_ += frames;
        return;
    }
    const LSoundTime m = std::min(output_length_ - output_position_, frames);

    // Look ahead over the block without touching any field.
    double t = input_position_;
    double lowest = 0.0;
    double highest = 0.0;
    for (LSoundTime i = 0; i < m; ++i) {
        t += Rate(output_position_ + i, t);
        lowest = i == 0 ? t : std::min(lowest, t);
        highest = i == 0 ? t : std::max(highest, t);
    }
    const auto first = static_cast<int64_t>(input_position_ + Rate(output_position_, input_position_));
    // Buffer frame j holds input frame first - 1 + j. Rates may fall as well
    // as rise, so the buffer also spans every position the block reaches.
    const int64_t begin = std::min<int64_t>(first - 1, static_cast<int64_t>(std::floor(lowest)) - 1);
    const int64_t end =
        std::max<int64_t>(first - 1 + static_cast<int64_t>(std::ceil(t - input_position_)) + 4,
                          static_cast<int64_t>(std::floor(highest)) + 3);
    const int64_t count = end - begin;
    float* held = buffer_.TryAllocate(static_cast<uint64_t>(count) * ch);
    if (!held) {
        SetStatus(kStreamOutOfMemory);
        std::fill(buffer, buffer + frames * ch, 0.0f);
        output_position_ += frames;
        return;
    }
    std::fill(held, held + count * ch, 0.0f);
    if (end > 0) {
        // Nothing lies before the input's start: those frames stay silent.
        const int64_t from = std::max<int64_t>(begin, 0);
        input_->Seek(from);
        ReadPieces(*input_, held + (from - begin) * ch, end - from, ch);
        if (input_->GetStatus() != kStreamOk)
            SetStatus(input_->GetStatus());
    }

    for (LSoundTime i = 0; i < m; ++i) {
        input_position_ += Rate(output_position_, input_position_);
        const double q = input_position_;
        const double jf = std::floor(q);
        const double tt = q - jf;
        const int64_t j = static_cast<int64_t>(jf) - begin; // buffer frame of input frame j
        for (int c = 0; c < ch; ++c) {
            double s[4];
            for (int k = 0; k < 4; ++k) {
                const int64_t idx = j - 1 + k;
                s[k] = (idx >= 0 && idx < count) ? held[idx * ch + c] : 0.0;
            }
            double row[4];
            for (int r = 0; r < 4; ++r)
                row[r] =
                    matrix_[r][0] * s[0] + matrix_[r][1] * s[1] + matrix_[r][2] * s[2] + matrix_[r][3] * s[3];
            buffer[i * ch + c] = static_cast<float>(((row[3] * tt + row[2]) * tt + row[1]) * tt + row[0]);
        }
        ++output_position_;
    }
    input_->Seek(static_cast<int64_t>(input_position_));
    std::fill(buffer + m * ch, buffer + frames * ch, 0.0f);
    output_position_ += frames - m;
}

void LVariableResampleSource::Seek(LSoundTime frame)
{
    output_position_ = frame;
    input_position_ = 0.0;
    for (LSoundTime k = 0; k < frame; ++k)
        input_position_ += Rate(k, input_position_);
    if (!input_.IsEmpty())
        input_->Seek(frame <= 0 ? 0 : static_cast<int64_t>(input_position_));
}

double ResampleRateFromList(int64_t, void* context, double input_position)
{
    auto* s = static_cast<LVariableResampleSource*>(context);
    if (input_position < 0)
        return 1.0;
    auto p = static_cast<int64_t>(input_position);
    if (s->quantum_ >= 2)
        p -= p % s->quantum_;
    const RatePoint* left = s->left_;
    const RatePoint* right = s->right_;
    if (!(left && right && left->position <= p && p < right->position)) {
        const RatePoint* head = s->list_ ? *s->list_ : nullptr;
        if (!head)
            return 1.0;
        if (p < head->position)
            return Interpolate(0, 1.0, head->position, PointRate(head), static_cast<double>(p));
        left = head;
        while (left->next && left->next->position <= p)
            left = left->next;
        right = left->next ? left->next : left;
        s->left_ = left;
        s->right_ = right;
    }
    if (right == left)
        return PointRate(left);
    return Interpolate(left->position, PointRate(left), right->position, PointRate(right),
                       static_cast<double>(p));
}

LSoundTime VariableResampleLength(LVariableResampleSource& stream)
{
    const LSoundTime length = stream.input_.IsEmpty() ? 0 : stream.input_->GetLength();
    double acc = 0.0;
    LSoundTime k = 0;
    // A curve that turns back before the end would never reach it; the
    // output stops at the longest stretch a positive curve can ask for.
    const LSoundTime longest = length * kLongestStretch;
    while (acc < static_cast<double>(length)) {
        acc += stream.Rate(k, acc);
        ++k;
        if (k >= length && acc <= 0.0)
            return 0;
        if (k >= longest)
            break;
    }
    return k;
}

void VariableResampleProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    out = LSoundSource(new LVariableResampleSource(input, list, quantum, callback, context));
}

LPitchSpeedProfileSource::LPitchSpeedProfileSource(const LSoundSource& input, const LRatePointList& points,
                                                   uint32_t mode, uint8_t stretched)
    : LSoundFilterSource(input), points_(points), mode_(mode), stretched_(stretched)
{
}

void LPitchSpeedProfileSource::Read(float* buffer, LSoundTime frames)
{
    if (!buffer || frames < 1 || input_.IsEmpty())
        return;
    input_->Read(buffer, frames);
    if (input_->GetStatus() != kStreamOk)
        SetStatus(input_->GetStatus());
}

void LPitchSpeedProfileSource::SetChain(const LSoundSource& chain)
{
    input_ = chain;
    // The chain's length and position are on its own time line.
    if (!chain.IsEmpty() && chain->GetStatus() != kStreamOk)
        SetStatus(chain->GetStatus());
}

double InverseRateFromProfile(int64_t output_position, void* context, double)
{
    auto* s = static_cast<LPitchSpeedProfileSource*>(context);
    const RatePoint* left = s->points_.Head();
    if (!left || !left->next)
        return 1.0;
    int64_t o = output_position;
    if (s->pitch_quantum_ >= 2)
        o -= o % s->pitch_quantum_;
    double rate;
    if (o < left->position) {
        rate = PointRate(left);
    } else {
        while (left->next && left->next->position <= o)
            left = left->next;
        const RatePoint* right = left->next;
        rate = right ? Interpolate(left->position, PointRate(left), right->position, PointRate(right),
                                   static_cast<double>(o))
                     : PointRate(left);
    }
    if (!(rate > 0.0) || !std::isfinite(rate))
        return 1.0;
    return 1.0 / rate;
}

void PitchSpeedProfileProcess::CreateStream(LSoundSource& out, const LSoundSource& input)
{
    auto* holder = new LPitchSpeedProfileSource(input, points, mode, stretched);
    LSoundSource result(holder);
    const RatePoint* head = holder->points_.Head();
    bool any_positive = false;
    for (const RatePoint* p = head; p; p = p->next)
        any_positive = any_positive || p->rate > kEpsilon;
    // A list needs two points and one forward-moving rate to describe a change;
    // anything less leaves the audio as it is, as an empty list does.
    if (head && head->next && any_positive && holder->GetStatus() == kStreamOk) {
        const int32_t rate = input.IsEmpty() ? kDefaultSampleRate : input->GetRate();
        const int64_t n = TimeStretchFrameSize(rate);
        const LSoundTime length = input.IsEmpty() ? 0 : input->GetLength();
        holder->quantum_ = std::min<int64_t>(length, n / 8);
        if (mode != kProfilePitchAndSpeed)
            holder->pitch_quantum_ = holder->quantum_;
        RatePoint* const* list = holder->points_.HeadField();
        if (mode == kProfilePitchAndSpeed) {
            VariableResampleProcess r;
            r.list = list;
            r.quantum = 1;
            LSoundSource chain;
            r.CreateStream(chain, input);
            holder->SetChain(chain);
        } else if ((mode == kProfilePitch || mode == kProfileSpeed) && holder->quantum_ > 0) {
            LSoundSource chain = input;
            VariableTimeStretchParams params;
            params.output_hop = holder->quantum_;
            params.stretched = holder->stretched_;
            if (mode == kProfilePitch) {
                VariableResampleProcess r;
                r.list = list;
                r.quantum = holder->quantum_;
                r.CreateStream(chain, input);
                params.callback = InverseRateFromProfile;
                params.context = holder;
            } else {
                params.curve = list;
            }
            LSoundSource stretched_chain;
            BuildVariableTimeStretch(stretched_chain, params, chain);
            holder->SetChain(stretched_chain);
        }
    }
    if (holder->GetStatus() != kStreamOk) {
        CreateErrorSource(out, holder->GetStatus());
        return;
    }
    out = result;
}
