// The tool commands' tables and the pieces that stand on their own: neural
// tool rows and the job runner, the vocal preview range, the AI pop-up menus,
// the stock clip move and the text-to-speech scratch folder.

#include "app/mainwindow/commands/tool_commands.h"
#include "effects/framework/dialogs/launchers/effect_launchers.h"

#include "editor/files/file_names.h"
#include "audio/storage/cache_streams.h"
#include "core/files/app_folders.h"
#include "core/files/folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

using K = NeuralJobKind;
using S = NeuralStem;
using D = NeuralToolDialog;
using C = NeuralConnectionTitle;

// Several ids start the same tool from different places, so rows repeat with only the id changed:
// 7020, 7027 and 7032 run one job. FindNeuralToolRow takes the first match, so an id must stay
// unique here. HandleToolCommand asks this table before its own switch, so an id added here no
// longer reaches a case there.
const NeuralToolRow kNeuralTools[] = {
    {7020, "Isolate Vocals", K::kSeparateVocals, S::kIsolate, true, D::kIsolateVocals, C::kNoNetwork},
    {7027, "Isolate Vocals", K::kSeparateVocals, S::kIsolate, true, D::kIsolateVocals, C::kNoNetwork},
    {7032, "Isolate Vocals", K::kSeparateVocals, S::kIsolate, true, D::kIsolateVocals, C::kNoNetwork},
    {7029, "Amplify Vocals", K::kSeparateVocals, S::kAmplify, true, D::kAmplifyVocals, C::kNone},
    {7033, "Amplify Vocals", K::kSeparateVocals, S::kAmplify, true, D::kAmplifyVocals, C::kNone},
    {7030, "Removing Noise from Vocals", K::kCleanNoisyVoice, S::kClean, true, D::kNone, C::kNone},
    {7035, "Removing Noise from Vocals", K::kCleanNoisyVoice, S::kClean, true, D::kNone, C::kNone},
    {7034, "Split Voice and Audio", K::kSeparateVocals, S::kSplit, true, D::kNone, C::kNone},
    {7038, "Split Drums and Audio", K::kSeparateDrums, S::kSplit, true, D::kNone, C::kNone},
    {7040, "Isolate Drums", K::kSeparateDrums, S::kIsolate, true, D::kNone, C::kNone},
    {7041, "Reduce Drums", K::kSeparateDrums, S::kReduce, true, D::kNone, C::kNone},
    {7042, "Isolate Drums", K::kOnline, S::kIsolate, false, D::kNone, C::kRequired},
    {7043, "Reduce Drums", K::kOnline, S::kReduce, false, D::kNone, C::kRequired},
    {7050, "Removing Noise from Vocals", K::kOnline, S::kClean, true, D::kNone, C::kNoNetwork},
    {7055, "Removing Noise from Vocals", K::kOnline, S::kClean, true, D::kNone, C::kNoNetwork},
};

std::mutex g_runnerMutex;
NeuralJobRunner g_runner;

// lstat does not follow links, so a dangling symbolic link also counts as a taken name.
bool FileExistsIn(const std::string& folder, const char* name)
{
    struct stat st;
    return lstat((folder + "/" + name).c_str(), &st) == 0;
}

// Copies source to a new file target (never an existing one); false, and
// no target left, on failure.
bool CopyToNewFile(const char* source, const char* target)
{
    const int in = open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // O_EXCL makes the open fail with EEXIST when the name is taken, even by a symbolic link. The
    // target is therefore a file created by this call, which is why it may be unlinked on failure.
    const int out = open(target, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        close(in);
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        // write may take less than it was given: with n at 65536 and 40000 bytes taken, the next
        // round offers the remaining 25536 from buffer + 40000.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            // Zero bytes written counts as a failure too, otherwise the loop could spin without
            // moving on.
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    close(in);
    // Some volumes report a failed write only at close. The caller deletes the source once this
    // returns true, so that error has to count.
    if (close(out) != 0)
        ok = false;
    if (!ok)
        unlink(target);
    return ok;
}

} // namespace

void SetNeuralJobRunner(NeuralJobRunner runner)
{
    std::lock_guard<std::mutex> lock(g_runnerMutex);
    g_runner = std::move(runner);
}

// The runner is copied under the lock and called outside it. A long job thus doesn't block
// SetNeuralJobRunner, and replacing the runner midway leaves the running copy alive.
int RunNeuralJob(LTaskContext* task, NeuralJobRequest* request)
{
    NeuralJobRunner runner;
    {
        std::lock_guard<std::mutex> lock(g_runnerMutex);
        runner = g_runner;
    }
    if (!request || !request->audio)
        return kNeuralJobFailed;
    // No separation models here yet: the job fails without claiming that a
    // download went wrong.
    if (!runner)
        return kNeuralJobFailed;
    return runner(task, request);
}

// The row belongs to a static table, so the pointer stays valid and must not be freed.
const NeuralToolRow* FindNeuralToolRow(int32_t id)
{
    for (const NeuralToolRow& row : kNeuralTools)
        if (row.id == id)
            return &row;
    return nullptr;
}

std::vector<EffectMenuItem> DrumToolsMenuItems(bool hasAudio)
{
    return {
        {7038, "Split Drums", hasAudio}, {7040, "Isolate Drums", hasAudio}, {7041, "Reduce Drums", hasAudio}};
}

// The order of the pushes is the order in the menu, with each online entry right after its local
// counterpart. With both online drum flags set there are 13 items, without them 11. Items without
// audio are listed but disabled.
std::vector<EffectMenuItem> AiToolsMenuItems(const AiToolsMenuFlags& f)
{
    const bool a = f.hasAudio;
    std::vector<EffectMenuItem> items = {{4610, "Audio Enhancer", a && f.enhancerAvailable},
                                         {7038, "Split Drums", a},
                                         {7040, "Isolate Drums", a}};
    if (f.onlineIsolateDrums)
        items.push_back({7042, "Isolate Drums Online", a});
    items.push_back({7041, "Reduce Drums", a});
    if (f.onlineRemoveDrums)
        items.push_back({7043, "Remove Drums Online", a});
    items.push_back({7031, "Reduce Voice", a});
    items.push_back({7032, "Isolate Voice", a});
    items.push_back({7033, "Amplify Vocals", a});
    items.push_back({7034, "Split Vocals", a});
    // One of the two clean-up entries is shown, never both; each id has its own row in
    // kNeuralTools, online for 7055 and local for 7035.
    if (f.vocalCleanupOnline)
        items.push_back({7055, "AI Vocal Cleanup", a});
    else
        items.push_back({7035, "AI Voice Cleanup", a});
    items.push_back({7036, "Text > Speech", a});
    items.push_back({7037, "Transcript Edit", a});
    return items;
}

bool IsStockCacheClip(const char* path)
{
    return path && strstr(path, "Stock/Audio") != nullptr;
}

bool MoveStockClipToFolder(const char* clip, const char* folder, std::string* out)
{
    if (!clip || !*clip || !folder || !*folder)
        return false;
    // Only the last path component is kept as the name; a clip without a slash is used whole.
    const char* slash = strrchr(clip, '/');
    // A name the catalogue sent must not climb out of the folder or hide.
    const std::string safeName = SanitizeFileName(slash ? slash + 1 : clip);
    if (safeName.empty())
        return false;
    const char* safe = safeName.c_str();
    const std::string dir = folder;
    // Each round picks a name against the folder as it is now, so losing a name to another file
    // leads to a new choice. The limit of 100 keeps the loop finite.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name;
        MakeUniqueFileName(&name, safe, false, [&dir](const char* n) { return FileExistsIn(dir, n); });
        const std::string target = dir + "/" + name;
        // link() refuses an existing target, so a file that appeared since
        // the name was chosen is never replaced.
        if (link(clip, target.c_str()) == 0) {
            // After link both names refer to the same file, so dropping the old one never leaves a
            // moment without the clip.
            unlink(clip);
            *out = target;
            return true;
        }
        if (errno == EEXIST)
            continue;
        // These four errors mean a hard link can't be made here, though a copy still might work.
        // Anything else, such as a missing folder, ends the move.
        if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != ENOTSUP)
            return false;
        // Another volume (or no hard links there): copy, then delete.
        if (CopyToNewFile(clip, target.c_str())) {
            unlink(clip);
            *out = target;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// The file goes first because rmdir removes only an empty folder.
TextToSpeechScratch::~TextToSpeechScratch()
{
    // Only what this object made: never a path built from an empty name.
    if (!file_.empty())
        unlink(file_.c_str());
    if (!folder_.empty())
        rmdir(folder_.c_str());
}

// Only the folder is created; the speech file is just named for whoever writes it. Call this once
// per object, since the destructor knows only the last folder.
bool TextToSpeechScratch::Make()
{
    folder_ = MakePrivateCacheFolder("0");
    if (folder_.empty())
        return false;
    file_ = folder_ + "/speech.wav";
    return true;
}
