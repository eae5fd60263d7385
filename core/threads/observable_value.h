#pragma once

// A boolean that tells its listeners when it is set (the document host
// window carries one; file windows register with it). Main thread only.

#include <vector>

class ObservableValue;

class LObservableValueListener
{
public:
    virtual void OnObservableValueChanged(ObservableValue* value, bool newValue) = 0;

protected:
    ~LObservableValueListener() = default;
};

class ObservableValue
{
public:
    explicit ObservableValue(bool value = false) : value_(value) {}
    virtual ~ObservableValue() = default;

    virtual bool GetValue() const { return value_; }
    // Prepended unless already present.
    virtual void AddListener(LObservableValueListener* listener);
    // Removes the first match.
    virtual void RemoveListener(LObservableValueListener* listener);
    // Stores the value and notifies every listener, newest first.
    virtual void SetValue(bool value);

private:
    bool value_;
    std::vector<LObservableValueListener*> listeners_;
};
