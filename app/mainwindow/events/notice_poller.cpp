/*
 * Brings polled notices from the poller's thread to the main window, one at a time. For each due
 * notice the poller posts a task to the main thread and blocks until it is answered. The task
 * either keeps the notice and posts command 810, or declines. The kept notice has no lock, so it
 * belongs to the main thread.
 */
#include "app/mainwindow/events/notice_poller.h"

#include "app/mainwindow/main_dialog.h"
#include "core/threads/signal_object.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/window.h"
#include "toolkit/window/base/command_routing.h"


#include <atomic>
#include <memory>

namespace {

std::unique_ptr<PushNotification> gDelivered;

// One question to the main thread and its answer.
struct Exchange
{
    // Signalled after answer is stored, so the woken poller reads the final value.
    LSignalObject answered;
    // 0 means taken, 1 not now (window not key, or bar in use), 2 no window or a failed wait.
    std::atomic<int> answer{2};
};

} // namespace

const PushNotification* DeliveredNotification()
{
    return gDelivered.get();
}

void HandOverNotification(const PushNotification& notice)
{
    gDelivered = std::make_unique<PushNotification>(notice);
}

void ForgetDeliveredNotification()
{
    gDelivered.reset();
}

void StartNotificationPoller(LMainWindow* window, std::weak_ptr<int> alive)
{
    if (!window)
        return;
    // Runs on the poller's thread; windows are asked about on the main one.
    auto deliver = [window, alive](const PushNotification& notice) {
        // Shared by both threads, so a task that runs after a failed wait still writes to live
        // memory.
        auto exchange = std::make_shared<Exchange>();
        platform::RunLoop::Post([window, alive, exchange, notice] {
            int answer = 2;
            // Tested before window is touched, since the raw pointer may outlive its window.
            if (!alive.expired() && window->view) {
                platform::Window* native = window->view->GetWindow();
                const bool key = native && native->IsKeyWindow();
                if (key && !window->messageBar.IsShown()) {
                    // Kept before the command is posted, so the handler of 810 finds it.
                    HandOverNotification(notice);
                    PostCommandToView(window->view.get(), kShowNoticeCommand);
                    answer = 0;
                } else {
                    answer = 1;
                }
            }
            exchange->answer = answer;
            exchange->answered.Signal();
        });
        LThread* self = LThread::Current();
        if (!self || self->Wait(exchange->answered, kWaitForever) != kWaitReady)
            return 2;
        return exchange->answer.load();
    };
    window->notificationClient.Start(std::make_unique<NotificationPoller>(
        deliver, DefaultNotificationListPath(), DefaultNotificationUrl()));
}
