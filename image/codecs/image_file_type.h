#pragma once

// The image file types by number, the extension table that names them, and
// the short picture kinds that in-memory callers use.

#include <cstdint>

using ImageFileType = int32_t;

enum : int32_t
{
    kImageTypeNone = -1,
    kImageTypeBmp = 0,
    kImageTypeDng = 1,
    kImageTypeGif = 2,
    kImageTypeHeic = 3,
    kImageTypeJpeg = 4,
    kImageTypePcx = 6,
    kImageTypePng = 8,
    kImageTypePnm = 9,
    kImageTypePbm = 10,
    kImageTypePgm = 11,
    kImageTypePpm = 12,
    kImageTypePsd = 13,
    kImageTypeRas = 14,
    kImageTypeRaw = 15,
    kImageTypeCanonRaw = 16,
    kImageTypeSonyRaw = 27,
    kImageTypeSvg = 28,
    kImageTypeTga = 29,
    kImageTypeTiff = 30,
    kImageTypeWbmp = 31,
    kImageTypeWebp = 32,
    kImageTypeLast = 32,
};

struct ImageExtensionRow
{
    const char* extension; // with its dot, lower case
    ImageFileType type;
};
constexpr int kImageExtensionCount = 42;
extern const ImageExtensionRow kImageExtensionTable[kImageExtensionCount];

// The type of the path's last extension, compared without regard to case; -1
// when there is none or it is not in the table.
void GetImageFileType(int32_t* type, const char* path);

// The label of "Decoding %s image" and "Encoding %s image"; null for the
// types with fixed texts or none (3, 5, 7, 28, 32 and anything out of range).
const char* GetImageTypeLabel(ImageFileType type);
// The types the program reads and writes with its own code: BMP, PCX, the
// four PNM types, PSD, RAS, TGA and WBMP (GIF is written by own code too).
bool IsOwnFormatType(ImageFileType type);
// DNG, RAW and the makers' raw types (1 and 15 to 27).
bool IsCameraRawType(ImageFileType type);

using ImageKind = uint32_t;
constexpr ImageKind kImageKindCount = 16;
// The file type of an in-memory picture kind; -1 for kinds above 15.
ImageFileType ImageKindToFileType(ImageKind kind);
