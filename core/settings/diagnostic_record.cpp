/*
 * Captures the time, the thread name and a trimmed call stack, then writes them with the message
 * as four settings. The thread name comes from a lookup held in an atomic pointer, so it can be
 * installed while other threads record; until then the name is "Unnamed".
 */
#include "core/settings/diagnostic_record.h"

#include "core/settings/settings_store.h"

#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

std::atomic<LThreadNameLookup> gThreadNameLookup{nullptr};

} // namespace

void SetDiagnosticThreadNameLookup(LThreadNameLookup lookup)
{
    gThreadNameLookup.store(lookup);
}

void RecordDiagnosticMessage(const char* text)
{
    const long long now = (long long)::time(nullptr);
    const char* thread = nullptr;
    if (LThreadNameLookup lookup = gThreadNameLookup.load())
        thread = lookup();
    void* frames[32];
    const int count = backtrace(frames, 32);
    char** symbols = backtrace_symbols(frames, count);
    std::string stack;
    int kept = 0;
    bool started = false;
    // Frame 0 is this function; the logging wrappers above it say nothing.
    for (int i = 1; symbols && i < count && kept < 6; ++i) {
        // Only leading logging frames are skipped: once a frame is kept, later ones stay even if
        // their symbol contains "Log".
        if (!started && (strstr(symbols[i], "LDebug") || strstr(symbols[i], "Log")))
            continue;
        started = true;
        if (kept++)
            stack += "\n";
        stack += symbols[i];
    }
    // The array and its strings are one allocation, so the lines are copied into stack before
    // this; a null result leaves the stack empty.
    free(symbols);
    char time[32];
    snprintf(time, sizeof time, "%lld", now);
    WriteSettingString(kSettingsCurrentUser, "RDF", "ID", text && *text ? text : "Unknown");
    WriteSettingString(kSettingsCurrentUser, "RDF", "Time", time);
    WriteSettingString(kSettingsCurrentUser, "RDF", "Thread", thread && *thread ? thread : "Unnamed");
    WriteSettingString(kSettingsCurrentUser, "RDF", "CallStack", stack.c_str());
}
