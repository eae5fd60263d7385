#pragma once

// Application-modal alerts: a headline, a smaller text, up to three buttons
// (the first is the default) and an optional suppression check box. The
// alert has a window of the model; RunModal runs a real modal loop on it
// until a button (or the backend) ends it.

#include "platform/ui/object.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

class Window;

// Results: the first button answers 1000, the second 1001, the third 1002;
// an alert closed any other way answers kAlertDismissed.
enum : int
{
    kAlertFirstButton = 1000,
    kAlertDismissed = -1000,
};

enum : unsigned
{
    kAlertWarning = 0,
    kAlertInformational = 1,
    kAlertCritical = 2,
};

class Alert : public Object
{
public:
    Alert();
    ~Alert() override;

    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttons;
    unsigned style = kAlertWarning;
    bool showsSuppressionButton = false;
    std::string suppressionTitle;
    bool suppressionState = false;

    Window* GetWindow() const { return window_.get(); }
    // Runs the modal loop; answers the result.
    int RunModal();
    // Ends a running alert (what a pressed button does).
    void Respond(int result);
    bool IsRunning() const { return running_; }

private:
    Ref<Window> window_;
    bool running_ = false;
};

// What shows alerts: the GTK backend, or for headless runs a script. It is
// called inside the alert's modal loop and ends it with Respond (at once or
// later); without a presenter an alert is dismissed.
using AlertPresenter = std::function<void(Alert& alert)>;
void SetAlertPresenter(AlertPresenter presenter);

} // namespace platform
