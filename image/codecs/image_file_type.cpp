/*
 * Turns a path's extension or an in-memory picture kind into one type number, and answers
 * questions about that number. GetImageFileType scans the extension table, while the other
 * functions index or range-check the number, so the tables and the enum must change together. The
 * code changes no shared state, and a missing match comes back as kImageTypeNone or null.
 */
#include "image/codecs/image_file_type.h"

#include "core/text/paths.h"

#include <cstring>
#include <string>

// Several spellings may share a number, as .jpg and .jfif do with 4. The search compares text
// exactly, so a new row needs its dot and lower case.
const ImageExtensionRow kImageExtensionTable[kImageExtensionCount] = {
    {".bmp", 0},   {".dng", 1},   {".gif", 2},   {".heic", 3},  {".heif", 3},  {".jpg", 4},   {".jpeg", 4},
    {".jpe", 4},   {".jfif", 4},  {".pcx", 6},   {".png", 8},   {".pnm", 9},   {".pbm", 10},  {".pgm", 11},
    {".ppm", 12},  {".psd", 13},  {".ras", 14},  {".raw", 15},  {".cr2", 16},  {".crw", 16},  {".erf", 17},
    {".raf", 18},  {".dcr", 19},  {".kdc", 19},  {".mos", 20},  {".mrw", 21},  {".nef", 22},  {".nrw", 22},
    {".orf", 23},  {".rw2", 24},  {".pef", 25},  {".ptx", 25},  {".srw", 26},  {".arw", 27},  {".srf", 27},
    {".sr2", 27},  {".svg", 28},  {".tga", 29},  {".tif", 30},  {".tiff", 30}, {".wbmp", 31}, {".webp", 32},
};

void GetImageFileType(int32_t* type, const char* path)
{
    *type = kImageTypeNone;
    if (!path)
        return;
    // The extension of the last component only; whole, however long.
    const char* name = GetFileNamePart(path);
    // The last dot counts: "a.tar.PNG" gives ".PNG", which is folded to ".png" and yields 8.
    const char* dot = std::strrchr(name, '.');
    if (!dot)
        return;
    std::string extension(dot);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    for (const ImageExtensionRow& row : kImageExtensionTable)
        if (extension == row.extension) {
            *type = row.type;
            return;
        }
}

const char* GetImageTypeLabel(ImageFileType type)
{
    // Indexed by type number, so the null entries must stay to hold their places: index 29 is TGA
    // only because 28 has an entry.
    static const char* const kLabels[kImageTypeLast + 1] = {
        "BMP", "RAW", "GIF", nullptr, "JPEG", nullptr, "PCX", nullptr, "PNG", "PNM", "PNM",
        "PNM", "PNM", "PSD", "RAS",   "RAW",  "RAW",   "RAW", "RAW",   "RAW", "RAW", "RAW",
        "RAW", "RAW", "RAW", "RAW",   "RAW",  "RAW",   nullptr, "TGA", "TIFF", "WBMP", nullptr,
    };
    return type >= 0 && type <= kImageTypeLast ? kLabels[type] : nullptr;
}

bool IsOwnFormatType(ImageFileType type)
{
    return type == kImageTypeBmp || type == kImageTypePcx || (type >= kImageTypePnm && type <= kImageTypeRas) ||
           type == kImageTypeTga || type == kImageTypeWbmp;
}

bool IsCameraRawType(ImageFileType type)
{
    return type == kImageTypeDng || (type >= kImageTypeRaw && type <= kImageTypeSonyRaw);
}

ImageFileType ImageKindToFileType(ImageKind kind)
{
    // Indexed by kind. The last two are not in rising order: kind 14 gives 32 and kind 15 gives
    // 31.
    static const ImageFileType kTypes[kImageKindCount] = {4, 0, 2, 6, 8, 9, 10, 11, 12, 13, 14, 28, 29, 30, 32, 31};
    return kind < kImageKindCount ? kTypes[kind] : kImageTypeNone;
}
