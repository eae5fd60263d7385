#pragma once

// The application delegate: what happens while the editor launches (the
// first run of a version with its housekeeping, the main window object),
// when launching has finished (the single-instance hand-over, the listener,
// the version check, the unclean-shutdown question, the main window created
// and shown), the requests the desktop sends (open, reopen, documents, quit,
// URLs of our scheme) and termination. Every request does nothing while
// there is no main window object.

#include <cstdint>
#include <string>
#include <vector>

class MainDialog;

// Process-wide start-up facts.
extern std::string gApplicationPath;
extern bool gScheduledLaunch;

class LAppDelegate
{
public:
    LAppDelegate() = default;
    LAppDelegate(const LAppDelegate&) = delete;
    LAppDelegate& operator=(const LAppDelegate&) = delete;
    ~LAppDelegate();

    // Before launching finishes: either the main window object exists
    // afterwards, or termination was requested.
    void WillFinishLaunching();
    // Runs FinishLaunching; shows the main window, or requests termination.
    void DidFinishLaunching();
    // The steps after launching; false: this process must end (another
    // instance took the command line, a check refused the launch).
    bool FinishLaunching(MainDialog* window);
    // Ends the run in order: the pending install step, the main window
    // object (its threads stop), the launch-at-login entry when asked.
    void WillTerminate();

    bool ShouldTerminateAfterLastWindowClosed() const;
    void WillHide();
    void WillUnhide();

    // The desktop's requests.
    void OpenApplication(bool reopen, const char* launchProperty);
    void OpenDocuments(std::vector<std::string> paths);
    void Quit(bool bySystem);
    void OpenUrl(const char* url);

    // Termination asked for: the run loop ends (or never starts).
    void RequestTermination();
    // A termination signal: whatever is on screen, every modal loop and run
    // loop level ends, launching stops where it is, and the run ends the
    // ordinary way (WillTerminate).
    void EndOnSignal();
    bool TerminationRequested() const { return terminate_; }

    MainDialog* pMainDialog = nullptr;

private:
    bool terminate_ = false;
};

// The first-run steps of a new version: the desktop entry, the housekeeping
// thread, the install settings. The housekeeping's local steps are done when
// this returns; its handler registrations (xdg-mime) and referrer request
// may still run in the background. True
// when the launch goes on (on Linux nothing asks to stop it: no installer
// pages).
bool RunFirstRunSteps();
// Waits for the handler registrations still in the background and stops the
// referrer request (termination).
void FinishBackgroundHousekeeping();
// The unclean-shutdown step: creates this run's marker, or asks about the
// run that left one behind.
void DetectUncleanShutdown();
