/*
 * Cuts a document's sound into parts and writes each one to a file, settling the folder and any
 * question to the user before the first save. SplitSoundToFiles checks the request, reads the tags
 * once, then walks the ranges, bookmarks, fixed lengths or found points and hands each stretch to
 * SplitRun::SavePart. The first non-zero status ends the walk and becomes the result. The tags
 * come through a replaceable reader in a file-wide pointer, so a replacement has to be set before
 * the split runs.
 */
#include "editor/files/split_engine.h"

#include "editor/files/save_commands.h"
#include "editor/files/save_sound.h"
#include "audio/meta/tags/marker_tags.h"
#include "core/files/folders.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"
#include "editor/commands/bookmarks/bookmark_names.h"
#include "editor/commands/split/split_points.h"
#include "toolkit/window/dialogs/message_box.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Cut to the 260-byte field of the names.
void CopyName(char out[260], const std::string& text)
{
    const size_t n = std::min<size_t>(text.size(), 259);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

// What the file's tag reader filled in when the document was opened.
void CopyDocumentTags(const KREditDocument& document, TagSet* out)
{
    const LStringMap& map = document.tags.Map();
    for (LStringMapNode* node = map.First(); node; node = LStringMap::Next(node))
        out->Set(node->key.c_str(), node->value ? node->value->c_str() : "");
}

LSplitTagReader gTagReader = CopyDocumentTags;

bool FolderIsPresent(const std::string& folder)
{
    return access(folder.c_str(), F_OK) == 0 || (!folder.empty() && IsReachable(folder.c_str()));
}

// 1 present or made, 0 declined, 2 could not be made.
int EnsureFolder(const KRSplitRequest& request)
{
    if (FolderIsPresent(request.folder))
        return 1;
    LMessageBox ask(request.owner,
                    "The destination folder does not exist. Would you like Klangor to create it for you?",
                    "Folder does not exist");
    std::strcpy(ask.button1, "Create the Folder");
    std::strcpy(ask.button2, "Cancel");
    if (ask.Show() != 1)
        return 0;
    // mkdir makes one level only, so a folder whose parent is missing too ends in the failure box
    // and status 2.
    if (mkdir(request.folder.c_str(), 0777) != 0) {
        LMessageBox failed(
            request.owner,
            "Klangor was unable to create the destination folder for you. You will have to do it "
            "manually.",
            "Couldn't Create Folder");
        failed.style = 2;
        failed.Show();
        return 2;
    }
    return 1;
}

bool SameFile(const char* a, const char* b)
{
    if (!a[0] || !b[0])
        return false;
    if (std::strcmp(a, b) == 0)
        return true;
    // Different spellings and links can lead to one file, so device and inode are compared. A
    // target that does not exist yet fails stat and counts as different.
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The state shared by the saves of one split. It borrows its pointers, which have to outlive the
// run; the tags live on the stack of SplitSoundToFiles.
struct SplitRun
{
    LTaskContext* task;
    KRSplitRequest* request;
    KREditDocument* document;
    TagSet* tags;
    int statusLine;

    // Saves [start, end) under name; the status of the save, 2 for a name
    // that is empty, only dots or the document's own file.
    int SavePart(int number, const char* shown, const char* name, LSoundTime start, LSoundTime end)
    {
        const LCutListAudio& sound = document->sound;
        // Names come from bookmarks and dialogs: no separators, no "." or "..".
        const std::string safe = SanitizeFileName(name);
        if (safe.empty())
            return 2;
        const std::string path = JoinPath(request->folder.c_str(), safe.c_str(), request->extension.c_str());
        // Refused before anything is written, so a part named like the source cannot replace it.
        if (SameFile(path.c_str(), document->path.c_str()))
            return 2;
        char line[600];
        FormatToBuffer(line, sizeof line, "Saving split %d to %s", number, shown);
        task->SetStatusText(line, statusLine);

        // The part takes rate and channels from the document before the range goes in. save.sound
        // points to this local, so it has to live until SaveSoundAsFile returns.
        LCutListAudio part;
        part.SetFormat(sound.GetRate(), sound.GetChannels());
        sound.CopyRangeTo(start, end, &part);
        SaveRequest save;
        save.sound = &part;
        save.path = path;
        save.sourcePath = document->path;
        save.sourceFormat = document->sampleFormat; // each part keeps the document's sample format
        save.owner = request->owner;
        const int status = SaveSoundAsFile(task, &save);
        if (status == 0)
            WriteEncodedByTag(save.path.c_str(), tags);
        return status;
    }
};

} // namespace

void SetSplitTagReader(LSplitTagReader reader)
{
    gTagReader = reader ? reader : CopyDocumentTags;
}

void FormatSplitFileName(char out[260], const char* baseName, int32_t index, uint32_t count)
{
    // One digit for each power of ten in count: 12 gives width 2, so index 3 becomes 03; 100 gives
    // width 3 and 003. A longer index is kept whole.
    int width = 1;
    for (uint32_t c = count; c >= 10; c /= 10)
        ++width;
    std::string number = std::to_string(index);
    if (int(number.size()) < width)
        number.insert(0, size_t(width) - number.size(), '0');
    CopyName(out, std::string(baseName) + "_" + number);
}

std::string SplitPartStoredName(const std::string& name)
{
    std::string mapped = name;
    std::replace(mapped.begin(), mapped.end(), ':', '_');
    return SanitizeFileName(mapped.c_str());
}

void MakeSplitPartNameAtBookmark(KREditDocument* document, const BookmarkNode* bookmark, char out[260])
{
    const std::string fileName = GetFileNamePart(document->path.c_str());
    // The default name is made from the document, so the cursor is put on the bookmark first.
    document->cursor = bookmark->position;
    if (document->selectionStart == document->selectionEnd ||
        (document->channelMode && document->firstChannel == document->lastChannel)) {
        document->selectionStart = bookmark->position;
        document->selectionEnd = bookmark->position;
    }
    // The default name of the position, made unique against the other
    // bookmarks: against the list with this one in it, a bookmark that kept
    // its default name would never match it.
    BookmarkList all;
    // This swap sets the real nodes aside and the second one puts them back, so the bookmark
    // pointer and the caller's iterator stay valid through the rebuilding.
    all.swap(document->bookmarks);
    for (const BookmarkNode& b : all)
        if (&b != bookmark)
            document->bookmarks.push_back(b);
    const std::string fallback = MakeBookmarkName(*document, kBookmarkNamePlain);
    document->bookmarks.swap(all);
    // Compared without regard to case. A bookmark Chorus in a file named Song gives Song_Chorus,
    // while a default name stands alone.
    if (strcasecmp(bookmark->name.c_str(), fallback.c_str()) == 0)
        CopyName(out, bookmark->name);
    else
        CopyName(out, fileName + "_" + bookmark->name);
}

int SplitSoundToFiles(LTaskContext* task, KRSplitRequest* request)
{
    LNullTaskContext none;
    if (!task)
        task = &none;
    if (request->kind > kSplitAutomatic)
        return 2;
    KREditDocument* document = request->document;
    if (!document)
        return 2;
    const LSoundTime length = document->sound.GetLength();

    KRSplitPointSearch search(document, request->intervalMs);
    if (request->kind == kSplitAutomatic)
        FindAutoSplitPoints(task, &search);

    const int folder = EnsureFolder(*request);
    if (folder != 1)
        return folder == 0 ? 1 : 2;

    const BookmarkList& bookmarks = request->bookmarks ? *request->bookmarks : document->bookmarks;
    // An automatic split is not confirmed here. For bookmarks the count is an upper bound: 40
    // bookmarks count as 41 parts and bring the question, though one at position 0 saves no part
    // before it.
    if (request->kind != kSplitAutomatic) {
        uint32_t parts = 0;
        if (request->kind == kSplitAtSilences)
            parts = CountSplitRanges(request->ranges);
        else if (request->kind == kSplitAtBookmarks)
            parts = uint32_t(bookmarks.size()) + 1;
        else
            parts = request->fixedPartCount;
        if (parts >= 41) {
            char text[200];
            FormatToBuffer(text, sizeof text,
                           "This split operation will create %d new files. Do you wish to continue?",
                           int(parts));
            LMessageBox ask(request->owner, text, "Confirm large number of splits");
            std::strcpy(ask.button1, "Split");
            std::strcpy(ask.button2, "Cancel");
            if (ask.Show() != 1)
                return 1;
        }
    }

    TagSet tags;
    gTagReader(*document, &tags);
    if (request->kind == kSplitAtBookmarks)
        ClearMarkerTags(&tags);

    SplitRun run{task, request, document, &tags, request->kind == kSplitAutomatic ? 1 : 0};
    char name[260];
    switch (request->kind) {
    case kSplitAtSilences: {
        const uint32_t n = CountSplitRanges(request->ranges);
        int k = 1;
        // Ranges need not touch: sound between the end of one and the start of the next goes to no
        // file.
        for (const KRSplitRange* r = request->ranges; r; r = r->next, ++k) {
            FormatSplitFileName(name, request->baseName.c_str(), k, n);
            if (const int status = run.SavePart(k, name, name, r->start, r->end))
                return status;
        }
        break;
    }
    case kSplitAtBookmarks: {
        // Each bookmark ends the running part and names the next one.
        LSoundTime s = 0;
        // Positions have to ascend. With length 100 and bookmarks at 0 and 40, the first saves
        // nothing and only renames the part, the second saves [0, 40) under the first one's name,
        // and the tail [40, 100) takes the second's.
        CopyName(name, request->baseName + "_1");
        int saved = 0;
        // Captures name and s by reference, so each call saves the running part as it then stands.
        // The number rises only for real parts, which keeps the status text without gaps.
        auto save = [&](LSoundTime end) {
            return run.SavePart(++saved, name, SplitPartStoredName(name).c_str(), s, end);
        };
        for (const BookmarkNode& b : bookmarks) {
            if (s < b.position)
                if (const int status = save(b.position))
                    return status;
            MakeSplitPartNameAtBookmark(document, &b, name);
            s = b.position;
        }
        if (s < length)
            if (const int status = save(length))
                return status;
        break;
    }
    case kSplitFixedLength: {
        const uint32_t n = request->fixedPartCount;
        const LSoundTime L = request->partLength;
        // For length 1000, n 3 and partLength 333 the parts are [0, 333), [333, 666) and [666,
        // 1000). A count of 0 saves nothing and returns 0.
        for (uint32_t k = 0; k < n; ++k) {
            FormatSplitFileName(name, request->baseName.c_str(), int32_t(k + 1), n);
            // Equal parts of length / n leave up to n - 1 frames over: the last
            // part takes them rather than dropping the end of the sound.
            const LSoundTime end = k + 1 == n ? length : std::min(LSoundTime(k + 1) * L, length);
            if (const int status = run.SavePart(int(k + 1), name, name, LSoundTime(k) * L, end))
                return status;
        }
        break;
    }
    case kSplitAutomatic: {
        LSoundTime start = 0;
        // points[k - 1] ends part k and starts the next, so count points give count files and the
        // last file ends at the last point.
        for (uint32_t k = 1; k <= search.count; ++k) {
            FormatSplitFileName(name, request->baseName.c_str(), int32_t(k), search.count);
            if (const int status = run.SavePart(int(k), name, name, start, search.points[k - 1]))
                return status;
            start = search.points[k - 1];
        }
        break;
    }
    }
    return 0;
}
