/*
 * Turns a command list into script bytes and back, holding file locks in both directions. Loading
 * reads the remembered path into a local list and only then moves the records one by one into the
 * batch state, so old pan records can be asked again or dropped on the way. Saving builds the
 * whole file in memory before the disk is touched. Reader and writer must agree on the version
 * byte and record layout, as the file carries no other structure.
 */
#include "batch/batch_script.h"

#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "core/files/file_lock.h"
#include "core/files/replace_file.h"
#include "core/settings/settings_store.h"
#include "toolkit/window/dialogs/message_box.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Reads up to size bytes; the count read (short only at the end of the file).
uint32_t GetLE32(const uint8_t* p)
{
    // The casts come before the shifts because a plain byte is promoted to a signed int, where a
    // top byte of 128 or more would reach the sign bit. Bytes B7 0F 00 00 give 4023.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutLE32(std::vector<uint8_t>* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(uint8_t(v >> (8 * i)));
}

} // namespace

// Appends to out without clearing it. Either output pointer may be null, and the records are still
// walked and checked.
BatchScriptRead ReadBatchScriptFile(const std::string& path, uint32_t* version,
                                    std::vector<CommandDataItem>* out)
{
    if (version)
        *version = 0;
    // O_NONBLOCK keeps the open from hanging when the path names a pipe that has no writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return BatchScriptRead::kMissing;
    if (LockFileWithRetry(fd, LOCK_SH | LOCK_NB, kLockTimeoutSmallFile) != 0) {
        close(fd);
        return BatchScriptRead::kMissing;
    }
    BatchScriptRead result = BatchScriptRead::kRead;
    uint8_t first = 0;
    // The read stands before the null test so that the version byte is consumed even when version
    // is null; otherwise the first id would start one byte early.
    if (ReadFully(fd, &first, 1) == 1 && version)
        *version = first;
    for (;;) {
        uint8_t head[8];
        if (ReadFully(fd, head, sizeof head) != sizeof head)
            break; // the end, or a tail cut inside an id or a length
        CommandDataItem item;
        item.command = int32_t(GetLE32(head));
        const uint32_t n = GetLE32(head + 4);
        // Tested before the resize, so a damaged length cannot ask for gigabytes. Exactly 65536
        // bytes still passes.
        if (n > kBatchScriptMaxBlock) {
            result = BatchScriptRead::kCorrupt;
            break;
        }
        item.data.resize(n);
        if (n && ReadFully(fd, item.data.data(), n) != n) {
            result = BatchScriptRead::kCutShort; // never run a block with made-up bytes
            break;
        }
        if (out)
            out->push_back(std::move(item));
    }
    flock(fd, LOCK_UN);
    close(fd);
    return result;
}

// A single command 4009 without a block gives nine bytes: 01, then A9 0F 00 00, then 00 00 00 00.
std::vector<uint8_t> EncodeBatchScript(const std::vector<CommandDataItem>& commands)
{
    std::vector<uint8_t> bytes{kBatchScriptVersion};
    for (const CommandDataItem& c : commands) {
        PutLE32(&bytes, uint32_t(c.command));
        PutLE32(&bytes, uint32_t(c.DataSize()));
        bytes.insert(bytes.end(), c.data.begin(), c.data.end());
    }
    return bytes;
}

bool WriteBatchScriptFile(const std::string& path, const std::vector<CommandDataItem>& commands)
{
    if (path.empty())
        return false;
    const std::vector<uint8_t> bytes = EncodeBatchScript(commands);
    // A reader holding the old script keeps it whole until the rename.
    const int old = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Without an old file there is nothing to lock and the write goes ahead. A lock still refused
    // after the retries gives up before anything is written.
    if (old >= 0 && LockFileWithRetry(old, LOCK_EX | LOCK_NB, kLockTimeoutSmallFile) != 0) {
        close(old);
        return false;
    }
    const bool ok = WriteFileReplacing(path.c_str(), bytes.data(), bytes.size());
    if (old >= 0) {
        flock(old, LOCK_UN);
        close(old);
    }
    return ok;
}

bool WriteBatchScript(platform::View* owner, const std::string& path,
                      const std::vector<CommandDataItem>& commands)
{
    if (WriteBatchScriptFile(path, commands))
        return true;
    LMessageBox box(
        owner, "Klangor Audio Editor cannot open this file. The file does not exist or may be corrupted.",
        "File Error");
    box.Show();
    return false;
}

BatchScriptRead LoadBatchScript(KRBatchStateData* state, platform::View* owner,
                                const BatchCommandEditor& editStereoPan)
{
    if (!state)
        return BatchScriptRead::kMissing;
    if (!state->loadedScript.path.empty())
        WriteSettingString(kSettingsCurrentUser, "BatchConverter", "LoadedFile",
                           state->loadedScript.path.c_str());
    else
        state->loadedScript.path = SettingText("BatchConverter", "LoadedFile");
    // Emptied before the read, so no failure below can leave the previous script's commands under
    // the new path.
    state->commands.clear();
    state->loadedScript.modified = false;
    if (state->loadedScript.path.empty())
        return BatchScriptRead::kMissing;

    std::vector<CommandDataItem> read;
    uint32_t version = 0;
    const BatchScriptRead result = ReadBatchScriptFile(state->loadedScript.path, &version, &read);
    // Only a missing file leaves here; after damage the intact records are still taken over.
    if (result == BatchScriptRead::kMissing)
        return result;
    state->scriptVersion = version;
    for (CommandDataItem& item : read) {
        if (item.command == kStereoPanCommand && version == 0) {
            // Older scripts stored the pan in a form that no longer means the same.
            LMessageBox box(
                owner,
                "The batch file version you are using contains stereo pan data that is now invalid. "
                "Please select your Stereo Pan settings again.",
                "Stereo Pan Settings");
            box.Show();
            if (!editStereoPan || !editStereoPan(&item))
                continue;
        }
        state->commands.push_back(std::move(item));
    }
    return result;
}

std::string GetBatchScriptFolder()
{
    std::string folder = SettingText("Settings", "OpenBatchFileDir");
    if (folder.empty())
        folder = SettingText("Settings", "OpenFileDir");
    if (folder.empty())
        GetUserFolder(folder, LUserFolderKind::Music, "Music");
    return folder;
}
