/*
 * Gives the host name for each server the program talks to, taken from the "Servers" settings
 * section or from a built-in fallback. GetMakerHost picks the table row, reads the override and
 * replaces it with the fallback when IsPlainHost turns it down.
 */
#include "core/settings/maker_hosts.h"

#include "core/settings/settings_store.h"

#include <cstring>

const char* const kProgramVersion = "24.62";

namespace {

struct HostSetting
{
    const char* name;
    const char* fallback;
};

// The rows are indexed by the value of MakerHost, so their order must follow its enumerators; a
// row out of place shifts every later host.
const HostSetting kHosts[] = {
    {"WebSite", "www.orvosoftware.com"},
    {"SecondWebSite", "www.orvo.com"},
    {"HelpSite", "help.orvosoftware.com"},
    {"DownloadServer", "download.orvosoftware.com"},
    {"CrashDumpServer", "crashdumps.orvosoftware.com"},
    {"ForumSite", "forum.orvosoftware.com"},
    {"GoogleAccounts", "accounts.google.com"},
    {"GoogleToken", "oauth2.googleapis.com"},
    {"GoogleApi", "www.googleapis.com"},
    {"MusicBrainz", "musicbrainz.org"},
    {"AiService", "ai.orvosoftware.com:51234"},
    {"ProbeHost1", "www.google.com"},
    {"ProbeHost2", "www.wikipedia.org"},
    {"SpeechServer", "tts.orvosoftware.com:51234"},
    {"SpeechService", "ai.orvosoftware.com"},
    {"NoticeHost", "download.orvosoftware.com"},
    {"MicrosoftLogin", "login.microsoftonline.com"},
    {"MicrosoftGraph", "graph.microsoft.com"},
    {"SecureWebSite", "secure.orvosoftware.com"},
    {"ReportHost", "reports.orvosoftware.com"},
    {"DropboxWeb", "www.dropbox.com"},
    {"DropboxApi", "api.dropboxapi.com"},
    {"DropboxContent", "content.dropboxapi.com"},
};

// A host text must not change where the rest of the address points.
bool IsPlainHost(const char* text)
{
    if (!*text)
        return false;
    for (const char* p = text; *p; ++p) {
        // Unsigned, so that bytes above 127 do not turn negative and fall under the
        // control-character test.
        unsigned char c = static_cast<unsigned char>(*p);
        // A colon is let through, since some entries carry a port: "host:8080" passes, "host/path"
        // does not.
        if (c <= 32 || c == 127 || std::strchr("/?#@\\", c))
            return false;
    }
    return true;
}

} // namespace

void GetMakerHost(MakerHost which, char out[260])
{
    const HostSetting& host = kHosts[static_cast<int>(which)];
    ReadSettingString(kSettingsCurrentUser, "Servers", host.name, host.fallback, out);
    if (!IsPlainHost(out))
        std::strcpy(out, host.fallback);
}
