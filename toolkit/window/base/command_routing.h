#pragma once

// Commands: a signed 32-bit id with a 32-bit extra detail, ending in the
// window object's OnCommand and then UpdateControls. Posted commands go
// through the run loop, never wait, keep their order and are dropped when
// the window has died meanwhile.

#include "core/threads/main_thread_handoff.h"
#include "platform/ui/event_keys.h"
#include "platform/ui/object.h"
#include "toolkit/window/base/keys.h"

#include <cstddef>
#include <cstdint>

namespace platform {
class View;
}
class LWindow;

constexpr int32_t FourCharCode(const char (&s)[5])
{
    return int32_t(uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
                   uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3])));
}

inline constexpr int32_t kCmdOK = FourCharCode("ok  ");
inline constexpr int32_t kCmdCancel = FourCharCode("not!");
inline constexpr int32_t kCmdHelp = FourCharCode("ahlp");
inline constexpr int32_t kCmdWindowReady = FourCharCode("wrdy");
inline constexpr int32_t kCmdToggleToolbar = 9500;

// The data a deferred command carries (the view is retained).
struct LCommandData
{
    int32_t command = 0;
    int32_t extraDetail = 0;
    platform::Ref<platform::View> view;
};

// A view's remembered command id under a caller's key.
class LCommandAssoc : public platform::Object
{
public:
    explicit LCommandAssoc(int32_t id) : commandId(id) {}
    int32_t commandId;
};

// The view operations every native view has.
void SendCommandToWindow(int32_t command, int32_t extraDetail, LWindow* window);
bool SendCommandWithExtraDetail(platform::View* view, int32_t command, int32_t extraDetail, LWindow* window);
bool SendCommand(platform::View* view, int32_t command, LWindow* window);
bool SendCommandWithKey(platform::View* view, const void* key, LWindow* window);
void PostCommandToWindowView(platform::View* view, int32_t command, int32_t extraDetail, LWindow* window);
bool PostCommand(int32_t command, LWindow* window);
void HandlePostCommand(const LCommandData& data);
// A control action: the tag as command, walking up to the window.
void PostControlAction(platform::View* sender);
void PostCommandInternal(platform::View* view, int32_t id, int64_t notifyCode, bool delayed);
bool IsWindowView(const platform::View* view);
void SetIsWindowView(platform::View* view, bool isWindowView);
void SetCommandId(platform::View* view, int32_t id, const void* key);
int32_t GetCommandId(const platform::View* view, const void* key); // -1 when absent
platform::View* GetControlContainer(platform::View* view);
void SetControlContainer(platform::View* view, platform::View* container);
void SetLWindowRect(platform::View* view, const platform::Rect& frame);

// Toolkit functions.
void SendCommandToView(platform::View* view, int32_t id);
void PostCommandToView(platform::View* view, int32_t id);
void SendCommandToOwner(platform::View* view, int32_t id);

// The window message list. Its records are the core hand-off's, so core
// code (analyzer threads and the like) reaches these handlers through
// DispatchWindowEvent; the toolkit's handlers take the ids signed.
class LWindowEventHandler : public LInterWinMessageHandler
{
public:
    virtual ~LWindowEventHandler() = default;
    virtual void OnMessage(int32_t id, int64_t p1, int64_t p2) = 0;
    void OnInterWinMessage(uint32_t id, uint64_t p1, uint64_t p2) final
    {
        OnMessage(int32_t(id), int64_t(p1), int64_t(p2));
    }
};

void RegisterWindowEventHandler(LWindow* window, LWindowEventHandler* handler);
LIOSEventHandlerRecord* FindWindowEventHandlerRecord(const platform::View* view);
LIOSEventHandlerRecord* FindWindowEventHandler(const LWindow* window);
void UnregisterWindowEventHandler(LWindow* window);
// From another thread it waits until the main thread has delivered.
void SendInterWinMessage(platform::View* view, int32_t id, int64_t p1, int64_t p2);
// Never waits.
void PostCommandToViewWindow(platform::View* view, int32_t id, int64_t p1, int64_t p2);

bool IsEditingText();
platform::View* GetFirstResponderView();
// Drops single '&', turns "&&" into '&', cuts at the first tab; returns the
// tab's position in out, or null. At most 259 characters are copied.
char* StripMenuMnemonics(char* out, const char* in);
void GetKeyCharacterLower(const LKey& key, char* out, size_t size);
bool KeyHasShiftedForm(const LKey& key);

// The key monitor feeding the main window's key handler; returns its token.
uint64_t InstallApplicationKeyMonitor(LKeyHandler* mainWindowHandler);
