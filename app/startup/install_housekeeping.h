#pragma once

// The first start of a newly installed or updated version brings the user's
// data and settings up to it: the Shared folder and shipped data, the voice
// presets' new place and names, the version and install-date settings, the
// default handler of project files, and (until it is known) the referrer data
// of this installation from the maker's web server over verified TLS.

#include "core/threads/thread.h"

#include <functional>
#include <string>
#include <vector>

// The preset rename table: 51 pairs, names without ".ecf".
struct PresetRename
{
    const char* oldName;
    const char* newName;
};
constexpr int kPresetRenameCount = 51;
extern const PresetRename kPresetRenames[kPresetRenameCount];

// The MIME type of project files (".krp") and the desktop entry that handles them.
constexpr const char* kProjectMimeType = "application/x-klangor-project";
constexpr const char* kDesktopEntryName = "klangor.desktop";

class KRInstallHousekeepingThread : public LThread
{
public:
    // resourceFolder empty: the resources folder beside the executable.
    explicit KRInstallHousekeepingThread(const char* resourceFolder = "");
    // Stops a request in progress and waits for Run to end.
    ~KRInstallHousekeepingThread() override;
    // Set once the local steps are done and only network work is left; the
    // launch waits for this, never for the referrer request.
    const LSignalObject& SettledSignal() const { return settled_; }
    // A step that makes the program a default handler, run with the project
    // files' registration right after the settled signal (xdg-mime takes
    // about a second, which the first window need not wait for). Set before
    // Start. These steps are not cancelled: a stop waits for them.
    void AddHandlerRegistration(std::function<void(LTaskContext*)> step)
    {
        handlerSteps_.push_back(std::move(step));
    }

protected:
    void Run() override;

private:
    void RequestReferrerData();

    std::string resources_;
    LSignalObject settled_;
    std::vector<std::function<void(LTaskContext*)>> handlerSteps_;
};

// Registers the project-file type and makes this program its default handler
// (xdg-mime, started with an argument vector). False when xdg-mime failed.
bool RegisterProjectFileHandler(LTaskContext* task);
