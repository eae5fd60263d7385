#pragma once

// The common base of the equaliser panels that edit an effect object in
// place inside a host (the effect chain window, the main window): an
// embedded window that hears inter-window messages, keeps user presets under
// its preset list 16002 (the nine built-in entries before them) and tells
// its host with command 10 once the user has paused for 300 ms.
//
// Hosts make the panel for an effect through the maker registered for the
// effect's editor kind, so they need no panel class of their own.

#include "effects/framework/base/effect_presets.h"
#include "effects/framework/equaliser/eq_presets.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/event_timer_owner.h"
#include "toolkit/window/frames/embedded_window.h"

#include <cstdint>
#include <memory>

class LSoundProcess;

class EQDialogBase : public LEmbeddedWindow,
                     public LWindowEventHandler,
                     public LEventTimerOwner,
                     public KREffectPresetList
{
public:
    static constexpr uint32_t kHostNotifyTimer = 1;
    static constexpr uint32_t kHostNotifyDelayMs = 300;
    static constexpr int32_t kHostNotifyCommand = 10;
    static constexpr int32_t kPresetListId = 16002;
    static constexpr int32_t kBuiltInPresetCount = kEQBuiltInPresetCount;

    // process: the effect edited in place, not owned; null edits nothing.
    explicit EQDialogBase(LSoundProcess* process = nullptr);
    ~EQDialogBase() override;

    // Registers the panel as its window's message handler, once.
    void Create() override;
    // Removes the timers and the handler.
    void OnDestroy() override;
    void OnMessage(int32_t, int64_t, int64_t) override {}
    int32_t GetPresetComboId() override { return kPresetListId; }
    int32_t GetFactoryPresetCount() override { return kBuiltInPresetCount; }

    // After every change: (re)arms timer 1, so a burst gives one notice.
    void ScheduleHostNotify();
    bool HostNotifyPending() const { return notifyPending; }
    // The preset list's selected entry (-1 without a view).
    int32_t SelectedPreset();
    void SelectPreset(int index);

    LSoundProcess* process;
    // The host hears of the last change (command 10) only when the timer fires.
    bool notifyPending = false;
    bool handlerRegistered = false;

protected:
    // Timer 1: command 10 to the window owning the panel's view, as a
    // window message when that window hears messages, else as a command.
    void OnTimer(uint32_t id) override;
};

// Makes the panel that edits an effect of one editor kind
// (LSoundProcess::GetEditorKind); null for an effect it does not edit.
using EQPanelMaker = std::unique_ptr<EQDialogBase> (*)(LSoundProcess* process);
// The band and Visual EQ panels register themselves here; a later maker for
// the same kind replaces the earlier one.
void RegisterEQPanelMaker(int32_t editorKind, EQPanelMaker maker);
// The panel for the effect, or null without a process or a maker.
std::unique_ptr<EQDialogBase> CreateEQPanel(LSoundProcess* process);
