#pragma once

// The notices events put on the message bar (low disk space, automatic trim
// regions turned off, swapped channels, a wrong extension) and the playback
// around gestures on a waveform: a click or drag pauses playback and the
// scrub while it lasts and resumes them after it. Also the typed-length
// selections of the fade-length prompt's "Select" button. The system's
// readings are the ones handed in (tests hand a stand-in).

#include "app/mainwindow/events/message_bar_kind.h"
#include "app/mainwindow/events/notices_facet_host.h"
#include "app/mainwindow/events/notices_readings.h"

#include <cstdint>

class KREditorFrame;
class LDocumentHostMainWindow;
class MainDialogDispatchFacet;
class MainDialogDocuments;
class MainDialogWindowTabsFacet;
class MainDialogWindowLayout;
using LSoundTime = int64_t;

class MainDialogNoticesFacet
{
public:
    MainDialogNoticesFacet(LDocumentHostMainWindow& window, KREditorFrame& frame, MainDialogNoticesHost& host,
                           MainDialogDocuments& documents, MainDialogDispatchFacet& dispatch,
                           MainDialogWindowTabsFacet& windowTabs, MainDialogNoticesReadings& readings,
                           MainDialogWindowLayout& layout, MainDialogMessageBarKind& messageBar)
        : window_(window), frame_(frame), host_(host), documents_(documents), dispatch_(dispatch),
          windowTabs_(windowTabs), shownReadings_(readings), readings_(&readings), layout_(layout),
          messageBar_(messageBar)
    {
    }
    MainDialogNoticesFacet(const MainDialogNoticesFacet&) = delete;
    MainDialogNoticesFacet& operator=(const MainDialogNoticesFacet&) = delete;

    // The readings from now on; null gives back the ones handed to the constructor.
    void SetReadings(MainDialogNoticesReadings* readings)
    {
        readings_ = readings ? readings : &shownReadings_;
    }
    MainDialogNoticesReadings& Readings() { return *readings_; }

    // Events 109, 131, 148, 149 and 154.
    void OnNoticeEvent(int32_t code, int64_t p1, int64_t p2);
    // The message bar with up to two links, style 0.
    void ShowEventNotice(const char* text, const char* link1, int32_t command1, const char* link2,
                         int32_t command2, int32_t closeCommand);
    // Events 5, 27, 28, 229 and 230.
    void OnGestureEvent(int32_t code, int64_t p1, int64_t p2);
    // 601 fade in, 602 fade out, 603 crossfade: ms of the file selected and shown.
    void SelectTypedLength(int32_t code, int64_t ms);
    void StartScrubAtPosition(LSoundTime position);
    // The tab bar's scrub ends: with its player idle it is only forgotten, a
    // running one stops and Scrub is unchecked (true then).
    bool EndTabScrub();

    // What ran when the gesture began, and the assistant bar's cursor-moved mark.
    bool gestureWasPlaying = false;
    bool gestureScrubActive = false;
    bool assistantCursorMoved = false;

private:
    LDocumentHostMainWindow& window_;
    KREditorFrame& frame_;
    MainDialogNoticesHost& host_;
    MainDialogDocuments& documents_;
    MainDialogDispatchFacet& dispatch_;
    MainDialogWindowTabsFacet& windowTabs_;
    MainDialogNoticesReadings& shownReadings_;
    MainDialogNoticesReadings* readings_;
    MainDialogWindowLayout& layout_;
    MainDialogMessageBarKind& messageBar_;
};
