#pragma once

// The four YpCbCr routines of the fast 4:2:0 paths, looked up by name once
// for the life of the process; they count only when all four were found.

struct LYpCbCrConversions
{
    void* convert420ToARGB = nullptr;
    void* generateToARGB = nullptr;
    void* convertARGBTo420 = nullptr;
    void* generateFromARGB = nullptr;
    bool AllPresent() const
    {
        return convert420ToARGB && generateToARGB && convertARGBTo420 && generateFromARGB;
    }
};
const LYpCbCrConversions& LoadYpCbCrConversions();
// Whether the fast paths may run: all four routines were found.
bool HasYpCbCrConversions();
