/*
 * Resolves component names to the file, program or library that a caller opens, and puts new
 * components into the per-user folder. FindComponent tries fixed programs, files beside the
 * executable, system programs and system libraries before it falls back to that folder.
 * InstallComponentFromZip unpacks an archive there and brings the result to the expected name, and
 * InstallShippedComponents feeds it the archives that come with the program. Installed files end
 * with the modes that SetModes gives them. Results are passed through return values and out
 * strings; no state is kept between calls.
 */
#include "app/components/components_folder.h"

#include "audio/io/ffmpeg/decoder_programs.h"
#include "audio/io/ffmpeg/ffmpeg_media_file.h"
#include "audio/io/save/save_registry.h"

#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "core/files/folders.h"
#include "core/formats/zlib_library.h"
#include "core/text/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct SystemComponent
{
    const char* name;
    // A null entry ends the list, so at most six libraries fit; the codec set uses all six.
    const char* sonames[7]; // all must load; the last listed is the resolved one
};

// Debian's libraries in place of the components the maker ships.
const SystemComponent kSystemComponents[] = {
    {kComponentCodecs,
     {"libavutil.so.57", "libswresample.so.4", "libswscale.so.6", "libavcodec.so.59", "libavformat.so.59",
      "libavfilter.so.8", nullptr}},
    {kComponentOggOpus, {"libopus.so.0", "libvorbis.so.0", "libvorbisenc.so.2", "libogg.so.0", nullptr}},
    {kComponentZlib, {kZlibLibraryName, nullptr}},
    {kComponentMp3Encoder, {"libmp3lame.so.0", nullptr}},
};

// Debian's programs in place of the maker's decoder program components.
struct SystemProgram
{
    const char* name;
    const char* path;
};
const SystemProgram kSystemPrograms[] = {
    {kComponentMusepackDecoder, "/usr/bin/mpcdec"},  {kComponentSpeexDecoder, "/usr/bin/speexdec"},
    {kComponentOggVorbisEncoder, "/usr/bin/oggenc"}, {kComponentMusepackEncoder, "/usr/bin/mpcenc"},
    {kComponentWebpConverter, "/usr/bin/cwebp"},
};

// Opens the libraries in table order and stops at the first that fails, leaving that soname in
// out; on success out holds the last one. The handles are not closed, so what was opened stays
// loaded for the caller.
bool SystemLibrariesPresent(const SystemComponent& c, std::string& out)
{
    const char* last = nullptr;
    for (int i = 0; c.sonames[i]; ++i) {
        last = c.sonames[i];
        // RTLD_NOLOAD first: a library already in the process needs no second open.
        void* handle = dlopen(last, RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
        if (!handle)
            handle = dlopen(last, RTLD_LAZY | RTLD_LOCAL);
        if (!handle) {
            out = last ? last : "";
            return false;
        }
    }
    out = last ? last : "";
    return true;
}

void SetModes(const char* path)
{
    struct stat st;
    // chmod follows symbolic links, so links are left out; otherwise the mode of a file outside
    // this tree could change.
    if (lstat(path, &st) != 0 || S_ISLNK(st.st_mode))
        return;
    // Readable and runnable by everyone, writable only by the user: nobody
    // else may replace code this program loads.
    chmod(path, 0755);
    // A folder gets its own mode first, which gives the user the read and search rights that
    // opendir and the recursion need.
    if (!S_ISDIR(st.st_mode))
        return;
    DIR* dir = opendir(path);
    if (!dir)
        return;
    while (dirent* e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        SetModes(JoinPath(path, e->d_name, nullptr).c_str());
    }
    closedir(dir);
}

// Copies a file or a whole folder and goes on after a failure, so the result can be false while
// part of the tree is in place.
bool CopyTree(const char* from, const char* to)
{
    struct stat st;
    if (lstat(from, &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return CopyFileReplacing(from, to);
    // The result is not checked because the folder may already exist; if it could not be made, the
    // copies into it fail and show up in ok.
    mkdir(to, 0755);
    DIR* dir = opendir(from);
    if (!dir)
        return false;
    bool ok = true;
    while (dirent* e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        // The recursive call stands left of &&, so it still runs once ok is false; swapped, the
        // first failure would stop all later copies.
        ok = CopyTree(JoinPath(from, e->d_name, nullptr).c_str(), JoinPath(to, e->d_name, nullptr).c_str()) && ok;
    }
    closedir(dir);
    return ok;
}

bool FolderHasEntries(const char* path)
{
    DIR* dir = opendir(path);
    if (!dir)
        return false;
    bool any = false;
    while (dirent* e = readdir(dir))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            any = true;
    closedir(dir);
    return any;
}

bool BesideProgram(const char* file, std::string& out)
{
    out.clear();
    std::vector<char> self(1024);
    ssize_t n;
    // readlink neither terminates its result nor reports a cut one. A completely filled buffer may
    // be a cut path, so the size doubles, 1024 to 2048 and so on, until room is left over.
    while ((n = readlink("/proc/self/exe", self.data(), self.size())) > 0 && size_t(n) == self.size())
        self.resize(self.size() * 2);
    if (n <= 0)
        return false;
    std::string folder(self.data(), size_t(n));
    // Without a slash rfind gives npos, and min turns that into the string's length, so erase
    // removes nothing instead of throwing.
    folder.erase(std::min(folder.size(), folder.rfind('/')));
    out = folder + "/" + file;
    return true;
}

} // namespace

bool GetComponentsFolder(std::string& out)
{
    return GetUserComponentsFolder(out);
}

// The order of the tests is the order of preference: a name handled by an earlier branch returns
// there and is not looked for in the components folder. out is set before each existence test,
// because the downloader uses the expected place of a missing component.
bool FindComponent(const char* name, std::string& out)
{
    out.clear();
    if (strcasecmp(name, kComponentZipTool) == 0) {
        out = "/usr/bin/unzip";
        return FileExists(out.c_str());
    }
    // Ours, built and shipped beside the program.
    if (strcmp(name, kComponentAmrEncoder) == 0)
        return BesideProgram("klangor-amrenc", out) && access(out.c_str(), X_OK) == 0;
    // The stream decoder program of media files answers for all three names.
    if (strcmp(name, kComponentAc3Decoder) == 0 || strcmp(name, kComponentAacStreamDecoder) == 0 ||
        strcmp(name, kComponentAmrStreamDecoder) == 0)
        return BesideProgram("klangor-audiodec", out) && access(out.c_str(), X_OK) == 0;
    if (strcmp(name, kComponentSpeexEncoder) == 0)
        return BesideProgram("libklangor-speex.so", out) && access(out.c_str(), R_OK) == 0;
    if (strcmp(name, kComponentSpeechRecognizer) == 0)
        return BesideProgram("libklangor-speechrec.so", out) && access(out.c_str(), R_OK) == 0;
    for (const SystemProgram& p : kSystemPrograms)
        if (strcmp(name, p.name) == 0) {
            out = p.path;
            return access(out.c_str(), X_OK) == 0;
        }
    // The zlib and codec entries also answer for longer names in any case, so "ffmpeg_x" or
    // "ZLIB1" resolve to them; other names must match exactly. The == on c.name compares pointers,
    // which works because the table is filled from these same constants.
    for (const SystemComponent& c : kSystemComponents)
        if (strcmp(name, c.name) == 0 || (c.name == kComponentZlib && strncasecmp(name, "zlib", 4) == 0) ||
            (c.name == kComponentCodecs && strncasecmp(name, "ffmpeg", 6) == 0))
            return SystemLibrariesPresent(c, out);
    std::string folder;
    if (!GetComponentsFolder(folder))
        return false;
    out = folder + "/" + name;
    struct stat st;
    if (stat(out.c_str(), &st) != 0)
        return false;
    // Other components are single files; a folder of that name is not one.
    return S_ISREG(st.st_mode);
}

uint64_t CountNonExecutableFiles(const char* path)
{
    struct stat st;
    if (lstat(path, &st) != 0)
        return 0;
    // All three execute bits must be set: 0755 counts 0, while 0744 and 0644 count 1.
    if (!S_ISDIR(st.st_mode))
        return (st.st_mode & 0111) != 0111 ? 1 : 0;
    uint64_t count = 0;
    DIR* dir = opendir(path);
    if (!dir)
        return 0;
    while (dirent* e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        // Folders add only what lies inside them; their own modes are not counted.
        count += CountNonExecutableFiles(JoinPath(path, e->d_name, nullptr).c_str());
    }
    closedir(dir);
    return count;
}

bool UnzipArchive(const char* zip, const char* destination)
{
    // An argument vector: archive and folder names never pass through a shell.
    char* argv[] = {const_cast<char*>("/usr/bin/unzip"),
                    const_cast<char*>("-qq"),
                    const_cast<char*>("-o"),
                    const_cast<char*>(zip),
                    const_cast<char*>("-d"),
                    const_cast<char*>(destination),
                    nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With /dev/null as input, unzip meets end of file if it reads standard input instead of
    // waiting for someone to type.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status;
    // A signal can interrupt the wait; only then is it repeated, so the child is still collected
    // and its status is valid below.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    // Any exit code but 0 is a failure, as is an end by signal.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int InstallComponentFromZip(const char* name, const char* zip, bool deleteZip)
{
    std::string folder;
    // Unpacks straight into the components folder, so the archive's own top-level name decides
    // where the files land.
    if (!GetComponentsFolder(folder) || !UnzipArchive(zip, folder.c_str()))
        return 2;
    if (deleteZip)
        unlink(zip);
    const std::string targetPath = folder + "/" + name;
    const char* target = targetPath.c_str();
    // The archive may hold its content under the zip's title. For name "foo" and "fooi.zip", "foo"
    // is looked for first, and if it is absent "fooi" is renamed to it.
    if (access(target, F_OK) != 0) {
        char title[260];
        GetFileTitle(title, zip);
        const std::string alternativePath = folder + "/" + title;
        const char* alternative = alternativePath.c_str();
        if (access(alternative, F_OK) != 0)
            return 2;
        if (rename(alternative, target) != 0) {
            // rename cannot cross file systems and reports EXDEV; only then is the file copied and
            // the source removed. Any other error ends the installation.
            if (errno != EXDEV || !CopyFileReplacing(alternative, target))
                return 2;
            unlink(alternative);
        }
        if (access(target, F_OK) != 0)
            return 2;
    }
    // Runs last, on the final name, so it covers the renamed or copied result too.
    SetModes(target);
    return 0;
}

void InstallShippedComponents()
{
    const std::string resources = GetResourcesFolder();
    const std::string shippedPath = JoinPath(resources.c_str(), "components", nullptr);
    const char* shipped = shippedPath.c_str();
    std::string folder;
    DIR* dir = !resources.empty() ? opendir(shipped) : nullptr;
    // A missing resources folder skips the copying but not the mode pass at the end.
    if (dir && GetComponentsFolder(folder)) {
        while (dirent* e = readdir(dir)) {
            if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0 ||
                strncmp(e->d_name, "__MACOSX", 8) == 0)
                continue;
            char title[260];
            std::string installed;
            const std::string fullPath = JoinPath(shipped, e->d_name, nullptr);
            const char* full = fullPath.c_str();
            GetFileTitle(title, full);
            if (strcmp(title, "arm64") == 0)
                continue;
            size_t n = strlen(title);
            // Archive titles may carry one extra letter: "fooi.zip" and "fooa.zip" both give
            // "foo", the name that FindComponent knows. A title with another last letter stays
            // whole.
            if (n && (title[n - 1] == 'a' || title[n - 1] == 'i'))
                title[n - 1] = 0;
            if (FindComponent(title, installed))
                continue; // an installed component is never overwritten
            const std::string target = folder + "/" + title;
            char extension[260];
            GetFileExtension(extension, full);
            struct stat st;
            if (stat(full, &st) != 0)
                continue;
            // An empty shipped folder is passed over, so no empty component folder is created for
            // it.
            if (S_ISDIR(st.st_mode)) {
                if (FolderHasEntries(full))
                    CopyTree(full, target.c_str());
            } else if (strcasecmp(extension, ".zip") == 0) {
                // The zip belongs to the shipped resources, so it is kept. The uncut title is
                // still in its path, from which the installer derives the alternative name.
                InstallComponentFromZip(title, full, false);
            } else {
                CopyFileReplacing(full, target.c_str());
            }
        }
    }
    if (dir)
        closedir(dir);
    // Covers the whole folder, including components installed earlier, whether or not anything was
    // copied in this run.
    if (GetComponentsFolder(folder))
        SetModes(folder.c_str());
}
