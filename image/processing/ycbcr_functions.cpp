/*
 * Fills one shared table of pixel routine pointers on the first call and returns that same table
 * afterwards. The yes-or-no test goes through the load as well, so either function may be called
 * first.
 */
#include "image/processing/ycbcr_functions.h"

#include "platform/graphics/pixel_ops.h"

#include <mutex>

const LYpCbCrConversions& LoadYpCbCrConversions()
{
    static LYpCbCrConversions found;
    static std::once_flag once;
    // Threads that arrive during the first call wait here until the four lookups are done.
    std::call_once(once, [] {
        // Each pointer is looked up while it is still null, and kept for the process.
        auto look = [](void*& slot, const char* name) {
            if (!slot)
                slot = platform::FindPixelRoutine(name);
        };
        look(found.convert420ToARGB, "vImageConvert_420Yp8_Cb8_Cr8ToARGB8888");
        look(found.generateToARGB, "vImageConvert_YpCbCrToARGB_GenerateConversion");
        look(found.convertARGBTo420, "vImageConvert_ARGB8888To420Yp8_Cb8_Cr8");
        look(found.generateFromARGB, "vImageConvert_ARGBToYpCbCr_GenerateConversion");
    });
    return found;
}

bool HasYpCbCrConversions()
{
    return LoadYpCbCrConversions().AllPresent();
}
