#pragma once

// The stretch of time every view of one sound shows, the play cursor and the
// sound's bounds, shared by those views; each view that follows it listens.

#include <cstdint>
#include <vector>

class ViewRangeListener
{
public:
    virtual ~ViewRangeListener() = default;
    virtual void OnRangeChanged() {}
    virtual void OnRangeAndCursorChanged() {}
    virtual void OnRangeReset() {}
    virtual void OnCursorChanged() {}
    virtual void OnSelectionCleared() {}
    virtual void OnStartHandlePressed() {}
    virtual void OnEndHandlePressed() {}
    virtual void OnSelectionStartDragging() {}
    virtual void OnSelectionEndDragging() {}
    virtual void OnSelectionStartDropped() {}
    virtual void OnSelectionEndDropped() {}
    virtual void OnDisplayModeChanged(int32_t) {}
    virtual void OnCursorMarkerPressed() {}
    virtual void OnCursorMarkerClicked() {}
    virtual void OnCursorDragging() {}
    virtual void OnCursorDropped() {}
    virtual void OnReserved() {}
    virtual void OnDragEnded() {}
};

constexpr int32_t kDisplayModeTime = 2;

class ViewRange
{
public:
    // Listeners are called in the order they were added; they are never removed
    // while the range lives, so each must outlive it.
    void AddListener(ViewRangeListener* listener) { listeners.push_back(listener); }
    template <class F> void ForEachListener(F f)
    {
        for (ViewRangeListener* l : listeners)
            f(l);
    }

    // Orders a and b, clamps both into [min, max]; equal ends give the whole range.
    void SetRange(int64_t a, int64_t b);
    void NotifyIfChanged();
    void NotifyRangeAndCursorIfChanged();
    void NotifyCursorIfChanged(ViewRangeListener* except);
    void SetRangeAndCursor(int64_t newCursor, int64_t a, int64_t b, ViewRangeListener* except);
    void ZoomToLength(int64_t length, int64_t centre);
    void ZoomToLengthAroundCursor(int64_t length);
    void SetDisplayMode(int32_t mode);

    void NotifyDragEnded();
    void NotifySelectionStartDragging();
    void NotifySelectionStartDropped();
    void NotifySelectionEndDropped();

    std::vector<ViewRangeListener*> listeners;
    int32_t displayMode = 0;
    int64_t min = 0;
    int64_t max = 0;
    int64_t start = 0;
    int64_t end = 0;
    int64_t cursor = 0;
    int64_t notifiedStart = 0;
    int64_t notifiedEnd = 0;
    int64_t notifiedCursor = 0;
    bool selectionEnabled = true;
    int64_t reserved[2] = {};
    double tempo = 120.0;
    int32_t beatsPerBar = 4;
    int32_t beatUnit = 4;
    uint32_t sampleRate = 0;
};
