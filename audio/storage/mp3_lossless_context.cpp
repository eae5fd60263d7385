/*
 * Keeps each listener's context pointer and the context's list in step from both ends, so either
 * side may be destroyed first. SetContext joins and leaves, and SetLossless passes a change on to
 * the listeners.
 */
#include "audio/storage/mp3_lossless_context.h"

#include <algorithm>

void LMP3LosslessModeListener::OnLosslessModeChanged(bool) {}

LMP3LosslessModeListener::~LMP3LosslessModeListener()
{
    if (context_)
        context_->RemoveListener(this);
}

bool LMP3LosslessModeListener::CallContext() const
{
    return context_ ? context_->IsLossless() : false;
}

void LMP3LosslessModeListener::SetContext(LMP3LosslessContext* context)
{
    // Setting the same context again moves the listener to the front of the list.
    if (context_)
        context_->RemoveListener(this);
    context_ = context;
    if (context_)
        context_->AddListener(this);
}

LMP3LosslessContext::~LMP3LosslessContext()
{
    // A listener put in by AddListener alone may point to another context, which must stay set.
    for (LMP3LosslessModeListener* listener : listeners_)
        if (listener->context_ == this)
            listener->context_ = nullptr;
}

void LMP3LosslessContext::AddListener(LMP3LosslessModeListener* listener)
{
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
        return;
    listeners_.insert(listeners_.begin(), listener);
}

void LMP3LosslessContext::RemoveListener(LMP3LosslessModeListener* listener)
{
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end())
        listeners_.erase(it);
}

void LMP3LosslessContext::SetLossless(bool lossless)
{
    if (lossless == lossless_)
        return;
    // Stored before the calls below, so a listener that asks CallContext while being told gets the
    // new mode.
    lossless_ = lossless;
    // A listener may leave while being told; walk a snapshot of the list and
    // skip those no longer in it.
    std::vector<LMP3LosslessModeListener*> snapshot = listeners_;
    for (LMP3LosslessModeListener* listener : snapshot) {
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            listener->OnLosslessModeChanged(lossless);
    }
}
