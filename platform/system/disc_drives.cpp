/*
 * Copies libcdio's null-terminated device list into strings and frees it; counting runs the same
 * scan again.
 */
#include "platform/system/disc_drives.h"

#include <cdio/cdio.h>

namespace platform {

std::vector<std::string> ListDiscDrives()
{
    std::vector<std::string> drives;
    char** devices = cdio_get_devices(DRIVER_DEVICE);
    if (!devices)
        return drives;
    for (char** d = devices; *d; ++d)
        drives.emplace_back(*d);
    cdio_free_device_list(devices);
    return drives;
}

int CountDiscDrives()
{
    return int(ListDiscDrives().size());
}

} // namespace platform
