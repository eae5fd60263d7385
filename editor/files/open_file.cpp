#include "editor/files/open_file.h"

#include "editor/files/file_command_host.h"
#include "editor/files/file_loader.h"
#include "editor/files/file_names.h"
#include "editor/files/new_file.h"
#include "audio/io/open/open_sound_file.h"
#include "core/files/download_file_task.h"
#include "core/files/folders.h"
#include "core/formats/xml_document.h"
#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/dialogs/message_box.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

namespace {

// A setting that says yes: set and not beginning with '0'.
bool SettingOn(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] && value[0] != '0';
}

// "Warn": anything but a value beginning with '0' asks.
bool SettingAsks(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] != '0';
}

// The whole file under a shared lock taken without waiting; false when it
// cannot be read.
bool ReadLockedText(const char* path, std::string* text)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    char buffer[8192];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text->append(buffer, size_t(n));
    close(fd);
    return true;
}

std::vector<std::string> TrimmedLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        const size_t first = line.find_first_not_of(" \t");
        const size_t last = line.find_last_not_of(" \t");
        lines.push_back(first == std::string::npos ? std::string() : line.substr(first, last - first + 1));
        at = end + 1;
    }
    return lines;
}

std::string Resolve(const std::string& entry, const std::string& folder)
{
    if (entry.empty())
        return entry;
    if (entry[0] == '/' || entry[0] == '\\' || (entry.size() > 1 && entry[1] == ':'))
        return entry;
    return folder.empty() ? entry : folder + "/" + entry;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    return strncasecmp(text.c_str(), prefix, strlen(prefix)) == 0;
}

// The XML document of a playlist; null when it cannot be read.
LXmlElement* ReadXml(const char* path)
{
    std::string text;
    if (!ReadLockedText(path, &text))
        return nullptr;
    char error[260] = {};
    LXmlReader reader(text.c_str(), error);
    LXmlElement* root = LXmlElement::NewElement("", 0);
    LXmlElement::Parse(root, &reader);
    return root;
}

std::string ElementText(LXmlElement* element)
{
    std::string out;
    for (LXmlElement* c = element->children; c; c = c->next)
        if (!c->name && c->text)
            out += c->text;
    const size_t first = out.find_first_not_of(" \t\r\n");
    const size_t last = out.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
}

} // namespace

const char* FirstHistoryName(int kind)
{
    static const char* const kNames[] = {"Load File",         "Create Empty File", "Copy to New File",
                                         "Paste to New File", "Recover Contents",  "Loaded Duplicate File"};
    return kind >= 0 && kind < 6 ? kNames[kind] : nullptr;
}

void SetFirstHistoryName(LFileCommandHost* host, int kind)
{
    const char* name = FirstHistoryName(kind);
    KRFileWindow* window = host->FileWindowList().ActiveFileWindow();
    if (!name || !window || window->closing || !window->Document())
        return;
    window->Document()->PushUndoState(name, false);
}

void SuffixDuplicateName(LFileCommandHost* host, KRFileWindow* window, const char* suffix)
{
    KREditDocument* document = window ? window->Document() : nullptr;
    if (!document)
        return;
    char title[260], extension[260];
    GetFileTitle(title, document->Path());
    GetFileExtension(extension, document->Path());
    const std::string wanted = std::string(title) + suffix + extension;
    std::string unique;
    MakeUniqueFileName(&unique, wanted.c_str(), false,
                       [host](const char* name) { return host->FileWindowList().FindWindowByFileName(name) != nullptr; });
    // The document keeps its folder and extension.
    const size_t ext = strlen(extension);
    if (ext && unique.size() > ext && unique.compare(unique.size() - ext, ext, extension) == 0)
        unique.resize(unique.size() - ext);
    document->SetFilePath(unique.c_str());
    host->FileWindowList().RefreshTabTitle(window);
}

bool LOpenFileCommand::OpenFile(LFileCommandHost* host, const char* path, bool promptSettings,
                                bool newTabContainer, bool readOnly)
{
    platform::View* view = host->FileCommandWindow().CommandView();
    if (!path || !FileExists(path)) {
        char text[600];
        FormatToBuffer(text, sizeof text, "File Not Found: \"%s\".", path ? path : "");
        LMessageBox box(view, text, "File Not Found.");
        box.Show();
        WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailed", "LoadFile");
        WriteSettingString(kSettingsCurrentUser, "UsageStats", "LastFailedReason", "File Not Found");
        return false;
    }
    // Video and MIDI files open here: the sibling editors offered for them
    // do not exist on this system.
    char key[260];
    GetOpenExtensionKey(key, path);
    if (strcmp(key, ".cda") == 0) {
        LMessageBox box(view,
                        "To open .cda files please use \"Load Audio CD Track\" option from the File menu.",
                        "Error loading file");
        box.Show();
        return false;
    }
    if (IsPlaylistFile(path)) {
        LMessageBox box(view, "Load contents of the playlist separately?", "Loading Playlist");
        strcpy(box.button1, "Load Separately");
        strcpy(box.button2, "Cancel");
        strcpy(box.button3, "Load as one");
        const int answer = box.Show();
        if (answer == 2)
            return false;
        return OpenPlaylist(host, path, promptSettings, answer == 1);
    }

    host->FileCommandWindow().AddRecentFile(path);
    IncrementUsageCounter("LoadFile");
    const bool running = !pending.empty();
    pending.emplace_back(path);
    if (running)
        return false;

    bool loaded = false;
    while (!pending.empty()) {
        if (!host->FileCommandWindow().CanLoadFiles()) {
            // The main window is going: what is queued is not opened.
            pending.clear();
            break;
        }
        const std::string head = pending.front();
        host->FileWindowList().BeginWindowWalk();
        bool handled = false;
        for (const auto& container : host->FileWindowList().OpenFileWindows()) {
            for (KRFileWindow* window : container) {
                // Exact paths: two names that differ in letter case are two files here.
                if (window->closing || !window->Document() || window->Document()->path != head)
                    continue;
                bool duplicate = false;
                if (SettingAsks("FileAlreadyOpen", "Warn")) {
                    LMessageBox box(view,
                                    "This file is already open. Would you like to create a duplicate file?",
                                    "File Already Open");
                    strcpy(box.button1, "Create Duplicate");
                    strcpy(box.button2, "Cancel");
                    box.showSuppression = true;
                    strcpy(box.suppressionText, "Do not show this again");
                    const int answer = box.Show();
                    if (box.suppressed) {
                        WriteSettingString(kSettingsCurrentUser, "FileAlreadyOpen", "Duplicate",
                                           answer == 1 ? "1" : "0");
                        WriteSettingString(kSettingsCurrentUser, "FileAlreadyOpen", "Warn", "0");
                    }
                    duplicate = answer == 1;
                } else {
                    duplicate = SettingOn("FileAlreadyOpen", "Duplicate");
                }
                handled = true;
                if (!duplicate) {
                    host->FileWindowList().BringFileWindowForward(window);
                } else {
                    if (SettingOn("Settings", "AutoArrangeWindows"))
                        host->FileDocumentArea().CascadeWindows();
                    // A new window: only below the open-file limit.
                    if (host->FileWindowList().AllowAnotherFile() &&
                        LoadAudioFileIntoWindow(host, head.c_str(), promptSettings, newTabContainer, false)) {
                        loaded = true;
                        // The new window is the duplicate: it takes the "_1" name.
                        SuffixDuplicateName(host, host->FileWindowList().ActiveFileWindow(), "_1");
                        SetFirstHistoryName(host, 5);
                        host->FileCommandWindow().RefreshHistory();
                    }
                }
                break;
            }
            if (handled)
                break;
        }
        if (!handled) {
            if (SettingOn("Settings", "AutoArrangeWindows"))
                host->FileDocumentArea().CascadeWindows();
            if (host->FileWindowList().AllowAnotherFile() &&
                LoadAudioFileIntoWindow(host, head.c_str(), promptSettings, newTabContainer, readOnly)) {
                loaded = true;
                SetFirstHistoryName(host, 0);
            }
        }
        pending.pop_front();
        host->FileWindowList().EndWindowWalk();
    }
    host->FileCommandWindow().UpdateSelectionStatus();
    return loaded;
}

std::vector<PlaylistItem> ReadPlaylist(const char* path, LTaskContext* task)
{
    std::vector<PlaylistItem> items;
    char key[260];
    GetOpenExtensionKey(key, path);
    const std::string folder = GetFolderOfPath(path);
    auto add = [&items](std::string entry) {
        PlaylistItem item;
        item.path = std::move(entry);
        item.position = uint32_t(items.size());
        items.push_back(std::move(item));
    };
    std::string text;
    if (strcmp(key, ".pls") == 0) {
        if (!ReadLockedText(path, &text))
            return items;
        for (const std::string& line : TrimmedLines(text)) {
            if (line.compare(0, 4, "File") != 0 && line.compare(0, 4, "file") != 0)
                continue;
            const size_t equals = line.find('=', 4);
            if (equals == std::string::npos)
                continue;
            // Spaces around "=" are layout, not part of the name.
            std::string entry = line.substr(equals + 1);
            entry.erase(0, entry.find_first_not_of(" \t"));
            if (!entry.empty())
                add(Resolve(entry, folder));
        }
    } else if (strcmp(key, ".m3u") == 0) {
        if (!ReadLockedText(path, &text))
            return items;
        for (const std::string& line : TrimmedLines(text)) {
            if (line.empty() || line[0] == '#')
                continue;
            // Only web addresses are fetched; other schemes are not opened.
            if (StartsWithNoCase(line, "http://") || StartsWithNoCase(line, "https://")) {
                PlaylistEntry* list = nullptr;
                if (task && AppendDownloadedPlaylistEntry(&list, line.c_str(), task) == 0 && list)
                    add(list->path);
                FreePlaylist(&list);
                continue;
            }
            add(Resolve(line, folder));
        }
    } else if (strcmp(key, ".xml") == 0) {
        LXmlElement* root = ReadXml(path);
        if (!root)
            return items;
        LXmlChildIterator list;
        LXmlChildIterator::Begin(&list, root, "playlist");
        if (list.current) {
            LXmlChildIterator it;
            for (LXmlChildIterator::Begin(&it, list.current, "playitem"); it.current;
                 LXmlChildIterator::Next(&it)) {
                PlaylistItem item;
                for (LXmlElement* child = it.current->children; child; child = child->next) {
                    if (!child->name)
                        continue;
                    if (strcmp(child->name, "path") == 0)
                        item.path = ElementText(child);
                    else
                        item.properties[child->name] = ElementText(child);
                }
                item.position = uint32_t(items.size());
                items.push_back(std::move(item));
            }
        }
        LXmlElement::FreeList(root);
    } else if (strcmp(key, ".wpl") == 0) {
        LXmlElement* root = ReadXml(path);
        if (!root)
            return items;
        LXmlElement* node = root;
        for (const char* name : {"smil", "body", "seq"}) {
            LXmlChildIterator it;
            LXmlChildIterator::Begin(&it, node, name);
            node = it.current;
            if (!node)
                break;
        }
        if (node) {
            LXmlChildIterator it;
            for (LXmlChildIterator::Begin(&it, node, "media"); it.current; LXmlChildIterator::Next(&it)) {
                const char* src = it.current->attributes.Get("src");
                if (src && *src)
                    add(MakeAbsolutePath(folder.c_str(), src, ""));
            }
        }
        LXmlElement::FreeList(root);
    }
    return items;
}

bool LOpenFileCommand::OpenPlaylist(LFileCommandHost* host, const char* path, bool promptSettings,
                                    bool separately)
{
    if (!IsPlaylistFile(path))
        return false;
    std::vector<PlaylistItem> items;
    {
        struct ReadTask : LTaskWorker
        {
            ReadTask(LWindow* owner, const char* p) : LTaskWorker(owner, "Opening Playlist Files", 0), path(p)
            {
            }
            void Run() override { items = ReadPlaylist(path, this); }
            const char* path;
            std::vector<PlaylistItem> items;
        } task(host->FileCommandWindow().CommandWindow(), path);
        task.RunWithProgress(host->FileCommandWindow().CommandView());
        items = std::move(task.items);
    }
    if (items.empty())
        return true;
    if (!separately) {
        std::vector<std::string> paths;
        for (const PlaylistItem& item : items)
            paths.push_back(item.path);
        return JoinIntoNewFile(host, paths);
    }
    for (const PlaylistItem& item : items) {
        if (!host->FileWindowList().AllowAnotherFile())
            break;
        OpenFile(host, item.path.c_str(), promptSettings, true, false);
        if (!host->FileCommandWindow().CanLoadFiles())
            return false;
    }
    return true;
}
