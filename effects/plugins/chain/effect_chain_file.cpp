/*
 * Moves an effect chain between memory and disk, and wraps both directions in the dialogs the
 * chain window shows. The dialog functions get a path, remember its folder and hand over to the
 * path functions, which show no messages and report only through their result. Reading appends
 * straight into the caller's chain and rolls nothing back. Writing fills a sibling file under a
 * lock, and the target is replaced only as the last step.
 */
#include "effects/plugins/chain/effect_chain_file.h"

#include "core/files/app_folders.h"
#include "core/files/buffered_file.h"
#include "core/files/file_handle.h"
#include "core/files/replace_file.h"
#include "core/files/sdf_reader.h"
#include "core/files/sdf_types.h"
#include "core/files/sdf_writer.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "effects/processors/sound_process_multi.h"
#include "toolkit/window/dialogs/file_panels.h"
#include "toolkit/window/dialogs/message_box.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kFolderKey = "MultiEffectsFolder";
// NUL-separated name and pattern, as the panels take them.
const std::string kChainFilter("Effects Chain File *.ecf\0*.ecf\0", 31);

// The music folder is passed as the fallback for the stored setting, so the first dialog has
// somewhere to start. Loading and saving share the one key, so each opens where the other last
// ended.
std::string StartFolder()
{
    std::string music;
    GetUserFolder(music, LUserFolderKind::Music, "Music");
    char folder[kSettingTextSize] = {};
    ReadSettingString(kSettingsCurrentUser, "Settings", kFolderKey, music.c_str(), folder);
    return folder;
}

void StoreFolder(const std::string& path)
{
    WriteSettingString(kSettingsCurrentUser, "Settings", kFolderKey, GetFolderOfPath(path.c_str()).c_str());
}

} // namespace

LChainFileRead ReadEffectChainFile(const char* path, KRSoundProcessMulti& chain)
{
    // A null or empty path becomes descriptor -1 and ends as kCannotOpen like a missing file.
    // O_NONBLOCK keeps open itself from waiting, for example on a FIFO.
    LFileHandle file(path && path[0] ? open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1);
    if (!file.IsOpen() || flock(file.Descriptor(), LOCK_SH | LOCK_NB) != 0)
        return LChainFileRead::kCannotOpen;
    LBufferedFile buffered(file.Descriptor());
    LSDFReader reader;
    LSDFChunkIterator it;
    if (!reader.Open(&buffered, kSDFTypeEffectChain))
        return LChainFileRead::kNotAChain;
    if (reader.Flags() != kSDFFlagsDefault)
        return LChainFileRead::kFlagsOff;
    // BeginRoot fails both for an empty root and for a broken one; Usable tells the two apart.
    if (!reader.BeginRoot(&it))
        return reader.Usable() ? LChainFileRead::kNoEntries : LChainFileRead::kNotAChain;
    // Value types above 11 were never written by any chain writer.
    if (it.Current().type > 11)
        return LChainFileRead::kNoEntries;
    // ReadProcesses returns nothing here, so the reader's state afterwards is the only sign that
    // the file ended early.
    chain.ReadProcesses(reader, it);
    return reader.Usable() ? LChainFileRead::kRead : LChainFileRead::kDamaged;
}

bool WriteEffectChainFile(const char* path, const KRSoundProcessMulti& chain)
{
    if (!path || !path[0])
        return false;
    // Someone writing the old file now keeps it.
    LFileHandle old(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    // A refused exclusive lock alone does not stop the save: if the shared lock succeeds, the
    // others are only reading. A target that does not exist yet skips the test.
    if (old.IsOpen() && flock(old.Descriptor(), LOCK_EX | LOCK_NB) != 0 &&
        flock(old.Descriptor(), LOCK_SH | LOCK_NB) != 0)
        return false;
    const std::string temp = MakeSiblingTempFile(path);
    if (temp.empty())
        return false;
    bool ok = false;
    {
        LFileHandle file(open(temp.c_str(), O_RDWR | O_CLOEXEC));
        if (file.IsOpen() && flock(file.Descriptor(), LOCK_EX | LOCK_NB) == 0) {
            LSDFWriter writer;
            ok = writer.Open(&file, kSDFTypeEffectChain, kSDFFlagsDefault);
            if (ok) {
                chain.WriteProcesses(writer);
                ok = writer.Usable();
                // Close stands first in the expression so that it runs even after a failed write;
                // an earlier failure still keeps ok false.
                ok = writer.Close() && ok;
            }
        }
    }
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    return CommitSiblingFile(temp.c_str(), path);
}

bool SaveEffectChain(platform::View* owner, const KRSoundProcessMulti& chain)
{
    if (chain.Count() == 0) {
        ShowInfoMessage(owner, "No effects added, please add some effects and then try again.",
                        "Save Effect Chain");
        return false;
    }
    std::string folder = StartFolder();
    std::string path;
    // The filter holds NULs inside, which is why kChainFilter is built with an explicit length: 24
    // + 1 + 5 + 1 = 31 bytes. Without it the string would end after the name.
    if (!ShowSaveFileDialog(owner, &path, "Save Effect Chain", &folder, kChainFilter.c_str(), "ecf", nullptr))
        return false;
    StoreFolder(path);
    if (!WriteEffectChainFile(path.c_str(), chain)) {
        ShowCriticalMessage(owner, "Can not open file to save the effects.", "Write Error");
        return false;
    }
    return true;
}

void LoadEffectChain(platform::View* owner, KRSoundProcessMulti& chain, const std::function<void()>& rebuild)
{
    std::string folder = StartFolder();
    std::string path;
    if (!ShowOpenFileDialog(owner, &path, "Load Effect Chain", &folder, kChainFilter.c_str(), "ecf"))
        return;
    StoreFolder(path);
    LoadEffectChainFile(owner, path.c_str(), chain, rebuild);
}

void LoadEffectChainFile(platform::View* owner, const char* path, KRSoundProcessMulti& chain,
                         const std::function<void()>& rebuild)
{
    // A damaged file still needs the rebuild, because the effects read ahead of the damage are
    // already in the chain and the list must show them.
    switch (ReadEffectChainFile(path, chain)) {
    case LChainFileRead::kCannotOpen:
        ShowCriticalMessage(owner, "Can not open file to load the effects.", "Read Error");
        return;
    case LChainFileRead::kNotAChain:
    case LChainFileRead::kNoEntries:
        return;
    case LChainFileRead::kFlagsOff:
    case LChainFileRead::kRead:
    case LChainFileRead::kDamaged:
        if (rebuild)
            rebuild();
        return;
    }
}
