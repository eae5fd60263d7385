#pragma once

// Fetches the maker's version file ("https://<download server>/versions/
// klangor_mac.txt": one line "version=24.70&info=<page>&download=<file>") and
// reads its three fields. The callers (the check after launch and the
// "Check for Updates" command) compare the version and offer the pages.

class LTaskContext;

struct UpdateCheckResult
{
    double version = 0;
    char info[260] = {};
    char download[260] = {};
};

// Statuses of a run.
enum : int
{
    kUpdateCheckDone = 0,      // all three fields read
    kUpdateCheckCancelled = 1, // also the download's own "cancelled"
    kUpdateCheckFailed = 2,    // unreachable, not a 2xx answer, or a field missing
};

// The version file's address on the download server setting.
void MakeUpdateVersionFileURL(char out[260]);

// Reads the fields from the text of a version file, each searched forward
// from the end of the one before. Fields read before a missing one stay.
int ParseUpdateVersionFile(const char* text, UpdateCheckResult* result);

// The task: shows its status lines, fetches the file with a 17048 ms time-out
// into a 2048-byte buffer and parses the body.
class LUpdateCheckTask
{
public:
    explicit LUpdateCheckTask(UpdateCheckResult* result) : result_(result) {}
    virtual ~LUpdateCheckTask() = default;
    // Always true; the outcome is status().
    virtual bool Run(LTaskContext* context);
    int status() const { return status_; }
    static constexpr const char* kCaption = "Checking for Updates";

private:
    UpdateCheckResult* result_;
    int status_ = kUpdateCheckCancelled;
};

// Seam for the dialogs: runs the task inside a progress window titled with
// the caption and answers the task's status. Until the toolkit installs one,
// the task runs without a window under a null task context.
using UpdateCheckRunner = int (*)(LUpdateCheckTask* task, const char* caption);
void SetUpdateCheckRunner(UpdateCheckRunner runner);
int RunUpdateCheck(UpdateCheckResult* result);

// Opens the information page of a result; only an http or https address
// from the server is opened.
bool OpenUpdateInfoPage(const UpdateCheckResult& result);
