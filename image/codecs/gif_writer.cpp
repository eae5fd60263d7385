/*
 * Writes GIF pictures and animations to an output stream, one frame at a time.
 * GifWriter::WriteFrame sends the header when the stream is at its start, gives the picture a
 * palette of its own and passes the indices to WriteImageData for LZW coding. The screen size may
 * be left at 0: frames then record the largest size seen, and Finish goes back to fill it in,
 * which needs a seekable output. Finish must come last, as it closes the writer to further frames.
 * EncodeGifImage runs this sequence for one still picture.
 */
#include "image/codecs/gif_writer.h"

#include "core/settings/system_info.h"
#include "core/threads/task_context.h"
#include "image/codecs/lzw_coder.h"
#include "image/processing/image_buffer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The output's position: -1 when it cannot be told.
int64_t Tell(LImageOutputStream* output)
{
    if (auto* file = dynamic_cast<LFileOutputStream*>(output))
        return file->fd < 0 ? -1 : int64_t(lseek(file->fd, 0, SEEK_CUR));
    if (auto* memory = dynamic_cast<LMemoryOutputStream*>(output))
        return int64_t(memory->position);
    return -1;
}

// Fails for a file that cannot seek, such as a pipe, and for other stream types; Finish then
// leaves the header as first written.
bool SeekToStart(LImageOutputStream* output)
{
    if (auto* file = dynamic_cast<LFileOutputStream*>(output))
        return file->fd >= 0 && lseek(file->fd, 0, SEEK_SET) == 0;
    if (auto* memory = dynamic_cast<LMemoryOutputStream*>(output)) {
        memory->position = 0;
        return true;
    }
    return false;
}

// A stream of another type only has to exist; a null pointer fails both casts and ends up at the
// last test.
bool IsWritable(LImageOutputStream* output)
{
    if (auto* file = dynamic_cast<LFileOutputStream*>(output))
        return file->fd >= 0;
    if (auto* memory = dynamic_cast<LMemoryOutputStream*>(output))
        return memory->target != nullptr;
    return output != nullptr;
}

void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// c entries as red, green, blue, padded with zero entries to 2^n.
std::vector<uint8_t> ColourTable(const IndexedPalette& palette)
{
    // Palette entries are stored blue first, so each is turned round here. Five colours give 3
    // bits, a table of 8 entries and 24 bytes. The palette may hold at most 256 entries, since the
    // table never grows beyond that.
    const uint64_t c = palette.Count();
    std::vector<uint8_t> table(size_t(3) << GifTableBits(c), 0);
    for (uint64_t i = 0; i < c; ++i) {
        table[i * 3] = palette.entries[i * 3 + 2];
        table[i * 3 + 1] = palette.entries[i * 3 + 1];
        table[i * 3 + 2] = palette.entries[i * 3];
    }
    return table;
}

void ScreenBytes(uint8_t out[13], uint32_t version, const GifScreenDescriptor& s)
{
    std::memcpy(out, version == 1 ? "GIF87a" : "GIF89a", 6);
    PutU16(out + 6, s.width);
    PutU16(out + 8, s.height);
    out[10] = s.packed;
    out[11] = s.background;
    out[12] = s.aspect;
}

} // namespace

// The smallest n from 1 to 8 for which 2^n holds count: 0 to 2 give 1, 5 gives 3, 256 gives 8.
int GifTableBits(uint64_t count)
{
    int n = 1;
    while (n < 8 && (uint64_t(1) << n) < count)
        ++n;
    return n;
}

bool GifWriter::WriteAll(const void* data, uint64_t length)
{
    return output_->Write(data, length) == length;
}

// Uses version, screen, globalPalette and loopCount as they stand, so they must be set before the
// first frame.
bool GifWriter::WriteHeader()
{
    uint8_t head[13];
    ScreenBytes(head, version, screen);
    if (!WriteAll(head, sizeof head))
        return false;
    if (globalPalette.Count() > 0) {
        const std::vector<uint8_t> table = ColourTable(globalPalette);
        if (!WriteAll(table.data(), table.size()))
            return false;
    }
    // A negative count leaves the loop extension out, and 0 means endless repetition. The count
    // fills bytes 16 and 17, low byte first, and is capped at 65535 to fit.
    if (loopCount >= 0) {
        uint8_t loop[19] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S',  'C',
                            'A',  'P',  'E',  '2', '.', '0', 0x03, 0x01};
        PutU16(loop + 16, uint16_t(std::min(loopCount, 65535)));
        loop[18] = 0x00;
        if (!WriteAll(loop, sizeof loop))
            return false;
    }
    return true;
}

int GifWriter::WriteFrame(LTaskContext* ctx, const LImageBuffer* image, uint32_t delayMs, uint32_t disposal)
{
    if (!open_ || !IsWritable(output_))
        return 2;
    const int64_t position = Tell(output_);
    if (position <= 0 && !WriteHeader())
        return 2;
    if (ctx->IsCancelled())
        return 2;

    // The palette step only reads the picture.
    LImageBuffer* source = const_cast<LImageBuffer*>(image);
    IndexedPalette palette;
    {
        LSubTaskContext sub(ctx, 0.0, 0.5);
        PaletteRequest request{source, 256, paletteMethod, false, &palette};
        const int result = GeneratePalette(&sub, &request);
        if (result != 0)
            return result;
    }
    LImageBuffer indexed;
    {
        LSubTaskContext sub(ctx, 0.5, 0.25);
        IndexedConversionRequest request{source, &palette, &indexed, dither};
        const int result = ConvertToIndexed(&sub, &request);
        if (result != 0)
            return result;
    }
    const int32_t width = indexed.format.width, height = indexed.format.height;
    // The frame's size fields have 16 bits, so a larger picture is refused before any of its
    // blocks are written.
    if (width > 65535 || height > 65535)
        return 2;

    uint8_t control[8] = {0x21, 0xF9, 0x04, 0, 0, 0, 0, 0x00};
    // Disposal takes bits 2 to 4 and bit 0 marks a transparent colour: disposal 2 with
    // transparency gives 9. This has to wait for the palette, which decides whether there is one.
    control[3] = uint8_t(((disposal & 7) << 2) | (palette.HasTransparent() ? 1 : 0));
    // GIF counts delays in hundredths of a second: 100 ms becomes 10, and less than 10 ms becomes
    // 0.
    PutU16(control + 4, uint16_t(delayMs / 10));
    control[6] = palette.HasTransparent() ? uint8_t(palette.transparentIndex) : 0;
    output_->Write(control, sizeof control);

    const uint64_t count = uint64_t(width) * uint64_t(height);
    const uint64_t stride = indexed.strides[0] ? indexed.strides[0] : indexed.format.rowStride;
    const uint8_t* pixels = indexed.Pixels();
    uint8_t* gathered = nullptr;
    // The encoder takes the indices as one unbroken run, so padded rows are packed first. A width
    // of 5 with a stride of 8 would otherwise put 3 stray bytes into each row.
    if (stride != uint64_t(width)) {
        gathered = static_cast<uint8_t*>(AllocateLimited(count));
        if (!gathered)
            return 2;
        for (int32_t row = 0; row < height; ++row)
            std::memcpy(gathered + uint64_t(row) * uint64_t(width), pixels + uint64_t(row) * stride,
                        size_t(width));
        pixels = gathered;
    }
    const int result = WriteImageData(ctx, uint16_t(width), uint16_t(height), palette, pixels, count);
    // gathered is null when the rows were already packed, and free accepts that.
    std::free(gathered);
    if (result == 0) {
        // Only frames written successfully count towards a screen size left open.
        if (screen.width == 0)
            maxFrameWidth = std::max(maxFrameWidth, uint16_t(width));
        if (screen.height == 0)
            maxFrameHeight = std::max(maxFrameHeight, uint16_t(height));
        ++frameCount_;
    }
    ctx->SetProgress(1.0);
    return result;
}

int GifWriter::WriteImageData(LTaskContext* ctx, uint16_t width, uint16_t height,
                              const IndexedPalette& palette, const uint8_t* indices, uint64_t count)
{
    const uint64_t c = palette.Count();
    const int bits = GifTableBits(c);
    // LZW code sizes start at 2, even for a table of two colours. That case uses clear code 4, end
    // code 5 and 3-bit codes; 256 colours use 256, 257 and 9 bits.
    const int codeSize = c == 0 ? 2 : std::max(2, bits);
    LzwParameters params;
    params.initialWidth = codeSize + 1;
    params.clearCode = 1 << codeSize;
    params.endCode = params.clearCode + 1;
    params.growthOffset = 0;
    LByteBlock coded;
    const int result = LzwEncoder(&params, ctx, &coded, indices, count);
    if (result != 0)
        return result;

    uint8_t descriptor[10] = {0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutU16(descriptor + 5, width);
    PutU16(descriptor + 7, height);
    // The top bit announces a table for this frame and the low three bits hold its size less one:
    // 256 colours give 0x87. Left and top stay 0, so the frame sits at the screen's corner.
    descriptor[9] = c >= 1 ? uint8_t(0x80 | (bits - 1)) : 0;
    output_->Write(descriptor, sizeof descriptor);
    if (c >= 1) {
        const std::vector<uint8_t> table = ColourTable(palette);
        output_->Write(table.data(), table.size());
    }
    const uint8_t size = uint8_t(codeSize);
    if (!WriteAll(&size, 1))
        return 2;

    uint64_t written = 0;
    // Coded data is cut into blocks of up to 255 bytes, each led by its length: 600 bytes become
    // 255, 255 and 90. The zero byte after the loop ends the list.
    while (written < coded.count) {
        uint8_t block[256];
        const uint64_t n = std::min<uint64_t>(coded.count - written, 255);
        block[0] = uint8_t(n);
        std::memcpy(block + 1, coded.data + written, size_t(n));
        if (!WriteAll(block, n + 1))
            return 2;
        written += n;
        if (ctx->IsCancelled())
            return 1;
    }
    const uint8_t terminator = 0;
    return WriteAll(&terminator, 1) ? 0 : 2;
}

void GifWriter::Finish()
{
    if (open_ && IsWritable(output_)) {
        const uint8_t trailer = 0x3B;
        // The new screen descriptor has the same 13 bytes as the first, so it can be written over
        // it without moving anything.
        if (WriteAll(&trailer, 1) && (screen.width == 0 || screen.height == 0) && SeekToStart(output_)) {
            GifScreenDescriptor final;
            final.width = screen.width ? screen.width : maxFrameWidth;
            final.height = screen.height ? screen.height : maxFrameHeight;
            if (screen.packed & 0x80) {
                const uint8_t s = screen.packed & 7;
                // Copies the table size into bits 4 to 6, the colour resolution, as well: a size
                // of 7 gives 0xF7.
                final.packed = uint8_t(0x80 | (s << 4) | s);
            }
            final.background = screen.background;
            uint8_t head[13];
            ScreenBytes(head, version, final);
            WriteAll(head, sizeof head);
        }
    }
    open_ = false;
}

int EncodeGifImage(LTaskContext* ctx, const LImageBuffer* image, LImageOutputStream* output)
{
    if (!image || !IsWritable(output))
        return 2;
    GifWriter writer(output);
    // With the size known beforehand, Finish has no need to seek back for a picture of nonzero
    // size. The cap only keeps the cast from wrapping; WriteFrame still refuses a picture wider or
    // higher than 65535.
    writer.screen.width = uint16_t(std::min(image->format.width, 65535));
    writer.screen.height = uint16_t(std::min(image->format.height, 65535));
    writer.loopCount = -1;
    const int result = writer.WriteFrame(ctx, image, 100, 0);
    writer.Finish();
    return result;
}
