#pragma once

// The start screen's window: a pane in the main window's document area that
// hosts the page (control 2015) and hands its commands and messages to the
// main window. Its lists and sizes are prepared here before the page builds.

#include "app/mainwindow/guide/start_screen_launch.h"
#include "editor/furniture/startscreen/start_screen_view.h"
#include "toolkit/window/frames/mdi_window.h"

inline constexpr int32_t kStartScreenControlId = 2015;

class KRStartScreenWindow : public LMDIWindow, public KRViewMDIStartScreen
{
public:
    // owner: the main window, which receives the commands and messages.
    explicit KRStartScreenWindow(LWindow* owner);
    ~KRStartScreenWindow() override;

    void Create() override;
    void OnDestroy() override;
    void OnCommand(int id, int extra) override;
    void OnSize(int width, int height) override;
    void OnLayout(int x, int y, int width, int height) override;

    // Answers false when a close was already asked for; else hides the pane
    // and posts 500 to the main window.
    bool CloseStartScreen();

    std::string ChosenPath() const override { return content.recentPath; }
    bool IsViewShown() const override;
    void Detach() override;
    void SetControlValue(int32_t id, int32_t value) override;
    platform::Rect ControlFrame(int32_t id) const override;
    void Relayout(const platform::Rect& controlFrame) override;
    void Place(int x, int y, int width, int height) override;

    KRStartScreenView content;
    bool closeRequested = false;
    // Inside Create or OnLayout: the page's area notices stay with the pane.
    bool layingOut = false;
    LWindow* ownerWindow;
    // What the page knows of the install: the theme and its flags.
    int32_t theme = 0;
    KRStartScreenFlags flags;

private:
    void TearDownContent();
    bool tornDown = false;
};
