/*
 * Logs each request by its index and runs the audio copy for the AIFF index; other requests are
 * only logged.
 */
#include "app/mainwindow/events/clipboard_promise.h"

#include "editor/commands/clipboard/system_clipboard_copy.h"
#include "toolkit/window/frames/main_window.h"

void MainWindowClipboardPromise::ProvideClipboardData(int index, const char*)
{
    requests.push_back(index);
    if (index == LClipboardDataProvider::kAIFFAudio)
        CopyAudioToSystemClipboard(&window_, window_.view.get());
}
