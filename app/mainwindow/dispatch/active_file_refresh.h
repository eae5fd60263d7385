#pragma once

// What follows a change of the active file as the other facets ask it: the
// window arrangement, the silence suggestions of a segment and the status
// bar's format, key and tempo items (the active-refresh facet's).

#include <cstdint>

class KRFileWindow;
class KRProject;

class MainDialogActiveFileRefresh
{
public:
    virtual ~MainDialogActiveFileRefresh() = default;

    // Tiles the file windows again when "Auto Arrange" is on.
    virtual void AutoArrangeIfEnabled() = 0;
    // The trim (resp. middle-silence) suggestions of the window's segment id.
    virtual bool ShowTrimSuggestions(KRProject* target, KRFileWindow* window, uint16_t id) = 0;
    virtual bool ShowMiddleSilenceSuggestions(KRProject* target, KRFileWindow* window, uint16_t id) = 0;
    // The status bar's items of the active file.
    virtual void UpdateFormatStatus() = 0;
    virtual void UpdateKeyStatus(const char* keyText) = 0;
    virtual void UpdateBpmStatus() = 0;
    // Keeps the tempo in the active file's tags.
    virtual void StoreBpmTag(double bpm) = 0;
};
