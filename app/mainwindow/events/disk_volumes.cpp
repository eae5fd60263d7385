/*
 * Locates the user's Trash, looks for a first real entry in it, and counts writable local devices
 * from mount table text. The functions share no state, and the folder and the table come in as
 * parameters, so UserTrashFolder's result can go straight to ReadTrashState, where an empty path
 * reads as unreadable.
 */
#include "app/mainwindow/events/disk_volumes.h"

#include "core/files/app_folders.h"

#include <dirent.h>
#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

std::string UserTrashFolder()
{
    const char* data = getenv("XDG_DATA_HOME");
    // A relative value is ignored and the default under the home folder is used.
    if (data && data[0] == '/')
        return std::string(data) + "/Trash/files";
    std::string home;
    if (!GetHomeFolder(home))
        return {};
    return home + "/.local/share/Trash/files";
}

TrashState ReadTrashState(const std::string& folder)
{
    if (folder.empty())
        return TrashState::kUnreadable;
    DIR* dir = opendir(folder.c_str());
    // The error is read right after the failed open: a folder that does not exist holds nothing,
    // while one that may not be read is unknown.
    if (!dir)
        return errno == ENOENT ? TrashState::kEmpty : TrashState::kUnreadable;
    TrashState state = TrashState::kEmpty;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0 || strcasecmp(name, ".DS_Store") == 0)
            continue;
        state = TrashState::kHoldsFiles;
        break;
    }
    closedir(dir);
    return state;
}

namespace {

bool IsNetworkType(const std::string& type)
{
    static const char* const kTypes[] = {"nfs", "nfs4",  "cifs", "smb3",     "smbfs",
                                         "9p",  "sshfs", "ceph", "glusterfs"};
    for (const char* t : kTypes)
        if (type == t)
            return true;
    // FUSE file systems over a network ("fuse.sshfs", "fuse.rclone" ...);
    // "fuseblk" sits on a local block device.
    return type.rfind("fuse.", 0) == 0;
}

// Options are compared whole, so "rw,errors=remount-ro" does not count as read-only, while
// "ro,noatime" does.
bool MountedReadOnly(const std::string& options)
{
    std::stringstream list(options);
    std::string option;
    while (std::getline(list, option, ','))
        if (option == "ro")
            return true;
    return false;
}

} // namespace

int CountWritableLocalVolumes(const std::string& mountTable)
{
    std::set<std::string> devices;
    std::stringstream lines(mountTable);
    std::string line;
    while (std::getline(lines, line)) {
        std::stringstream fields(line);
        std::string device, mountPoint, type, options;
        // A line with fewer than four fields is skipped.
        if (!(fields >> device >> mountPoint >> type >> options))
            continue;
        if (device.rfind("/dev/", 0) != 0 || IsNetworkType(type) || MountedReadOnly(options))
            continue;
        devices.insert(device);
    }
    return int(devices.size());
}
