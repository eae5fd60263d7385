/*
 * Looks up a macro by its key and saves the macro list to disk. WriteMacroKeysFile takes the file
 * lock first, then has EncodeMacroKeys build all the bytes in memory and replaces the contents in
 * one call.
 */
#include "editor/furniture/menus/macro_keys.h"

#include "core/files/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void PutLittleEndian32(std::vector<uint8_t>* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(uint8_t(v >> (8 * i)));
}

} // namespace

// The result points into macros, so it dangles once that vector reallocates or is cleared.
const LKRMacroKeys* KRMacroKeysManager::Find(LKey key) const
{
    for (const LKRMacroKeys& m : macros)
        if (m.key.code == key.code)
            return &m;
    return nullptr;
}

std::vector<uint8_t> EncodeMacroKeys(const std::vector<LKRMacroKeys>& macros)
{
    std::vector<uint8_t> out;
    out.push_back(0);
    // A record takes 9 + 4n bytes: a list of one macro with two commands encodes to 1 + 9 + 8 = 18
    // bytes.
    for (const LKRMacroKeys& m : macros) {
        PutLittleEndian32(&out, m.key.code);
        out.push_back(m.key.capsLock ? 1 : 0);
        out.push_back(m.key.shifted ? 1 : 0);
        out.push_back(0);
        out.push_back(0);
        const size_t n = m.commands.size() < kMaxMacroCommands ? m.commands.size() : kMaxMacroCommands;
        out.push_back(uint8_t(n));
        for (size_t i = 0; i < n; ++i)
            PutLittleEndian32(&out, uint32_t(m.commands[i]));
    }
    return out;
}

bool WriteMacroKeysFile(const char* path, const std::vector<LKRMacroKeys>& macros)
{
    if (!path || !*path)
        return false;
    // Not truncated: a refused lock must leave another writer's file whole.
    const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    const std::vector<uint8_t> bytes = EncodeMacroKeys(macros);
    const bool written = ReplaceFileContents(fd, path, bytes.data(), bytes.size());
    // Closing the descriptor drops the lock, so it stays open until the replacement has finished.
    close(fd);
    return written;
}
