#pragma once

// What the menu bar asks of the rest of the main window: the main menu the
// application menus were built into.

namespace platform {
class Menu;
} // namespace platform

class MainDialogMenubarHost
{
public:
    virtual ~MainDialogMenubarHost() = default;
    // Null before the application menus exist.
    virtual platform::Menu* WindowMainMenu() = 0;
};
