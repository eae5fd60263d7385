#include "core/threads/observable_value.h"

#include <algorithm>

void ObservableValue::AddListener(LObservableValueListener* listener)
{
    if (!listener || std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
        return;
    listeners_.insert(listeners_.begin(), listener);
}

void ObservableValue::RemoveListener(LObservableValueListener* listener)
{
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end())
        listeners_.erase(it);
}

void ObservableValue::SetValue(bool value)
{
    value_ = value;
    // A listener may remove itself (or others) while being told.
    const auto snapshot = listeners_;
    for (LObservableValueListener* listener : snapshot) {
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            listener->OnObservableValueChanged(this, value);
    }
}
