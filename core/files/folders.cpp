/*
 * Lists, creates, copies, moves and deletes folder trees, and works out paths as text. Copying,
 * installing defaults and moving share one recursive walk, which a mode steers file by file; it
 * carries on after a failed entry and reports the failure at the end. Listing runs as a small
 * state machine: opening a folder lands on the first accepted entry, each further step reads on,
 * and reaching the end closes the stream. The support folder helpers build on each other and
 * create what is missing as they go, so asking for such a path can change the disk.
 */
#include "core/files/folders.h"

#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "core/files/replace_file.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Matches the 260-byte buffer that GetFirstPathComponent takes; the terminator is included, so 259
// bytes of text fit.
constexpr size_t kPathSize = 260;

// out must hold kPathSize bytes. Longer text is cut at 259 bytes, and null gives an empty string.
void CopyCut(char* out, const char* text)
{
    size_t n = strnlen(text ? text : "", kPathSize - 1);
    memcpy(out, text ? text : "", n);
    out[n] = 0;
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool IsDotEntry(const char* name)
{
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

// Adds the slash only when folder lacks one, so "a" and "a/" both give "a/name"; an empty folder
// gives the bare name, not a path from the root.
std::string Join(const char* folder, const char* name)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + name;
}

// Default presets and sounds that an update replaces; the user's own files
// beside them are kept.
const char* const kDefaultFiles[] = {
    "presets/AM Radio.ecf",
    "presets/Alien.ecf",
    "presets/Angel.ecf",
    "presets/Astronaut.ecf",
    "presets/Auditorium.ecf",
    "presets/Autotune Pitch.ecf",
    "presets/Autotune Robot.ecf",
    "presets/Bathroom.ecf",
    "presets/Big Guy.ecf",
    "presets/Cartoon.ecf",
    "presets/Cave Monster.ecf",
    "presets/Cave.ecf",
    "presets/CB Radio.ecf",
    "presets/Child.ecf",
    "presets/Chipmunk.ecf",
    "presets/Concert Hall.ecf",
    "presets/Cyborg.ecf",
    "presets/Darth Vader.ecf",
    "presets/Demon.ecf",
    "presets/Dracula.ecf",
    "presets/Ethereal.ecf",
    "presets/Fairy.ecf",
    "presets/Female.ecf",
    "presets/Frankenstein.ecf",
    "presets/Geek.ecf",
    "presets/Goblin.ecf",
    "presets/Grand Canyon.ecf",
    "presets/Hangar.ecf",
    "presets/Heroic.ecf",
    "presets/Impossible.ecf",
    "presets/Jumpin' Jack.ecf",
    "presets/Klaxon.ecf",
    "presets/Lost in Space.ecf",
    "presets/Male.ecf",
    "presets/Nice and Clean.ecf",
    "presets/Ogre.ecf",
    "presets/Old Male.ecf",
    "presets/Old Woman.ecf",
    "presets/Pirate.ecf",
    "presets/Pixie.ecf",
    "presets/Professional Broadcast Female.ecf",
    "presets/Professional Broadcast Male.ecf",
    "presets/Protocol Droid.ecf",
    "presets/Robot.ecf",
    "presets/Robot 2.ecf",
    "presets/Squeaky.ecf",
    "presets/Stadium Announcer.ecf",
    "presets/Super Villain.ecf",
    "presets/Teenager.ecf",
    "presets/Telephone.ecf",
    "presets/TV-Radio Advertisement.ecf",
    "sounds/cbradio_end.wav",
    "sounds/beat.wav",
    "sounds/accent.wav",
    "sounds/bassdrum.wav",
    "sounds/claves.wav",
    "sounds/cymbal.wav",
    "sounds/mojostick.wav",
    "sounds/xylophone.wav",
};

// What WalkTree does with each entry that is not a folder; folders are created and descended into
// in every mode.
enum class TreeWork
{
    kCopy,
    kInstallDefaults, // existing files replaced only when one of the defaults
    kMove,
};

// targetRoot is handed down unchanged through the recursion, while source and target grow by one
// name per level; only kInstallDefaults uses it. False means that at least one entry failed, but
// the entries after it were still tried.
bool WalkTree(const char* targetRoot, const char* source, const char* target, TreeWork work)
{
    if (!IsDirectory(source))
        return false;
    if (!IsDirectory(target) && !CreateDirectoryPath(target))
        return false;
    DIR* dir = opendir(source);
    if (!dir)
        return false;
    bool ok = true;
    while (dirent* e = readdir(dir)) {
        if (IsDotEntry(e->d_name))
            continue;
        std::string from = Join(source, e->d_name);
        std::string to = Join(target, e->d_name);
        // lstat looks at the link itself, so a link to a folder is handled as an entry below and
        // the walk does not descend through it.
        struct stat st;
        if (lstat(from.c_str(), &st) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // The result is ignored because the folder often exists already; if it really could
            // not be made, the check at the top of the nested call fails and reports it.
            mkdir(to.c_str(), 0777);
            // The call stands before "&& ok" so that it runs even after an earlier failure;
            // swapped, one bad entry would skip all later folders. The file steps below keep the
            // same order.
            ok = WalkTree(targetRoot, from.c_str(), to.c_str(), work) && ok;
            continue;
        }
        if (work == TreeWork::kMove) {
            // A rename: nothing rewritten, a link moved as a link.
            if (S_ISLNK(st.st_mode))
                ok = rename(from.c_str(), to.c_str()) == 0 && ok;
            else
                ok = S_ISREG(st.st_mode) && MoveFileReplacing(from.c_str(), to.c_str()) && ok;
            continue;
        }
        // An existing file stays unless its path below targetRoot is in the table. With root
        // "/data", "/data/presets/Cave.ecf" is looked up as "presets/Cave.ecf": the root is cut
        // off, then the slashes left in front. A kept file does not count as a failure.
        if (work == TreeWork::kInstallDefaults && access(to.c_str(), F_OK) == 0) {
            size_t rootLength = strlen(targetRoot);
            const char* relative = to.c_str() + (to.compare(0, rootLength, targetRoot) == 0 ? rootLength : 0);
            while (*relative == '/')
                ++relative;
            if (!IsReplaceableDefaultFile(relative))
                continue;
        }
        // The defaults are the program's own copies: no sync each.
        ok = (work == TreeWork::kInstallDefaults ? CopyShippedFile(from.c_str(), to.c_str())
                                                 : CopyFileReplacing(from.c_str(), to.c_str())) &&
             ok;
    }
    closedir(dir);
    return ok;
}

// Removes everything below path (links removed, never followed), then path.
bool DeleteTree(const char* path)
{
    DIR* dir = opendir(path);
    if (dir) {
        while (dirent* e = readdir(dir)) {
            if (IsDotEntry(e->d_name))
                continue;
            std::string child = Join(path, e->d_name);
            struct stat st;
            // Only real folders are descended into; a link to a folder goes to unlink, which
            // leaves the folder it names alone.
            if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                DeleteTree(child.c_str());
            else
                unlink(child.c_str());
        }
        closedir(dir);
    }
    // Single failures above need no record: whatever could not be removed keeps the folder
    // non-empty, so this rmdir fails and the caller learns of it.
    return rmdir(path) == 0;
}

} // namespace

bool LDirectoryEnumerator::Accept(const char* name)
{
    if (IsDotEntry(name) || strncmp(name, "__MACOSX", 8) == 0)
        return false;
    std::string lowerName = name, lowerPattern = pattern_;
    // The cast matters: tolower is undefined for negative values, which bytes above 0x7F become
    // where char is signed.
    for (char& c : lowerName)
        c = char(tolower((unsigned char)c));
    for (char& c : lowerPattern)
        c = char(tolower((unsigned char)c));
    return WildcardMatch(lowerPattern.c_str(), lowerName.c_str());
}

// Reads one raw entry without filtering. At the end it closes the stream, so Name() gives ""
// instead of pointing into a closed listing.
bool LDirectoryEnumerator::ReadEntry()
{
    errno = 0;
    entry_ = readdir(dir_);
    if (!entry_) {
        Close();
        return false;
    }
    return true;
}

// May be called repeatedly. entry_ points into memory owned by the stream, so it must be cleared
// together with dir_.
void LDirectoryEnumerator::Close()
{
    if (dir_)
        closedir(dir_);
    dir_ = nullptr;
    entry_ = nullptr;
}

// Drops any listing in progress first, so one object can be used for several folders. A null
// pattern means "*". On success the first accepted entry is already current: callers use Name()
// before calling Next().
bool LDirectoryEnumerator::Open(const char* folder, const char* pattern)
{
    Close();
    if (!IsDirectory(folder))
        return false;
    dir_ = opendir(folder);
    if (!dir_)
        return false;
    folder_ = folder;
    pattern_ = pattern ? pattern : "*";
    return Next();
}

bool LDirectoryEnumerator::Next()
{
    // Testing dir_ first lets Next() be called again after the end, or before any Open, and simply
    // return false.
    while (dir_ && ReadEntry()) {
        if (Accept(entry_->d_name))
            return true;
    }
    return false;
}

// "/x/b.wav" lists "/x" with the pattern "b.wav", "/b.wav" lists "/", and a bare "b.wav" lists the
// current folder.
bool LDirectoryEnumerator::OpenPath(const char* path)
{
    struct stat st;
    if (stat(path, &st) == 0 && S_ISREG(st.st_mode)) {
        std::string folder = path;
        size_t cut = std::string::npos;
        for (size_t i = 0; i < folder.size(); ++i)
            if (IsSeparator(folder[i]))
                cut = i;
        const char* name = path;
        if (cut != std::string::npos) {
            name = path + cut + 1;
            folder.resize(cut == 0 ? 1 : cut); // "/" for the root folder itself
        } else {
            folder = ".";
        }
        return Open(folder.c_str(), name);
    }
    return Open(path, "*");
}

bool WildcardMatch(const char* pattern, const char* text)
{
    // Iterative matching with one backtrack point: linear in practice, no
    // recursion depth from hostile patterns.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*text) {
        // The star is tested before the literal comparison; otherwise a '*' in the text would use
        // it up as an ordinary character.
        if (*pattern == '*') {
            star = pattern++;
            resume = text;
        } else if (*pattern == '?' || *pattern == *text) {
            ++pattern;
            ++text;
        } else if (star) {
            // Lets the last star take one more character and tries again. For "*ab" on "aab" the
            // first try fails at the second 'a'; resume moves on to index 1 and "ab" then matches.
            // Earlier stars need no second look, since the latest one can absorb whatever they
            // could.
            pattern = star + 1;
            text = ++resume;
        } else {
            return false;
        }
    }
    // The text is used up, so what remains of the pattern must be stars, which also match nothing.
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

bool IsReachable(const char* path)
{
    return path && *path && access(path, F_OK) == 0;
}

// Follows links, so a link to a folder counts as a folder here.
bool IsDirectory(const char* path)
{
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Climbs until a parent exists, then creates downwards: with only "/a" present, "/a/b/c" makes
// "/a/b" first. An existing path gives false because mkdir refuses it, so callers test for the
// folder beforehand.
bool CreateDirectoryPath(const char* path)
{
    std::string parent = path;
    size_t cut = std::string::npos;
    for (size_t i = 0; i < parent.size(); ++i)
        if (IsSeparator(parent[i]))
            cut = i;
    // Stops at the root and at names without a separator, which have no parent to create.
    if (cut != std::string::npos && cut != 0) {
        parent.resize(cut);
        if (!IsReachable(parent.c_str()) && !CreateDirectoryPath(parent.c_str()))
            return false;
    }
    return mkdir(path, 0777) == 0;
}

// out is filled in whether or not the folder could be created; there is no result to check.
void GetAppSupportSubfolder(const char* name, std::string& out)
{
    GetAppSupportFolder(out);
    out = Join(out.c_str(), name);
    if (!IsReachable(out.c_str()))
        mkdir(out.c_str(), 0755);
}

void GetSharedFolderPath(const char* name, std::string& out)
{
    GetAppSupportSubfolder("Shared", out);
    out = Join(out.c_str(), name);
    // The folder lives in this user's own data folder, which no other user
    // reaches; it is not made world-writable whatever the umask (preset
    // chains name plug-ins, which are native code).
    if (!IsReachable(out.c_str()))
        mkdir(out.c_str(), 0755);
}

namespace {

void ChmodTreeWith(const char* path, mode_t mask)
{
    struct stat st;
    // chmod follows links, so a link has to be skipped here or the mode of a file outside the tree
    // would change.
    if (lstat(path, &st) != 0 || S_ISLNK(st.st_mode))
        return;
    // With a umask of 077 folders become 0700 and files 0600. The owner bits are added back after
    // masking, and the folder is changed before it is opened, so one the owner had no access to
    // can be read by the loop below.
    bool folder = S_ISDIR(st.st_mode);
    // The user keeps reading and writing their own data whatever the umask.
    chmod(path, folder ? ((0755 & ~mask) | 0700) : ((0644 & ~mask) | 0600));
    if (!folder)
        return;
    DIR* dir = opendir(path);
    if (!dir)
        return;
    while (dirent* e = readdir(dir)) {
        if (IsDotEntry(e->d_name))
            continue;
        ChmodTreeWith(Join(path, e->d_name).c_str(), mask);
    }
    closedir(dir);
}

} // namespace

void ChmodTree(const char* path)
{
    // The umask is fetched once and passed down, so the whole tree gets the same modes.
    ChmodTreeWith(path, CurrentUmask());
}

void GetSharedComponentsFolder(std::string& out)
{
    // The maker's folder beside ours in the user's data folder.
    GetAppSupportFolder(out);
    // Swaps the last folder of the support path for the shared one: "/u/Support/App" leads to a
    // path below "/u/Support".
    const size_t cut = out.rfind('/');
    if (cut != std::string::npos && cut != 0)
        out.resize(cut);
    out = Join(out.c_str(), "Orvo Software/Components/shared");
    if (!IsReachable(out.c_str()))
        CreateDirectoryPath(out.c_str());
}

// Creates the folder if needed, but not the file. out holds the full path even when the result is
// false.
bool GetSharedComponentFile(const char* name, std::string& out)
{
    GetSharedComponentsFolder(out);
    out = Join(out.c_str(), name);
    return FileExists(out.c_str());
}

std::string MakeAbsolutePath(const char* base, const char* relative, const char* suffix)
{
    if (!suffix)
        suffix = "";
    // A colon counts only before the first separator: "C:\x" and "C:x" are taken as absolute,
    // "a/b:c" as relative.
    const char* firstSep = relative;
    while (*firstSep && !IsSeparator(*firstSep))
        ++firstSep;
    bool hasColon = memchr(relative, ':', size_t(firstSep - relative)) != nullptr;
    if (IsSeparator(relative[0]) || hasColon)
        return std::string(relative) + suffix;
    std::string folder = base ? base : "";
    for (;;) {
        // The comparisons stop at the first mismatch, so a short string such as "." is not read
        // past its terminator.
        if (relative[0] == '.' && IsSeparator(relative[1])) {
            // With base "/a/b" or "/a/b/", "../c.wav" gives "/a/c.wav". Each "../" cuts the folder
            // just after a separator; when none is left to find, the folder stays as it is and the
            // "../" is still dropped.
            relative += 2;
        } else if (relative[0] == '.' && relative[1] == '.' && IsSeparator(relative[2])) {
            relative += 3;
            size_t n = folder.size();
            if (n >= 2) {
                // Back from the second-to-last character: a trailing
                // separator does not count as the folder's end, and a
                // one-letter last folder still finds the separator before it.
                for (size_t i = n - 1; i-- > 0;) {
                    if (IsSeparator(folder[i])) {
                        folder.resize(i + 1);
                        break;
                    }
                }
            }
        } else {
            break;
        }
    }
    // An empty base gets no slash, which would turn a relative result into one starting at the
    // root.
    if (!folder.empty() && !IsSeparator(folder.back()))
        folder += '/';
    return folder + relative + suffix;
}

void GetFirstPathComponent(char out[260], const char* path)
{
    CopyCut(out, path);
    // Starts at the third character so that a leading separator is not taken for the end:
    // "/Users/x" gives "/Users" and "//host/x" gives "//host". Looking at out[i - 1] too stops a
    // one-character path at its terminator.
    for (size_t i = 2; out[i - 1] && out[i]; ++i) {
        if (IsSeparator(out[i])) {
            out[i] = 0;
            return;
        }
    }
}

bool IsPathTooLong(const char* path)
{
    std::string folder = GetFolderOfPath(path);
    if (folder.empty())
        folder = ".";
    // Limits depend on the file system, so the folder itself is asked. pathconf gives -1 on an
    // error or when there is no fixed limit, and the system constants step in.
    long nameMax = pathconf(folder.c_str(), _PC_NAME_MAX);
    long pathMax = pathconf(folder.c_str(), _PC_PATH_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    if (pathMax <= 0)
        pathMax = PATH_MAX;
    // The two comparisons differ because the path limit counts the terminator and the name limit
    // does not: with a name limit of 255, a name of 255 bytes still fits.
    return strlen(GetFileNamePart(path)) > size_t(nameMax) || strlen(path) >= size_t(pathMax);
}

// Tries "name", then "name_0", "name_1" and so on, with the suffix kept last. It only picks a path
// and creates nothing.
std::string MakeUniquePath(const char* folder, const char* name, const char* suffix)
{
    std::string out = JoinPath(folder, name, suffix);
    for (unsigned n = 0; access(out.c_str(), F_OK) == 0; ++n)
        out = JoinPath(folder, (std::string(name) + "_" + std::to_string(n)).c_str(), suffix);
    return out;
}

std::string SanitizeFileName(const char* name)
{
    std::string out;
    for (const char* p = name ? name : ""; *p; ++p) {
        // Unsigned, so that the bytes of UTF-8 characters above 0x7F are not mistaken for control
        // characters.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F || c == ':' || c == '\\' || c == '/')
            continue;
        // Tests the output, not the position in name, so dots that follow dropped characters go
        // too: "/..a.b" becomes "a.b".
        if (c == '.' && out.empty())
            continue;
        out += char(c);
    }
    return out;
}

bool CopyDirectoryTree(const char* source, const char* target)
{
    return WalkTree(target, source, target, TreeWork::kCopy);
}

// targetRoot is separate from target so that a single subfolder can be installed while names are
// still compared relative to the root.
bool InstallDefaultFiles(const char* targetRoot, const char* source, const char* target)
{
    return WalkTree(targetRoot, source, target, TreeWork::kInstallDefaults);
}

bool MoveDirectoryTree(const char* source, const char* target)
{
    return WalkTree(target, source, target, TreeWork::kMove);
}

// An exact, case-sensitive comparison: the path must use '/' and have no slash in front.
bool IsReplaceableDefaultFile(const char* relativePath)
{
    for (const char* f : kDefaultFiles)
        if (strcmp(f, relativePath) == 0)
            return true;
    return false;
}

bool DeleteDirectoryTree(const char* path)
{
    return DeleteTree(path);
}

bool DeleteDirectoryContents(const char* path)
{
    return DeleteTree(path);
}

bool RemoveDirectoryFiles(const char* path)
{
    DIR* dir = opendir(path);
    if (dir) {
        while (dirent* e = readdir(dir)) {
            std::string child = Join(path, e->d_name);
            struct stat st;
            // "." and ".." need no filter here, since both are folders and the test leaves folders
            // alone.
            if (lstat(child.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
                unlink(child.c_str());
        }
        closedir(dir);
    }
    return rmdir(path) == 0;
}

// Calls itself for subfolders with a slice of the progress range. The folder passed in is not
// removed, even when it ends up empty.
int DeleteOldFilesWithProgress(LTaskContext* task, const char* folder)
{
    task->SetStatusText("Please wait...", 0);
    DIR* dir = opendir(folder);
    if (!dir)
        return 2;
    // A first pass counts the entries so that progress can be a fraction; returning early on zero
    // also keeps the divisions below from dividing by zero.
    uint64_t n = 0;
    while (dirent* e = readdir(dir))
        if (!IsDotEntry(e->d_name))
            ++n;
    if (n == 0) {
        closedir(dir);
        return 0;
    }
    rewinddir(dir);
    time_t cutoff = time(nullptr) - kOldFileAgeSeconds;
    uint64_t done = 0;
    int result = 0;
    while (dirent* e = readdir(dir)) {
        if (IsDotEntry(e->d_name))
            continue;
        if (task->IsCancelled()) {
            result = 1;
            break;
        }
        std::string child = Join(folder, e->d_name);
        struct stat st;
        if (lstat(child.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                // Each entry gets an equal share: with four entries, a folder in second place
                // reports from 0.25 over a span of 0.25.
                LSubTaskContext sub(task, double(done) / double(n), 1.0 / double(n));
                int r = DeleteOldFilesWithProgress(&sub, child.c_str());
                // Only cancelling is passed upwards. A subfolder that cannot be opened (2) is left
                // in place and the work goes on.
                if (r == 1) {
                    result = 1;
                    break;
                }
                if (r == 0)
                    rmdir(child.c_str()); // only succeeds when it became empty
            } else if (st.st_mtime <= cutoff) {
                unlink(child.c_str());
            }
        }
        ++done;
        task->SetProgress(double(done) / double(n));
    }
    closedir(dir);
    return result;
}
