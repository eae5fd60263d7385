// The keyboard macros of "keys.dat", read when the window is created.

#include "app/mainwindow/commands/main_dialog_paste_commands_facet.h"
#include "app/mainwindow/dispatch/main_dialog_keys_facet.h"
#include "editor/furniture/menus/macro_keys.h"
#include "toolkit/window/frames/main_window.h"

#include "core/files/app_folders.h"
#include "core/files/file_io.h"
#include "toolkit/window/dialogs/message_box.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Loads the user's key macros from "keys.dat" in the app support folder into the keys facet's
// macro manager. The file is one version byte, which must be 0, then records up to the end: an
// eight-byte head, a count byte and that many four-byte command ids. A missing or locked file
// passes silently; a wrong version brings up a message box.
uint32_t LittleEndian32(const uint8_t* p)
{
    // Each byte is widened before its shift, as a top byte of 0x80 or more shifted as int would
    // reach the sign bit. Bytes 01 02 00 00 give 513.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

std::string MainDialogPasteCommandsFacet::MacroKeysFilePath()
{
    std::string folder;
    GetAppSupportFolder(folder);
    if (folder.empty())
        return std::string();
    return folder + "/keys.dat";
}

MainDialogPasteCommandsFacet::MacroFileStatus MainDialogPasteCommandsFacet::ReadMacroKeysFile(const char* path,
                                                                                          KRMacroKeysManager* manager)
{
    if (!path || !*path)
        return MacroFileStatus::kNotOpened;
    // Without O_NONBLOCK, opening a pipe that has no writer would hang here before the file type
    // check below.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return MacroFileStatus::kNotOpened;
    // A folder or a pipe under the name is no macro file to complain about.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return MacroFileStatus::kNotOpened;
    }
    // Linux has no shared lock on open: a writer holding the file counts as
    // a file that cannot be opened.
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
        close(fd);
        return MacroFileStatus::kNotOpened;
    }
    // An empty file leaves 255 here and so counts as a bad version.
    uint8_t version = 255;
    ReadFully(fd, &version, 1);
    if (version != 0) {
        close(fd);
        return MacroFileStatus::kBadVersion;
    }
    for (;;) {
        uint8_t head[8];
        if (ReadFully(fd, head, sizeof head) < sizeof head)
            break;
        LKRMacroKeys macro;
        // Bytes 6 and 7 of the head are read but not used.
        macro.key = LKey::Raw(LittleEndian32(head), head[4] != 0, head[5] != 0);
        uint8_t count = 0;
        ReadFully(fd, &count, 1);
        for (unsigned i = 0; i < count; ++i) {
            uint8_t id[4];
            // A list cut short keeps the ids read so far, and its macro is still added.
            if (ReadFully(fd, id, sizeof id) < sizeof id)
                break;
            macro.commands.push_back(int32_t(LittleEndian32(id)));
        }
        // Appends to the macros already held; nothing is cleared first.
        manager->macros.push_back(std::move(macro));
    }
    close(fd);
    return MacroFileStatus::kRead;
}

void MainDialogPasteCommandsFacet::LoadMacroKeys()
{
    const std::string path = MacroKeysFilePath();
    if (ReadMacroKeysFile(path.c_str(), &facets_.keys.macroKeys) != MacroFileStatus::kBadVersion)
        return;
    LMessageBox box(window_.view.get(),
                    "This file does not have the same version as this version of Klangor or it is corrupted.",
                    "File Error");
    box.Show();
}
