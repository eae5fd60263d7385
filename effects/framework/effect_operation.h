#pragma once

// An edit operation over the selection of a sound: the runner copies the
// selected stretch out, lets the operation process the copy and puts the
// result back in its place. It makes no undo point: the caller decides how
// many steps one undo state covers (a drawing stroke is many steps, one state).

#include "audio/storage/cut_list.h"

#include <cstdint>

class LTaskContext;

// Answers of ApplyToSelection and of Process.
constexpr int kEffectDone = 0;
constexpr int kEffectCancelled = 1;
constexpr int kEffectFailed = 2;

class KREffectOperation
{
public:
    virtual ~KREffectOperation() = default;
    virtual const char* GetName() const = 0;
    // Turns sound (the copy of the selection) into the result; 0 on success.
    virtual int Process(LTaskContext* task, LCutListAudio* sound) = 0;

    // 0 success, 1 cancelled, 2 failure. On anything but success the target
    // sound is left as it was; on success the selection end follows the
    // result's length.
    int ApplyToSelection(LTaskContext* task);

    LCutListAudio* sound = nullptr;
    LSoundTime selectionStart = 0;
    LSoundTime selectionEnd = 0;
    int32_t firstChannel = 0;
    int32_t lastChannel = 0;
    uint8_t channelMode = 0;
};
