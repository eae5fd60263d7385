/*
 * Manages the lifetime of sinks through counted handles. A sink starts with a count of zero, so
 * the first handle around it brings the count to one, and the release that returns it to zero
 * deletes it. Where no sink is given, a failed null sink takes its place.
 */
#include "audio/stream/sound_sink.h"

LSoundSinkBase::LSoundSinkBase(int32_t rate, uint8_t channels) : rate_(rate), channels_(channels)
{
    if (channels_ == 0) {
        channels_ = 1;
        error_flags_ |= kSinkFailed;
    }
}

void LSoundSinkBase::Truncate(LSoundTime) {}

LNullSoundSink::LNullSoundSink(int32_t rate, uint8_t channels, bool failed) : LSoundSinkBase(rate, channels)
{
    if (failed)
        SetFailed();
}

void AddSinkRef(LSoundSinkBase* sink)
{
    if (sink)
        sink->RefCount().Add(1);
}

void ReleaseSinkRef(LSoundSinkBase* sink)
{
    if (sink && sink->RefCount().Add(-1) == 0)
        delete sink;
}

LSoundSink::LSoundSink() : sink_(new LNullSoundSink())
{
    AddSinkRef(sink_);
}

LSoundSink::LSoundSink(LSoundSinkBase* sink) : sink_(sink ? sink : new LNullSoundSink())
{
    AddSinkRef(sink_);
}

LSoundSink::LSoundSink(const LSoundSink& other) : sink_(other.sink_ ? other.sink_ : new LNullSoundSink())
{
    AddSinkRef(sink_);
}

LSoundSink& LSoundSink::operator=(const LSoundSink& other)
{
    // Assigning from a released handle changes nothing; it does not empty this one.
    if (!other.sink_ || other.sink_ == sink_)
        return *this;
    LSoundSinkBase* old = sink_;
    // Taken first, because deleting the old sink may drop the last other reference to the new one.
    AddSinkRef(other.sink_);
    sink_ = other.sink_;
    ReleaseSinkRef(old);
    return *this;
}

void LSoundSink::Release()
{
    LSoundSinkBase* old = sink_;
    sink_ = nullptr;
    ReleaseSinkRef(old);
}

void LSoundSink::Reset()
{
    LSoundSinkBase* old = sink_;
    sink_ = new LNullSoundSink();
    AddSinkRef(sink_);
    ReleaseSinkRef(old);
}
