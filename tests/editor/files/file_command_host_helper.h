/*
 * Plays the main window for the file commands, so that they run in a test without a real one. One
 * object implements the host and the three interfaces it hands out, so all of them work on the
 * same list of containers. Loaded documents and new windows both end up in Add, which takes
 * ownership and makes the window active. Lookups, the file count and the limit check read that
 * same list. Requests are recorded in public vectors, and public fields such as limit steer the
 * answers.
 */
#pragma once

// The main window as the file commands see it, for their tests: containers of
// file windows, and what the commands asked of it, recorded.

#include "editor/files/file_command_host.h"
#include "editor/files/save_commands.h"
#include "editor/filewindow/file_window.h"

#include <strings.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A save host with no window to own its panels and questions.
class NoWindowSaveHost : public LSaveCommandHost
{
public:
    platform::View* CommandView() override { return nullptr; }
    LWindow* CommandWindow() override { return nullptr; }
};

class StandInFileHost : public LFileCommandHost,
                        public LFileWindowList,
                        public LFileDocumentArea,
                        public LFileCommandWindow
{
public:
    LFileWindowList& FileWindowList() override { return *this; }
    LFileDocumentArea& FileDocumentArea() override { return *this; }
    LFileCommandWindow& FileCommandWindow() override { return *this; }
    platform::View* CommandView() override { return nullptr; }
    LWindow* CommandWindow() override { return nullptr; }
    bool CanLoadFiles() override { return true; }
    // The callback runs last, when the new window is already active and recorded, so a test can
    // start another open from inside a load.
    bool ShowLoadedDocument(const KREditDocumentPtr& document, bool newTabContainer, bool readOnly) override
    {
        auto window = std::make_unique<KRFileWindow>(nullptr, nullptr, nullptr);
        window->document = document;
        document->readOnly = readOnly;
        Add(std::move(window), newTabContainer);
        shown.push_back(document->path);
        if (onShown)
            onShown();
        return true;
    }
    // The pointers handed out are borrowed: containers keeps ownership, and the result is a
    // snapshot that later additions do not change.
    std::vector<std::vector<KRFileWindow*>> OpenFileWindows() override
    {
        std::vector<std::vector<KRFileWindow*>> out;
        for (auto& c : containers) {
            out.emplace_back();
            for (auto& w : c)
                out.back().push_back(w.get());
        }
        return out;
    }
    // Begin and end cancel out, so walks is 0 after a command that closed each walk it opened.
    void BeginWindowWalk() override { ++walks; }
    void EndWindowWalk() override { --walks; }
    KRFileWindow* ActiveFileWindow() override { return active; }
    void BringFileWindowForward(KRFileWindow* window) override
    {
        active = window;
        activated.push_back(Name(window));
    }
    // Letter case is ignored and the folder plays no part; the first match in container order
    // wins, and null means none.
    KRFileWindow* FindWindowByFileName(const char* name) override
    {
        for (auto& c : containers)
            for (auto& w : c)
                if (strcasecmp(Name(w.get()).c_str(), name) == 0)
                    return w.get();
        return nullptr;
    }
    void RefreshTabTitle(KRFileWindow* window) override { retitled.push_back(Name(window)); }
    int CountOpenFiles() override
    {
        int n = 0;
        for (auto& c : containers)
            n += int(c.size());
        return n;
    }
    // With limit 2 and two files open, the answer is no and the refusal is counted in
    // limitMessages.
    bool AllowAnotherFile() override
    {
        if (CountOpenFiles() < limit)
            return true;
        ++limitMessages;
        return false;
    }
    void AddRecentFile(const char* path) override { recent.push_back(path); }
    void ShowWrongExtensionNotice(const char* fileName, const char* brand) override
    {
        notices.push_back(std::string(fileName) + "|" + brand);
    }
    void ShowOpenNotice(const char* text) override { openNotices.push_back(text); }
    bool StopTransport() override { return transportStops; }
    bool HasActiveContainer() override { return !containers.empty(); }
    bool AddNewFileWindow(std::unique_ptr<KRFileWindow> window, bool newContainer) override
    {
        Add(std::move(window), newContainer);
        return true;
    }

    // The file name of the window's document.
    static std::string Name(KRFileWindow* w)
    {
        const std::string& path = w->Document()->path;
        // A path without a slash comes back whole, because npos + 1 wraps round to 0.
        return path.substr(path.rfind('/') + 1);
    }
    // The file names of every open window, container by container.
    std::vector<std::string> Opened() const
    {
        std::vector<std::string> out;
        for (auto& c : containers)
            for (auto& w : c)
                out.push_back(Name(w.get()));
        return out;
    }

    std::vector<std::vector<std::unique_ptr<KRFileWindow>>> containers;
    // Not owned: it points at a window held in containers.
    KRFileWindow* active = nullptr;
    std::vector<std::string> shown, activated, retitled, recent, notices, openNotices;
    std::function<void()> onShown;
    int walks = 0;
    int limit = 45, limitMessages = 0;
    bool transportStops = true;

protected:
    // Into a new container when asked or when there is none; it becomes active.
    void Add(std::unique_ptr<KRFileWindow> window, bool newContainer)
    {
        // The very first window needs a container even when none was asked for, since back() on an
        // empty list is not allowed.
        if (newContainer || containers.empty())
            containers.emplace_back();
        // The address is taken before the move, which leaves window null.
        active = window.get();
        containers.back().push_back(std::move(window));
    }
};
