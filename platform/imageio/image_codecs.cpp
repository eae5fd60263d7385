/*
 * Turns image files in memory into rasters and rasters back into files. DecodeImage picks a reader
 * by the leading bytes, and each reader fills a PixelBlock that is handed to a Raster only when
 * decoding succeeded; camera raw data has its own entry, which DecodeImage does not try.
 * EncodeImage first converts a raster to straight B, G, R, A and then passes that one form to the
 * writer for the wanted kind. The libraries report errors differently, by jumps for PNG and JPEG
 * and by return values for the others, but each path ends in a plain true or false.
 */
#include "platform/imageio/image_codecs.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <libheif/heif.h>
#include <libraw/libraw.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform::imageio {

namespace {

// Straight RGBA and packed RGB, the two layouts the readers hand out.
PixelLayout RgbaLayout()
{
    return PixelLayout::StraightRGBA();
}
PixelLayout RgbLayout()
{
    return {PixelLayout::Model::RGB, 8, 24, 0};
}

// A row block of height rows of rowBytes, refused at 2^32 bytes or when the
// allocation fails; the raster takes it over.
struct PixelBlock
{
    // Owned by this struct until TakeAs succeeds; a reader that gives up early simply lets the
    // destructor free it.
    uint8_t* data = nullptr;
    size_t rowBytes = 0;
    int width = 0, height = 0;

    // Works in 64 bits so that the product cannot wrap before it is compared: even the largest int
    // sizes at 4 bytes a pixel stay below 2^64. Rows are packed without padding, so a 5-pixel RGB
    // row is 15 bytes.
    bool Allocate(int w, int h, int bytesPerPixel)
    {
        if (w < 1 || h < 1)
            return false;
        const uint64_t row = uint64_t(w) * uint64_t(bytesPerPixel);
        const uint64_t total = row * uint64_t(h);
        if (total >= kMaxPixelBytes)
            return false;
        data = static_cast<uint8_t*>(std::malloc(size_t(total)));
        if (!data)
            return false;
        rowBytes = size_t(row);
        width = w;
        height = h;
        return true;
    }
    ~PixelBlock() { std::free(data); }
    uint8_t* Row(int y) { return data + size_t(y) * rowBytes; }

    // Ownership moves only on success. Raster::Take does not release a block it refuses, so after
    // a null answer the pointer stays here and the destructor frees it exactly once.
    std::shared_ptr<Raster> TakeAs(const PixelLayout& layout)
    {
        auto raster = Raster::Take(width, height, layout, rowBytes, data, [](uint8_t* p) { std::free(p); });
        if (raster)
            data = nullptr;
        return raster;
    }
};

// The length is passed because some signatures contain zero bytes, which would end a C string
// early. The size test comes first, so short input is never read past its end.
bool StartsWith(const uint8_t* data, size_t size, const char* magic, size_t n, size_t at = 0)
{
    return size >= at + n && std::memcmp(data + at, magic, n) == 0;
}

// PNG ------------------------------------------------------------------------------

struct PngReadSource
{
    const uint8_t* data;
    size_t size;
    // Bytes handed out so far; never above size, which keeps the subtraction in PngRead from
    // wrapping.
    size_t position;
};

// The library asks for exact amounts, so a short rest is an error and not a partial read.
// png_error does not return, so the copy is reached only when enough bytes remain.
void PngRead(png_structp png, png_bytep out, png_size_t length)
{
    auto* src = static_cast<PngReadSource*>(png_get_io_ptr(png));
    if (length > src->size - src->position)
        png_error(png, "truncated");
    std::memcpy(out, src->data + src->position, length);
    src->position += length;
}

// Drops the message and jumps back to the setjmp of the running DecodePng or EncodePng, as libpng
// expects an error handler not to return.
void PngQuietError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}
void PngQuietWarning(png_structp, png_const_charp) {}

// Reads the header, asks libpng to convert whatever the file holds to 8-bit RGB or RGBA, then
// reads the whole picture into one block.
bool DecodePng(const uint8_t* data, size_t size, DecodedImage* out)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngQuietError, PngQuietWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    PngReadSource src{data, size, 0};
    PixelBlock block;
    std::vector<png_bytep> rows;
    // Later libpng errors arrive here a second time through the jump, so this branch is the
    // cleanup for the whole function as well as for a failed info allocation.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &src, PngRead);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    const int depth = png_get_bit_depth(png, info);
    const int channels = png_get_channels(png, info);
    const int colourType = png_get_color_type(png, info);
    // Taken before the conversions below, so it describes the file and not the raster: a 16-bit
    // RGBA file gives 64, an 8-bit palette file 8.
    out->bitsPerPixel = uint32_t(depth * channels);
    png_uint_32 xppm = 0, yppm = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &xppm, &yppm, &unit) && unit == PNG_RESOLUTION_METER) {
        // Pixels per metre to dots per inch: 3780 * 0.0254 is about 96. Without a metre unit the
        // values give only an aspect ratio and are ignored.
        out->dpiX = xppm * 0.0254;
        out->dpiY = yppm * 0.0254;
    }
    // Expansion turns palettes into RGB, small grey depths into 8 bits and a transparency chunk
    // into alpha. With 16-bit samples stripped and grey widened, three or four bytes a pixel
    // remain.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    // Transparency can come from the colour type or from a separate chunk, which expansion turns
    // into a real channel.
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    if (!alpha)
        png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    // Applies the requested conversions to the info; the row length checked below would otherwise
    // still be the file's own.
    png_read_update_info(png, info);
    // The sizes must fit an int before the casts, and libpng's converted row length must match the
    // block, because libpng writes rows straight into it.
    if (w > 0x7fffffff || h > 0x7fffffff || !block.Allocate(int(w), int(h), alpha ? 4 : 3) ||
        png_get_rowbytes(png, info) != block.rowBytes)
        png_error(png, "size");
    // All row pointers are needed at once, since an interlaced picture returns to the same rows in
    // several passes.
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = block.Row(int(y));
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    out->raster = block.TakeAs(alpha ? RgbaLayout() : RgbLayout());
    return out->raster != nullptr;
}

// Appends each piece to the caller's vector, which reaches this callback as the io pointer.
void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* target = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    target->insert(target->end(), data, data + length);
}
void PngFlush(png_structp) {}

// Straight B, G, R, A rows of the raster.
bool EncodePng(const Raster& bgra, bool opaque, double dpi, std::vector<uint8_t>* out)
{
    // Uses the same quiet handlers as reading, so an error jumps to the branch below and is
    // answered with false.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngQuietError, PngQuietWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> row;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, out, PngWrite, PngFlush);
    const int w = bgra.Width(), h = bgra.Height();
    // An opaque raster is stored as RGB, which leaves out an alpha channel that would be 255
    // throughout.
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (dpi > 0) {
        // The format stores whole pixels per metre: 96 / 0.0254 = 3779.5, rounded to 3780. With no
        // positive dpi the chunk is left out.
        const auto ppm = png_uint_32(std::lround(dpi / 0.0254));
        png_set_pHYs(png, info, ppm, ppm, PNG_RESOLUTION_METER);
    }
    png_write_info(png, info);
    const int bpp = opaque ? 3 : 4;
    row.resize(size_t(w) * size_t(bpp));
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = bgra.Pixels() + size_t(y) * bgra.RowBytes();
        for (int x = 0; x < w; ++x, s += 4) {
            uint8_t* d = row.data() + size_t(x) * size_t(bpp);
            // Swaps B, G, R to the R, G, B order of the file; the source always steps 4 bytes, the
            // target 3 or 4.
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
            if (!opaque)
                d[3] = s[3];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// JPEG -----------------------------------------------------------------------------

struct JpegError
{
    // Must stay the first member: JpegErrorExit gets a pointer to it and casts that to the whole
    // struct to find the jump buffer.
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// The library requires this handler not to return, since its default would end the process.
void JpegErrorExit(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
void JpegQuiet(j_common_ptr, int) {}

// Decodes row by row into packed RGB. Ordinary files are converted by the library, while four-ink
// files are turned into RGB here.
bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage* out)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.emit_message = JpegQuiet;
    PixelBlock block;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // Describes the file: a grey JPEG gives 8 even though the raster has 24 bits a pixel.
    out->bitsPerPixel = uint32_t(info.num_components * 8);
    // Unit 0 means the densities are only a ratio. Unit 2 counts per centimetre, so 118 becomes
    // 118 * 2.54 = 299.72 dpi.
    if (info.saw_JFIF_marker && info.density_unit != 0) {
        const double scale = info.density_unit == 2 ? 2.54 : 1.0; // per centimetre
        out->dpiX = info.X_density * scale;
        out->dpiY = info.Y_density * scale;
    }
    // The library converts YCCK to CMYK but not to RGB, so both four-ink forms are requested as
    // CMYK. The choice must be made between reading the header and starting decompression.
    info.out_color_space = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    const bool cmyk = info.out_color_space == JCS_CMYK;
    // A refused size takes the same way out as a library error, so the decompressor is destroyed.
    if (!block.Allocate(int(info.output_width), int(info.output_height), 3))
        longjmp(error.jump, 1);
    std::vector<uint8_t> cmykRow(cmyk ? size_t(info.output_width) * 4 : 0);
    while (info.output_scanline < info.output_height) {
        uint8_t* row = block.Row(int(info.output_scanline));
        // CMYK rows need 4 bytes a pixel and would overrun the 3-byte block row, so they go
        // through a buffer of their own.
        JSAMPROW target = cmyk ? cmykRow.data() : row;
        jpeg_read_scanlines(&info, &target, 1);
        if (cmyk) // Adobe's inverted CMYK, as JPEG files store it
            for (JDIMENSION x = 0; x < info.output_width; ++x) {
                const uint8_t* c = cmykRow.data() + x * 4;
                // Inverted values mean 255 is no ink, so multiplying by the black channel
                // suffices: 200 with black 100 gives 200 * 100 / 255 = 78.
                for (int k = 0; k < 3; ++k)
                    row[x * 3 + k] = uint8_t(c[k] * c[3] / 255);
            }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    out->raster = block.TakeAs(RgbLayout());
    return out->raster != nullptr;
}

// Feeds the B, G, R, A rows to the library unchanged and lets it collect the file in a buffer that
// it allocates and grows.
bool EncodeJpeg(const Raster& bgra, int quality, double dpi, std::vector<uint8_t>* out)
{
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.emit_message = JpegQuiet;
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = JDIMENSION(bgra.Width());
    info.image_height = JDIMENSION(bgra.Height());
    // Alpha is skipped, never blended.
    info.input_components = 4;
    // A libjpeg-turbo colour space that reads B, G, R and ignores the fourth byte, so no row has
    // to be repacked.
    info.in_color_space = JCS_EXT_BGRX;
    // The defaults depend on the input colour space and replace earlier settings, so quality and
    // density must come after this call.
    jpeg_set_defaults(&info);
    // A negative quality keeps the library's default; values above 100 are capped.
    if (quality >= 0)
        jpeg_set_quality(&info, std::min(quality, 100), TRUE);
    if (dpi > 0) {
        info.write_JFIF_header = TRUE;
        // Unit 1 means dots per inch.
        info.density_unit = 1;
        info.X_density = info.Y_density = UINT16(std::lround(dpi));
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // The library's row type is not const, but compression only reads the row.
        JSAMPROW row = const_cast<uint8_t*>(bgra.Pixels() + size_t(info.next_scanline) * bgra.RowBytes());
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The pointer and length are final only after finishing; the bytes are copied out before the
    // library's buffer is freed.
    out->assign(buffer, buffer + length);
    std::free(buffer);
    return true;
}

// TIFF -----------------------------------------------------------------------------

struct TiffMemory
{
    // A reader sets data and a writer sets target; each callback checks its own pointer and
    // transfers nothing when it is null.
    const uint8_t* data = nullptr; // reading
    std::vector<uint8_t>* target = nullptr; // writing
    // The input length when reading, the furthest byte written so far when writing.
    uint64_t size = 0;
    uint64_t position = 0;
};

// Gives fewer bytes than asked near the end and 0 at or beyond it, because a seek may have moved
// the position past the data.
tmsize_t TiffRead(thandle_t h, void* buffer, tmsize_t n)
{
    auto* m = static_cast<TiffMemory*>(h);
    if (!m->data || n < 0 || m->position >= m->size)
        return 0;
    const uint64_t count = std::min<uint64_t>(uint64_t(n), m->size - m->position);
    std::memcpy(buffer, m->data + m->position, size_t(count));
    m->position += count;
    return tmsize_t(count);
}

// Writes at the current position and not always at the end, since libtiff goes back to fill in
// offsets it wrote earlier. The vector grows only when needed, and a gap left by a seek is filled
// with zeros.
tmsize_t TiffWrite(thandle_t h, void* buffer, tmsize_t n)
{
    auto* m = static_cast<TiffMemory*>(h);
    if (!m->target || n < 0)
        return 0;
    const uint64_t end = m->position + uint64_t(n);
    // Answering 0 bytes written makes the library report a failed write, which limits the size of
    // the output.
    if (end >= kMaxPixelBytes)
        return 0;
    if (end > m->target->size())
        m->target->resize(size_t(end));
    std::memcpy(m->target->data() + m->position, buffer, size_t(n));
    m->position = end;
    m->size = std::max(m->size, end);
    return n;
}

toff_t TiffSeek(thandle_t h, toff_t offset, int whence)
{
    auto* m = static_cast<TiffMemory*>(h);
    uint64_t base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? m->size : 0;
    // The offset type is unsigned, so a backward seek arrives as a wrapped value and the addition
    // wraps back: 100 plus the form of -20 gives 80.
    m->position = base + offset;
    return m->position;
}
// The memory belongs to the caller, so there is nothing to close.
int TiffClose(thandle_t)
{
    return 0;
}
toff_t TiffSize(thandle_t h)
{
    return static_cast<TiffMemory*>(h)->size;
}
// Reports that mapping is not available, so the library reads through TiffRead.
int TiffMap(thandle_t, void**, toff_t*)
{
    return 0;
}
void TiffUnmap(thandle_t, void*, toff_t) {}

// A nonzero answer marks the message as handled, which keeps the library from passing it on to its
// global handlers.
int TiffQuietError(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// Handlers are attached to this one handle, so other users of libtiff in the process keep theirs.
// The options are needed only during the open call, but m must outlive the returned handle.
TIFF* OpenTiff(TiffMemory* m, const char* mode)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, TiffQuietError, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, TiffQuietError, nullptr);
    TIFF* tiff = TIFFClientOpenExt("memory", mode, m, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                                   TiffUnmap, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

// Lets libtiff's RGBA reader deal with the many sample layouts and compressions, so the result is
// always four 8-bit channels.
bool DecodeTiff(const uint8_t* data, size_t size, DecodedImage* out)
{
    TiffMemory m;
    m.data = data;
    m.size = size;
    // The m asks libtiff not to map the file into memory.
    TIFF* tiff = OpenTiff(&m, "rm");
    if (!tiff)
        return false;
    uint32_t w = 0, h = 0;
    uint16_t samples = 1, bits = 1, unit = RESUNIT_INCH;
    float xres = 0, yres = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    // The defaulted form fills in the standard's value when a tag is absent, so a file without
    // these tags still gets a usable depth.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    // Both directions must be present and carry a unit; otherwise the dpi fields stay as they
    // were.
    if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &xres) && TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &yres) &&
        unit != RESUNIT_NONE) {
        const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        out->dpiX = xres * scale;
        out->dpiY = yres * scale;
    }
    out->bitsPerPixel = uint32_t(samples) * uint32_t(bits);
    PixelBlock block;
    // Each test guards the next: the sizes fit an int, the block exists, and only then does the
    // library write into it. The final 0 tells it to carry on after a read error within the
    // picture.
    bool ok = w <= 0x7fffffff && h <= 0x7fffffff && block.Allocate(int(w), int(h), 4) &&
              TIFFReadRGBAImageOriented(tiff, w, h, reinterpret_cast<uint32_t*>(block.data), ORIENTATION_TOPLEFT, 0);
    TIFFClose(tiff);
    if (!ok)
        return false;
    // The RGBA reader hands out associated alpha: R, G, B, A bytes, premultiplied.
    out->raster = block.TakeAs(PixelLayout::PremultipliedRGBA());
    return out->raster != nullptr;
}

// Writes an LZW-compressed file with interleaved samples, one row at a time, through the TiffWrite
// callback into out.
bool EncodeTiff(const Raster& bgra, bool opaque, double dpi, std::vector<uint8_t>* out)
{
    TiffMemory m;
    m.target = out;
    TIFF* tiff = OpenTiff(&m, "w");
    if (!tiff)
        return false;
    const int w = bgra.Width(), h = bgra.Height(), spp = opaque ? 3 : 4;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(spp));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // Asked for after size, sample and compression tags are set, because the suggested strip
    // height depends on them.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    if (!opaque) {
        // Declares the fourth sample as straight alpha, matching the raster; without it readers
        // would not know what the extra sample means.
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    }
    if (dpi > 0) {
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(dpi));
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(dpi));
    }
    std::vector<uint8_t> row(size_t(w) * size_t(spp));
    bool ok = true;
    for (int y = 0; y < h && ok; ++y) {
        const uint8_t* s = bgra.Pixels() + size_t(y) * bgra.RowBytes();
        for (int x = 0; x < w; ++x, s += 4) {
            uint8_t* d = row.data() + size_t(x) * size_t(spp);
            d[0] = s[2], d[1] = s[1], d[2] = s[0];
            if (!opaque)
                d[3] = s[3];
        }
        ok = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) >= 0;
    }
    // Closing reports no result, so pending data is flushed first to learn about a failed write.
    ok = ok && TIFFFlush(tiff) == 1;
    TIFFClose(tiff);
    // Comes after the close, which may itself still write into the vector.
    if (!ok)
        out->clear();
    return ok;
}

// GIF: the first picture on its logical screen -------------------------------------

struct GifSource
{
    const uint8_t* data;
    size_t size;
    size_t position;
};

// A short count is how giflib learns that the input has ended; a negative request counts as 0.
int GifRead(GifFileType* gif, GifByteType* out, int n)
{
    auto* src = static_cast<GifSource*>(gif->UserData);
    const size_t count = std::min(size_t(n < 0 ? 0 : n), src->size - src->position);
    std::memcpy(out, src->data + src->position, count);
    src->position += count;
    return int(count);
}

// Places the first picture at its offset on a transparent canvas of the logical screen's size.
// Extensions before it are read only for the transparent colour, and later pictures are not
// decoded.
bool DecodeGif(const uint8_t* data, size_t size, DecodedImage* out)
{
    GifSource src{data, size, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&src, GifRead, &error);
    if (!gif)
        return false;
    bool ok = false;
    PixelBlock block;
    // Only the first picture is wanted: read records until it has been decoded.
    int transparent = -1;
    GifRecordType record;
    std::vector<GifPixelType> line;
    while (!ok && DGifGetRecordType(gif, &record) == GIF_OK && record != TERMINATE_RECORD_TYPE) {
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) != GIF_OK)
                break;
            // The first byte is the block's length, the lowest bit of the next says whether a
            // transparent colour is set, and byte 4 is its palette index.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1))
                transparent = ext[4];
            // The remaining sub-blocks must be consumed, or the next record would be read from the
            // middle of this one.
            while (ext && DGifGetExtensionNext(gif, &ext) == GIF_OK && ext) {
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK)
            break;
        const GifImageDesc& d = gif->Image;
        // A picture's own palette takes precedence over the one shared by the file.
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        // The canvas grows when the picture sticks out: a screen 10 wide with a picture 5 wide at
        // left 8 becomes 13. This keeps each write in putRow inside the block.
        const int sw = std::max(gif->SWidth, d.Left + d.Width), sh = std::max(gif->SHeight, d.Top + d.Height);
        if (!map || d.Width < 1 || d.Height < 1 || !block.Allocate(sw, sh, 4))
            break;
        // Zero bytes are transparent, which is what remains wherever the picture does not reach.
        std::memset(block.data, 0, block.rowBytes * size_t(sh));
        line.resize(size_t(d.Width));
        // Interlaced rows arrive in four passes. For 8 rows the order is 0, then 4, then 2 and 6,
        // then 1, 3, 5 and 7.
        static const int kInterlaceStart[4] = {0, 4, 2, 1}, kInterlaceStep[4] = {8, 8, 4, 2};
        bool rowsOk = true;
        // Reads the next line from the file and stores it as row y of the picture. File order and
        // y differ for interlaced pictures, so the caller supplies y.
        auto putRow = [&](int y) {
            if (DGifGetLine(gif, line.data(), d.Width) != GIF_OK)
                return false;
            uint8_t* row = block.Row(d.Top + y) + size_t(d.Left) * 4;
            for (int x = 0; x < d.Width; ++x, row += 4) {
                const int index = line[size_t(x)];
                // Transparent pixels and indexes beyond the palette keep the canvas's zero bytes.
                if (index == transparent || index >= map->ColorCount)
                    continue;
                const GifColorType& c = map->Colors[index];
                row[0] = c.Red, row[1] = c.Green, row[2] = c.Blue, row[3] = 255;
            }
            return true;
        };
        if (d.Interlace) {
            for (int pass = 0; pass < 4 && rowsOk; ++pass)
                for (int y = kInterlaceStart[pass]; y < d.Height && rowsOk; y += kInterlaceStep[pass])
                    rowsOk = putRow(y);
        } else {
            for (int y = 0; y < d.Height && rowsOk; ++y)
                rowsOk = putRow(y);
        }
        ok = rowsOk;
    }
    // The palette belongs to gif, so closing has to wait until the last row has been coloured.
    DGifCloseFile(gif, &error);
    if (!ok)
        return false;
    out->bitsPerPixel = 32; // palette pictures are handed out as RGBA
    out->raster = block.TakeAs(RgbaLayout());
    return out->raster != nullptr;
}

// HEIF -----------------------------------------------------------------------------

bool DecodeHeif(const uint8_t* data, size_t size, DecodedImage* out)
{
    // Everything acquired below is released at the end of the function, whichever step failed; the
    // null tests tell what was reached.
    heif_context* ctx = heif_context_alloc();
    if (!ctx)
        return false;
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    bool ok = false;
    // The context refers to the caller's bytes instead of copying them, which works because it is
    // freed before this function returns.
    if (heif_context_read_from_memory_without_copy(ctx, data, size, nullptr).code == heif_error_Ok &&
        heif_context_get_primary_image_handle(ctx, &handle).code == heif_error_Ok) {
        const bool alpha = heif_image_handle_has_alpha_channel(handle);
        const int w = heif_image_handle_get_width(handle), h = heif_image_handle_get_height(handle);
        PixelBlock block;
        // The size is tested before decoding so that an oversized picture is refused before the
        // costly step. Negative sizes are counted as 0 here and refused by Allocate later.
        if (uint64_t(std::max(w, 0)) * uint64_t(std::max(h, 0)) * 4 < kMaxPixelBytes &&
            heif_decode_image(handle, &image, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
                    .code == heif_error_Ok) {
            int stride = 0;
            const uint8_t* px = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
            const int bpp = alpha ? 4 : 3;
            if (px && block.Allocate(w, h, bpp)) {
                // The library's rows may be padded, so its stride and the block's row length can
                // differ and the rows are copied singly.
                for (int y = 0; y < h; ++y)
                    std::memcpy(block.Row(y), px + size_t(y) * size_t(stride), block.rowBytes);
                out->bitsPerPixel = uint32_t(bpp * 8);
                out->raster = block.TakeAs(alpha ? RgbaLayout() : RgbLayout());
                ok = out->raster != nullptr;
            }
        }
    }
    if (image)
        heif_image_release(image);
    if (handle)
        heif_image_handle_release(handle);
    heif_context_free(ctx);
    return ok;
}

// Collects the finished file by appending each piece to the vector passed as user data.
heif_error HeifWrite(heif_context*, const void* data, size_t size, void* userdata)
{
    auto* target = static_cast<std::vector<uint8_t>*>(userdata);
    target->insert(target->end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// Copies the pixels into a library image, encodes that into the context, and then writes the
// context out through HeifWrite.
bool EncodeHeif(const Raster& bgra, bool opaque, int quality, std::vector<uint8_t>* out)
{
    heif_context* ctx = heif_context_alloc();
    if (!ctx)
        return false;
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    bool ok = false;
    const int w = bgra.Width(), h = bgra.Height();
    // Stops at the first failure; having no HEVC encoder in the installed library is one such case
    // and leads to false.
    if (heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder).code == heif_error_Ok &&
        heif_image_create(w, h, heif_colorspace_RGB, opaque ? heif_chroma_interleaved_RGB : heif_chroma_interleaved_RGBA,
                          &image)
                .code == heif_error_Ok &&
        heif_image_add_plane(image, heif_channel_interleaved, w, h, 8).code == heif_error_Ok) {
        int stride = 0;
        uint8_t* px = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        const int bpp = opaque ? 3 : 4;
        for (int y = 0; px && y < h; ++y) {
            const uint8_t* s = bgra.Pixels() + size_t(y) * bgra.RowBytes();
            // Rows start at the library's stride, which may be larger than w * bpp.
            uint8_t* d = px + size_t(y) * size_t(stride);
            for (int x = 0; x < w; ++x, s += 4, d += bpp) {
                d[0] = s[2], d[1] = s[1], d[2] = s[0];
                if (!opaque)
                    d[3] = s[3];
            }
        }
        // Negative keeps the encoder's own setting, as in EncodeJpeg.
        if (quality >= 0)
            heif_encoder_set_lossy_quality(encoder, std::min(quality, 100));
        heif_writer writer{1, HeifWrite};
        // The picture must be encoded into the context before the context is written.
        ok = px && heif_context_encode_image(ctx, image, encoder, nullptr, nullptr).code == heif_error_Ok &&
             heif_context_write(ctx, &writer, out).code == heif_error_Ok;
    }
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(ctx);
    // HeifWrite may already have appended some pieces, so a failure leaves the caller an empty
    // vector.
    if (!ok)
        out->clear();
    return ok;
}

} // namespace

// Takes size and alpha from the header first, so the block can be allocated before the library
// decodes straight into it. The total length goes along, so the library can refuse a block that is
// too small.
bool DecodeWebp(const uint8_t* data, size_t size, DecodedImage* out)
{
    WebPBitstreamFeatures features;
    if (!data || WebPGetFeatures(data, size, &features) != VP8_STATUS_OK)
        return false;
    PixelBlock block;
    const int bpp = features.has_alpha ? 4 : 3;
    if (!block.Allocate(features.width, features.height, bpp))
        return false;
    const size_t total = block.rowBytes * size_t(block.height);
    const bool ok = features.has_alpha
                        ? WebPDecodeRGBAInto(data, size, block.data, total, int(block.rowBytes)) != nullptr
                        : WebPDecodeRGBInto(data, size, block.data, total, int(block.rowBytes)) != nullptr;
    if (!ok)
        return false;
    out->bitsPerPixel = uint32_t(bpp * 8);
    out->raster = block.TakeAs(features.has_alpha ? RgbaLayout() : RgbLayout());
    return out->raster != nullptr;
}

// Resets the result, then chooses by signature and not by any file name. A reader that fails ends
// the attempt; no other format is tried, and unknown data answers false.
bool DecodeImage(const uint8_t* data, size_t size, DecodedImage* out)
{
    *out = DecodedImage{};
    if (!data || size == 0)
        return false;
    if (StartsWith(data, size, "\x89PNG\r\n\x1a\n", 8))
        return DecodePng(data, size, out);
    if (StartsWith(data, size, "\xff\xd8\xff", 3))
        return DecodeJpeg(data, size, out);
    // II and MM give the byte order, little and big. The star is the number 42 of classic TIFF,
    // and the plus is 43, used by BigTIFF.
    if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4) ||
        StartsWith(data, size, "II+\0", 4) || StartsWith(data, size, "MM\0+", 4))
        return DecodeTiff(data, size, out);
    if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6))
        return DecodeGif(data, size, out);
    // RIFF is a general container whose bytes 4 to 7 hold a length, so the kind is found at offset
    // 8.
    if (StartsWith(data, size, "RIFF", 4) && StartsWith(data, size, "WEBP", 4, 8))
        return DecodeWebp(data, size, out);
    // Other media files share the ftyp box, so libheif inspects the first bytes, 64 at most. Only
    // a clear no is refused here; doubtful files are left to the decoder.
    if (StartsWith(data, size, "ftyp", 4, 4) &&
        heif_check_filetype(data, int(std::min<size_t>(size, 64))) != heif_filetype_no)
        return DecodeHeif(data, size, out);
    return false;
}

// Develops a camera raw file with LibRaw and hands it out as packed RGB, repeating the value of
// single-channel pictures.
bool DecodeCameraRaw(const uint8_t* data, size_t size, DecodedImage* out)
{
    *out = DecodedImage{};
    if (!data || size == 0)
        return false;
    libraw_data_t* raw = libraw_init(0);
    if (!raw)
        return false;
    bool ok = false;
    // Asks for 8-bit samples and the white balance recorded by the camera; both must be set before
    // processing.
    raw->params.output_bps = 8;
    raw->params.use_camera_wb = 1;
    libraw_processed_image_t* processed = nullptr;
    int error = 0;
    // The order matters: opening reads the sizes, which are tested before unpacking and processing
    // allocate memory. The factor 8 matches LibRaw's working image of four 16-bit values a pixel.
    // The last tests admit only plain 8-bit bitmaps with 1 or 3 channels, which the loop below can
    // read.
    if (libraw_open_buffer(raw, const_cast<uint8_t*>(data), size) == LIBRAW_SUCCESS &&
        uint64_t(raw->sizes.width) * uint64_t(raw->sizes.height) * 8 < kMaxPixelBytes &&
        libraw_unpack(raw) == LIBRAW_SUCCESS && libraw_dcraw_process(raw) == LIBRAW_SUCCESS &&
        (processed = libraw_dcraw_make_mem_image(raw, &error)) != nullptr && processed->type == LIBRAW_IMAGE_BITMAP &&
        processed->bits == 8 && (processed->colors == 3 || processed->colors == 1)) {
        PixelBlock block;
        const int w = processed->width, h = processed->height, colours = processed->colors;
        if (block.Allocate(w, h, 3)) {
            for (int y = 0; y < h; ++y) {
                // The processed rows are packed, so a row starts at y * w * colours bytes.
                const uint8_t* s = processed->data + size_t(y) * size_t(w) * size_t(colours);
                uint8_t* d = block.Row(y);
                for (int x = 0; x < w; ++x, s += colours, d += 3)
                    d[0] = s[0], d[1] = s[colours == 3 ? 1 : 0], d[2] = s[colours == 3 ? 2 : 0];
            }
            out->bitsPerPixel = 24;
            out->raster = block.TakeAs(RgbLayout());
            ok = out->raster != nullptr;
        }
    }
    // The processed image is a separate allocation that closing the handle does not free.
    if (processed)
        libraw_dcraw_clear_mem(processed);
    libraw_close(raw);
    return ok;
}

// Brings any supported raster into one form and runs the writer for kind. On failure, including an
// unknown kind, out is left empty.
bool EncodeImage(const Raster& raster, int32_t kind, int32_t quality, double dpi, std::vector<uint8_t>* out)
{
    out->clear();
    // Four bytes a pixel is the size of the working copy that ToStraightBGRA makes.
    if (raster.Width() < 1 || raster.Height() < 1 ||
        uint64_t(raster.Width()) * uint64_t(raster.Height()) * 4 >= kMaxPixelBytes)
        return false;
    const uint32_t alphaInfo = raster.Layout().AlphaInfo();
    // Rasters with no alpha or a skipped slot hold nothing worth storing in a fourth channel. This
    // is decided from the original layout, because the copy always has an alpha slot.
    const bool opaque = !raster.Layout().HasAlphaSlot() || alphaInfo == PixelLayout::kAlphaSkipFirst ||
                        alphaInfo == PixelLayout::kAlphaSkipLast;
    auto bgra = raster.ToStraightBGRA();
    if (!bgra)
        return false;
    bool ok = false;
    try {
        switch (kind) {
        case kEncodeHeic:
            ok = EncodeHeif(*bgra, opaque, quality, out);
            break;
        case kEncodeJpeg:
            ok = EncodeJpeg(*bgra, quality, dpi, out);
            break;
        case kEncodePng:
            ok = EncodePng(*bgra, opaque, dpi, out);
            break;
        case kEncodeTiff:
            ok = EncodeTiff(*bgra, opaque, dpi, out);
            break;
        default:
            ok = false;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok)
        out->clear();
    return ok;
}

// Drops the fraction of the dpi first and then rounds the product: 96.9 counts as 96, and 96 *
// 39.3701 + 0.5 = 3780.03 gives 3780. A value below 1 therefore gives 0.
uint32_t DpiToPixelsPerMetre(double dpi)
{
    // The negated test also catches NaN. The upper limit keeps both conversions in range, as 1e8 *
    // 39.3701 is about 3.94e9 and still fits 32 unsigned bits.
    if (!(dpi > 0) || dpi > 1e8)
        return 0;
    return uint32_t(double(int32_t(dpi)) * 39.3701 + 0.5);
}

} // namespace platform::imageio
