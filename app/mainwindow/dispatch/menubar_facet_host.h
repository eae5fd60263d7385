#pragma once

// What the menu bar asks of the rest of the main window: the main menu the
// application menus were built into, the shortcut keys the menus show, and a
// place for the delegate installed for the bar.

#include "platform/ui/object.h"

#include <vector>

class LMainMenuDelegate;
struct LKeyToCommandMap;
namespace platform {
class Menu;
} // namespace platform

class MainDialogMenubarHost
{
public:
    virtual ~MainDialogMenubarHost() = default;
    // Null before the application menus exist.
    virtual platform::Menu* WindowMainMenu() = 0;
    virtual void KeepMenuDelegate(platform::Ref<LMainMenuDelegate> delegate) = 0;
};
