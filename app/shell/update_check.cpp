#include "app/shell/update_check.h"

#include "app/shell/web_links.h"
#include "core/net/http_request.h"
#include "core/settings/maker_hosts.h"
#include "core/text/formatter.h"
#include "core/text/number_text.h"
#include "core/text/string_functions.h"
#include "core/threads/task_context.h"

#include <cstring>

namespace {

constexpr uint64_t kVersionBodyLimit = 65536; // a version file is a few lines
constexpr uint32_t kVersionTimeoutMs = 17048;

UpdateCheckRunner g_runner = nullptr;

// Copies the value at *cursor up to the next '&' or the end (at most 259
// characters) and leaves the cursor on that '&'.
void CopyValue(const char** cursor, char out[260])
{
    size_t n = std::strcspn(*cursor, "&");
    size_t kept = n > 259 ? 259 : n;
    std::memcpy(out, *cursor, kept);
    out[kept] = 0;
    *cursor += n;
}

bool FindField(const char** cursor, const char* name)
{
    SkipPast(cursor, name);
    return **cursor != 0;
}

} // namespace

void MakeUpdateVersionFileURL(char out[260])
{
    char host[260];
    GetMakerHost(MakerHost::kDownloadServer, host);
    // Verified TLS: a plain answer could be anyone's "newer version".
    FormatToBuffer(out, 260, "https://%s/versions/klangor_mac.txt", host);
}

int ParseUpdateVersionFile(const char* text, UpdateCheckResult* result)
{
    const char* cursor = text;
    char value[260];
    if (!FindField(&cursor, "version="))
        return kUpdateCheckFailed;
    CopyValue(&cursor, value);
    double version = 0;
    if (!StringToDouble(value, &version))
        version = 0;
    result->version = version;
    if (!FindField(&cursor, "info="))
        return kUpdateCheckFailed;
    CopyValue(&cursor, result->info);
    if (!FindField(&cursor, "download="))
        return kUpdateCheckFailed;
    CopyValue(&cursor, result->download);
    return kUpdateCheckDone;
}

bool LUpdateCheckTask::Run(LTaskContext* context)
{
    context->SetStatusText("Checking for updated version...", 0);
    context->SetStatusText("This should be quick. Please wait a moment...", 1);
    context->SetProgress(0.0);
    status_ = kUpdateCheckCancelled;
    if (context->IsCancelled())
        return true;
    char url[260];
    MakeUpdateVersionFileURL(url);
    // Framed as the headers say (a chunked answer's sizes are not text); a
    // server that answers with an error page has no version to offer.
    LStringLongTemplate<char> body;
    int result = HttpGet(context, url, &body, kVersionBodyLimit, kVersionTimeoutMs);
    if (result != 0) {
        status_ = result;
        return true;
    }
    status_ = ParseUpdateVersionFile(body.Text() ? body.Text() : "", result_);
    if (status_ == kUpdateCheckDone)
        context->SetProgress(1.0);
    return true;
}

void SetUpdateCheckRunner(UpdateCheckRunner runner)
{
    g_runner = runner;
}

int RunUpdateCheck(UpdateCheckResult* result)
{
    LUpdateCheckTask task(result);
    if (g_runner)
        return g_runner(&task, LUpdateCheckTask::kCaption);
    LNullTaskContext context;
    task.Run(&context);
    return task.status();
}

bool OpenUpdateInfoPage(const UpdateCheckResult& result)
{
    return OpenServerURL(result.info);
}
