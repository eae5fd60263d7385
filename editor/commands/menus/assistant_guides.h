#pragma once

// The assistant's guides: step-by-step walks through common tasks, started
// by their command ids (12101 to 12270) and shown in the assistant bar, and
// the tests that decide whether a guide is offered for the install's theme.

#include "editor/furniture/assistant/assistant_bar.h"

#include <cstddef>
#include <cstdint>

struct LGuideStepEntry
{
    const char* instruction;
    const char* second; // empty in every step, not copied
    const char* actionCaption;
    const char* showMeCaption;
    const char* title;
    uint32_t id; // 0 ends a guide's steps
    uint8_t flag0, flag1;
};

struct LGuideEntry
{
    uint32_t id;
    const char* usageCode;
    const char* caption;
    const char* shortTitle;
    const LGuideStepEntry* steps;
    uint32_t reference;
};

constexpr size_t kGuideCount = 18;
extern const LGuideEntry kGuideTable[kGuideCount];

// Null for an id without a guide.
const LGuideEntry* FindGuide(uint32_t id);
// The guide as the bar takes it; an unknown id gives an empty guide with
// reference -1. A step's third flag is the "QT0d" variant when both stored
// bytes are 0, the fourth is always 1.
LAssistantTask BuildAssistantTask(uint32_t id);

// Starting a guide, in the main window's order: CountGuideUse; for a guide
// that GuideStopsTransport, stopping playback and recording (a refusal
// starts nothing more); ShowGuideInBar; the bar laid out again, the window
// fitted to its screen and its controls refreshed; CountAssistantRun; a
// redraw.
// Counts the guide's use by its code; nothing for an id without a guide.
void CountGuideUse(uint32_t id);
// The play guide starts from a stopped transport.
bool GuideStopsTransport(uint32_t id);
// Replaces the bar's guide and panels and shows the bar.
void ShowGuideInBar(LAssistantBar& bar, uint32_t id);
// Counts the run ("Assistant"/"AssistantRuns", "assist%d").
void CountAssistantRun(uint32_t id);

// Each decided once per process.
bool IsReduceVocalsGuideOffered();
bool IsSpeedGuideOffered();
bool IsEqualizeGuideOffered();
bool IsJoinGuideOffered();
bool IsRecordGuideOffered();
// Tests: decide the offers again.
void ResetGuideOffersForTesting();
