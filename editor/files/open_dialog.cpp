/*
 * Shows the open dialog and acts on the chosen paths in two passes. The first loads projects at
 * once, settles how each ".aup" file is to be read and notes whether a playlist is present; after
 * a single playlist question, the second opens the remaining paths through the open command. Both
 * passes walk the same list by index, and marks left by the first tell the second which paths are
 * done. Cancelling in a question therefore ends the call before a plain audio file has been
 * opened. Start folders come from settings and are written back before a load.
 */
#include "editor/files/open_dialog.h"

#include "core/files/app_folders.h"
#include "core/files/playlist_paths.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "core/text/string_list.h"
#include "core/text/string_long.h"
#include "editor/files/file_command_host.h"
#include "editor/files/open_file.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace {

// Keeps ShowOpenDialog from writing the help setting more than once in a run of the program.
bool gHelpOverlayMarked = false;

std::string Filter(const char* text, size_t size)
{
    // The size must be given: the text has NUL characters inside it, and a string built from the
    // pointer alone would end after the first name. sizeof also counts the literal's own
    // terminator, so the list ends with two NULs.
    return std::string(text, size);
}

// The lower-cased extension with its dot.
std::string ExtensionOf(const std::string& path)
{
    char extension[260];
    GetFileExtension(extension, path.c_str());
    // The cast matters for names with bytes above 127, as tolower is undefined for negative values
    // other than EOF.
    for (char* c = extension; *c; ++c)
        *c = char(tolower(static_cast<unsigned char>(*c)));
    return extension;
}

std::string TitleOf(const std::string& path)
{
    char title[260];
    GetFileTitle(title, path.c_str());
    return title;
}

void RecordFailure(const char* command, const char* reason)
{
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", command);
    WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", reason);
}

// The ".aup" question: 1 separate tracks, 2 mixed; repeat receives the box.
int AskAupChoice(platform::View* view, const std::string& path, bool* repeat)
{
    char text[1200];
    FormatToBuffer(
        text, sizeof text,
        "%s may contain more than 1 track. Please select one of the following:\n\"%s\" - to load each "
        "track as separate files\n\"%s\" - to mix tracks and load as a single file",
        FileName(path).c_str(), "Load separate tracks", "Load as mixed file");
    LMessageBox box(view, text, "Load .aup file");
    strcpy(box.button1, "Load separate tracks");
    strcpy(box.button2, "Load as mixed file");
    box.showSuppression = true;
    strcpy(box.suppressionText, "Repeat this action for next .aup files");
    const int answer = box.Show();
    *repeat = box.suppressed;
    // There is no cancel here: any answer but the first button means mixed.
    return answer == 1 ? 1 : 2;
}

} // namespace

std::string ReadFolderSetting(const char* name)
{
    LStringLongTemplate<char> value;
    ReadSettingLongString(kSettingsCurrentUser, "Settings", name, "", &value);
    // A stored folder is used as it stands; an unset one falls back to the user's Music folder.
    if (!value.IsEmpty())
        return value.Text();
    std::string music;
    GetUserFolder(music, LUserFolderKind::Music, "Music");
    return music;
}

const std::string& OpenAudioFilesFilter()
{
    static const char kText[] =
        "Audio Files\0"
        "*.wav;*.mp3;*.oga;*.ogg;*.opus;*.flac;*.aif;*.aiff;*.aifc;*.au;*.snd;*.raw;*.vox;*.gsm;*.voc;*.moh;"
        "*.dct;*.ds2;*.dss;*.amr;*.spx;*.wma;*.m4a;*.m4r;*.aac;*.mp2;*.mpc;*.ape;*.wv;*.shn;*.qcp;*.rec;*."
        "rcd;"
        "*.act;*.mid;*.midi;*.pls;*.m3u;*.xml;*.wpl;*.krp;*.aup\0"
        "All Files\0*.*\0";
    static const std::string filter = Filter(kText, sizeof kText);
    return filter;
}

const std::string& OpenProjectFilesFilter()
{
    static const char kText[] = "Klangor Project\0*.krp\0";
    static const std::string filter = Filter(kText, sizeof kText);
    return filter;
}

bool ShowOpenDialog(LFileCommandHost* host, LOpenFileCommand* command, const char* title, bool projectsOnly,
                    bool newTabContainer, std::vector<std::string>* opened)
{
    if (!host->FileCommandWindow().StopTransport())
        return false;
    platform::View* view = host->FileCommandWindow().CommandView();
    const char* folderName = projectsOnly ? "OpenProjectDir" : "OpenFileDir";
    std::string folder = ReadFolderSetting(folderName);
    LStringListTemplate<char> chosen;
    const std::string& filter = projectsOnly ? OpenProjectFilesFilter() : OpenAudioFilesFilter();
    if (!ShowOpenFilesDialog(view, &chosen, title, &folder, filter.c_str(), projectsOnly ? "krp" : nullptr,
                             false)) {
        RecordFailure("CmOpenFile", "UserCancelledBrowse");
        return false;
    }
    // folder now holds the first chosen path's folder: the one remembered.
    std::vector<std::string> paths;
    for (uint64_t i = 0; i < chosen.Count(); ++i)
        paths.emplace_back(chosen[i]);

    // First pass: projects, the ".aup" choice and whether a playlist is among them.
    std::vector<std::string> mixed;
    // Runs parallel to paths. A project is marked before its question and its loading, so the
    // second pass leaves it alone even if it was declined or failed to load.
    std::vector<bool> isProject(paths.size(), false);
    int aupChoice = 0; // fixed for the rest of the call when non-zero
    bool projectLoaded = false, playlistChosen = false;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        const std::string extension = ExtensionOf(path);
        bool project = extension == ".krp" || extension == ".cvnp";
        if (extension == ".aup") {
            int choice = aupChoice;
            if (!choice) {
                bool repeat = false;
                choice = AskAupChoice(view, path, &repeat);
                // Without the tick the choice holds for this file alone and the next ".aup" asks
                // again.
                if (repeat)
                    aupChoice = choice;
            }
            if (choice == 2) {
                // Left unmarked in isProject, so the second pass opens it like an audio file; a
                // choice of 1 goes on as a project.
                mixed.push_back(path);
                continue;
            }
            project = true;
        }
        if (project) {
            isProject[i] = true;
            // Concerns projects loaded by this call: choosing a.krp and b.krp asks before b, but
            // not if a failed to load.
            if (projectLoaded) {
                char text[1200];
                FormatToBuffer(text, sizeof text,
                               "%s can only load one project at a time. Would you like to close the current "
                               "project '%s' and load the new project '%s'?",
                               "Klangor", host->FileCommandWindow().ProjectTitle().c_str(), TitleOf(path).c_str());
                LMessageBox box(view, text, "Load New Project?");
                strcpy(box.button1, "Load New Project");
                strcpy(box.button2, "Cancel");
                strcpy(box.button3, "Keep Current Project");
                const int answer = box.Show();
                // Cancel gives up the whole selection, while keeping the current project skips
                // this path alone. Projects loaded earlier in the loop stay loaded.
                if (answer == 2) {
                    RecordFailure("CmOpenProject", "UserCancelledCloseProject");
                    return false;
                }
                if (answer == 3) {
                    RecordFailure("CmOpenProject", "UserCancelledLoadProject");
                    continue;
                }
            }
            WriteSettingString(kSettingsCurrentUser, "Settings", "OpenProjectDir", folder.c_str());
            if (host->FileCommandWindow().LoadProject(path.c_str())) {
                IncrementUsageCounter("OpenProj");
                projectLoaded = true;
            }
            continue;
        }
        if (IsPlaylistFile(path.c_str()))
            playlistChosen = true;
    }

    bool separately = true;
    if (playlistChosen) {
        LMessageBox box(view, "Load contents of the playlist separately?", "Loading Playlist");
        strcpy(box.button1, "Load Separately");
        strcpy(box.button2, "Cancel");
        strcpy(box.button3, "Load as one");
        const int answer = box.Show();
        if (answer == 2)
            return false;
        // One answer covers all chosen playlists; "Load as one" arrives as 3 and gives false.
        separately = answer == 1;
    }

    // Second pass: the opens. Only the first opened file asks for raw settings.
    if (opened)
        opened->clear();
    bool askRaw = true;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        const bool mixedAup = std::find(mixed.begin(), mixed.end(), path) != mixed.end();
        if (isProject[i] && !mixedAup)
            continue;
        if (!mixedAup && playlistChosen && IsPlaylistFile(path.c_str())) {
            command->OpenPlaylist(host, path.c_str(), askRaw, separately);
            if (!host->FileCommandWindow().CanLoadFiles())
                return false;
            continue;
        }
        WriteSettingString(kSettingsCurrentUser, "Settings", "OpenFileDir", folder.c_str());
        // The limit message comes from the check; the pass ends quietly.
        if (!host->FileWindowList().AllowAnotherFile())
            break;
        // A file that fails to open leaves askRaw set, so the next one can still ask.
        if (!command->OpenFile(host, path.c_str(), askRaw, newTabContainer, false))
            continue;
        host->FileCommandWindow().HideBubbleTip();
        if (host->FileCommandWindow().IsClosing())
            return false;
        // Lists the files opened directly; projects and playlists are left out.
        if (opened)
            opened->push_back(path);
        askRaw = false;
    }

    if (!gHelpOverlayMarked) {
        WriteSettingString(kSettingsCurrentUser, "HelpOverlay", "IsClipAddedSinceInstall", "1");
        gHelpOverlayMarked = true;
    }
    host->FileCommandWindow().UpdateFileDependentViews(false);
    // Counts a completed run, and true means the same: it is returned even when the limit or
    // failed opens left nothing loaded.
    IncrementUsageCounter("CmOpenFile");
    return true;
}
