#pragma once

// The shared "lossless MP3 editing" flag. Edit lists register as listeners
// and are told when it changes, so they can show or hide the encoder delay
// and padding at their ends.

#include <cstddef>
#include <vector>

class LMP3LosslessContext;

class LMP3LosslessModeListener
{
public:
    LMP3LosslessModeListener() = default;
    LMP3LosslessModeListener(const LMP3LosslessModeListener&) = delete;
    LMP3LosslessModeListener& operator=(const LMP3LosslessModeListener&) = delete;
    virtual void OnLosslessModeChanged(bool on);
    // Leaves the context.
    virtual ~LMP3LosslessModeListener();
    // The context's mode; false without a context.
    virtual bool CallContext() const;

    LMP3LosslessContext* GetContext() const { return context_; }
    // Leaves the old context and registers with the new one (or none).
    void SetContext(LMP3LosslessContext* context);

protected:
    LMP3LosslessContext* context_ = nullptr;

private:
    friend class LMP3LosslessContext; // clears context_ when the context goes first
};

class LMP3LosslessContext
{
public:
    LMP3LosslessContext() = default;
    LMP3LosslessContext(const LMP3LosslessContext&) = delete;
    LMP3LosslessContext& operator=(const LMP3LosslessContext&) = delete;
    // Lets go of the listeners still registered (commands make short-lived
    // contexts for lists that may outlive them).
    virtual ~LMP3LosslessContext();

    virtual bool IsLossless() const { return lossless_; }
    // Nothing when already listed; otherwise the newest listener comes first.
    virtual void AddListener(LMP3LosslessModeListener* listener);
    virtual void RemoveListener(LMP3LosslessModeListener* listener);
    // Notifies every listener, newest first, only when the value changes.
    virtual void SetLossless(bool lossless);

    size_t ListenerCount() const { return listeners_.size(); }

private:
    bool lossless_ = false;
    std::vector<LMP3LosslessModeListener*> listeners_; // newest first
};
