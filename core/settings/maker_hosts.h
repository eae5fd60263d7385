#pragma once

// Host names of the maker's servers. Each is a setting in the section
// "Servers" with a built-in default, so a test or a mirror can point the
// program elsewhere. A host may carry a port ("127.0.0.1:8080").

enum class MakerHost
{
    kWebSite,         // "Servers"/"WebSite"
    kSecondWebSite,   // "Servers"/"SecondWebSite"
    kHelpSite,        // "Servers"/"HelpSite"
    kDownloadServer,  // "Servers"/"DownloadServer"
    kCrashDumpServer, // "Servers"/"CrashDumpServer": crash reports, HTTPS only
    kForumSite,       // "Servers"/"ForumSite": the user forum
    kGoogleAccounts,  // "Servers"/"GoogleAccounts": the OAuth authorization page
    kGoogleToken,     // "Servers"/"GoogleToken": the OAuth token endpoint
    kGoogleApi,       // "Servers"/"GoogleApi": the Drive interface and its uploads
    kMusicBrainz,     // "Servers"/"MusicBrainz": the disc and track-name lookups, HTTPS only
    kAiService,       // "Servers"/"AiService": the AI processing service, HTTPS only
    kProbeHost1,      // "Servers"/"ProbeHost1": first well-known host of the reachability probe
    kProbeHost2,      // "Servers"/"ProbeHost2": the second one
    kSpeechServer,    // "Servers"/"SpeechServer": the Elite voices, HTTPS only
    kSpeechService,   // "Servers"/"SpeechService": the Premium voices, HTTPS only
    kNoticeHost,      // "Servers"/"NoticeHost": the notification list, HTTPS only
    kMicrosoftLogin,  // "Servers"/"MicrosoftLogin": the Microsoft sign-in page and token endpoint
    kMicrosoftGraph,  // "Servers"/"MicrosoftGraph": the OneDrive interface and the account check
    kSecureWebSite,   // "Servers"/"SecureWebSite": the post-install page of a referred installation
    kReportHost,      // "Servers"/"ReportHost": the feedback form's reports (plain HTTP)
    kDropboxWeb,      // "Servers"/"DropboxWeb": the Dropbox authorization page
    kDropboxApi,      // "Servers"/"DropboxApi": the Dropbox interface (files, sharing, account)
    kDropboxContent,  // "Servers"/"DropboxContent": Dropbox uploads and downloads
};

// out holds 260 bytes. A stored value holding characters that do not belong
// in a host (blanks, '/', '?', '#', '@', controls) is ignored for the default.
void GetMakerHost(MakerHost which, char out[260]);

// The program's own version text.
extern const char* const kProgramVersion;
