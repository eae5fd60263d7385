/*
 * Turns a picture into the bytes of a file type and sends them to an output stream. The two
 * entries check that the stream is of their kind and usable; both then run Encode, which validates
 * the request, picks a route by type and shows one message if that route fails. HEIC, JPEG, PNG
 * and TIFF go through EncodeImageWithPlatform, which has the whole file in memory before it
 * writes. The SVG route comes back through the memory entry for a PNG and wraps it as base64 text.
 */
#include "image/codecs/image_encoder.h"

#include "core/settings/base64.h"
#include "core/text/formatter.h"
#include "core/text/string_long.h"
#include "core/threads/task_context.h"
#include "image/codecs/gif_writer.h"
#include "image/codecs/raster_formats.h"
#include "image/codecs/webp_converter.h"
#include "image/processing/image_buffer.h"
#include "image/processing/platform_image.h"
#include "platform/imageio/image_codecs.h"

#include <vector>

namespace {

bool IsEncodable(const LImageBuffer* image)
{
    return image && image->IsValid() && image->Pixels() && image->format.width >= 1 && image->format.height >= 1;
}

void SetEncodingStatus(LTaskContext* ctx, ImageFileType type)
{
    char text[260];
    FormatToBuffer(text, sizeof text, "Encoding %s image", GetImageTypeLabel(type));
    ctx->SetStatusText(text, 0);
}

// The SVG document around the picture's PNG form, CR LF after every line.
int EncodeSvg(LTaskContext* ctx, const LImageBuffer* image, LImageOutputStream* output)
{
    LSubTaskContext first(ctx, 0.0, 0.8);
    LByteBlock png;
    // The result can be ignored because a failure leaves the block empty, which png.count shows.
    // The inner encode has its own null context, so its status and messages do not reach ctx, and
    // a cancel is seen only after it.
    EncodeImageAsPng(*image, &png);
    LStringLongTemplate<char> base64;
    Base64Encode(png.data, size_t(png.count), &base64, kBase64NoLineBreaks);
    // Read before Free empties the block. The PNG bytes go as soon as their base64 form exists, so
    // they are not held while the document is built.
    const bool encoded = png.count > 0;
    png.Free();
    if (first.IsCancelled())
        return 1;
    if (!encoded)
        return 2;
    first.SetProgress(1.0);
    const uint64_t w = uint32_t(image->format.width), h = uint32_t(image->format.height);
    LStringLongTemplate<char> text;
    text.Format("<svg\r\n");
    text.AppendFormat(" xmlns=\"http://www.w3.org/2000/svg\"\r\n");
    text.AppendFormat(" xmlns:xlink=\"http://www.w3.org/1999/xlink\"\r\n");
    text.AppendFormat(" version=\"1.1\"\r\n");
    text.AppendFormat(" width=\"%llu\"\r\n", w);
    text.AppendFormat(" height=\"%llu\">\r\n", h);
    text.AppendFormat(" <g>\r\n");
    text.AppendFormat("    <image x=\"0\" y=\"0\" width=\"%llu\" height=\"%llu\"\r\n", w, h);
    text.Append("       xlink:href=\"data:image/png;base64,");
    text.AppendBytes(base64.Text(), base64.Length());
    text.Append("\"/>\r\n");
    text.Append(" </g>\r\n");
    text.Append("</svg>\r\n");
    LSubTaskContext second(ctx, 0.8, 0.2);
    if (second.IsCancelled())
        return 1;
    // Without this test an empty text could pass as success, since 0 bytes written would equal its
    // length.
    if (text.Length() == 0)
        return 2;
    return output->Write(text.Text(), text.Length()) == text.Length() ? 0 : 2;
}

int EncodeWithPlatform(const LImageBuffer* image, LImageOutputStream* output, PlatformImageKind kind,
                       int32_t quality)
{
    PlatformEncodeRequest request{image, output, kind, quality};
    // The platform step knows only success and failure, so these routes never answer 1.
    return EncodeImageWithPlatform(&request) ? 0 : 2;
}

// The own writers; a format whose writer is not built fails like a failed writer.
int EncodeOwnFormat(LTaskContext* ctx, ImageFileType type, const LImageBuffer* image, const ImageEncodeOptions* options,
                    LImageOutputStream* output)
{
    switch (type) {
    case kImageTypePnm:
    case kImageTypePbm:
    case kImageTypePgm:
    case kImageTypePpm:
        return EncodePnmImage(ctx, image, options, output);
    case kImageTypeBmp:
        return EncodeBmpImage(ctx, image, options, output);
    case kImageTypePsd:
        return EncodePsdImage(ctx, image, output);
    case kImageTypePcx:
        return EncodePcxImage(ctx, image, output);
    case kImageTypeRas:
        return EncodeRasImage(ctx, image, output);
    case kImageTypeTga:
        return EncodeTgaImage(ctx, image, output);
    case kImageTypeWbmp:
        return EncodeWbmpImage(ctx, image, output);
    default:
        // The 2 returned here makes Encode show the save message; a type outside IsOwnFormatType
        // leaves Encode without one.
        SetEncodingStatus(ctx, type);
        return 2;
    }
}

int Encode(LTaskContext* ctx, const ImageEncodeRequest* request)
{
    if (!request || !IsEncodable(request->image) || !request->output || request->type < 0 ||
        request->type > kImageTypeLast)
        return 2;
    static const ImageEncodeOptions kDefaults;
    // Null options mean the member defaults, for example JPEG quality 100 and HEIC quality 90.
    const ImageEncodeOptions& options = request->options ? *request->options : kDefaults;
    const LImageBuffer* image = request->image;
    const ImageFileType type = request->type;
    int result = 2;
    switch (type) {
    case kImageTypeHeic: {
        ctx->SetStatusText("Encoding HEIF", 0);
        // Clamped to 0..100: -5 gives 0 and 150 gives 100. The lossless option then overrides the
        // number, but only when it is exactly 1.
        int32_t quality = options.heicQuality <= 0 ? 0 : options.heicQuality > 100 ? 100 : options.heicQuality;
        if (options.heicLossless == 1)
            quality = 100;
        result = EncodeWithPlatform(image, request->output, kPlatformImageHeic, quality);
        break;
    }
    case kImageTypeJpeg:
        SetEncodingStatus(ctx, type);
        // Every negative quality becomes -1, the value for "not given": -7 is passed on as -1.
        result = EncodeWithPlatform(image, request->output, kPlatformImageJpeg,
                                    options.jpegQuality < 0 ? -1 : options.jpegQuality);
        break;
    case kImageTypePng:
        SetEncodingStatus(ctx, type);
        result = EncodeWithPlatform(image, request->output, kPlatformImagePng, -1);
        break;
    case kImageTypeTiff:
        SetEncodingStatus(ctx, type);
        result = EncodeWithPlatform(image, request->output, kPlatformImageTiff, -1);
        break;
    case kImageTypeSvg:
        result = EncodeSvg(ctx, image, request->output);
        break;
    case kImageTypeGif:
        SetEncodingStatus(ctx, type);
        result = EncodeGifImage(ctx, image, request->output);
        break;
    case kImageTypeWebp:
        ctx->SetStatusText("Encoding WebP image", 0);
        result = EncodeWebpWithConverter(ctx, image, &options, request->output);
        break;
    default:
        if (!IsOwnFormatType(type))
            return 2; // refused silently: 1, 5, 7, 15 to 27
        result = EncodeOwnFormat(ctx, type, image, &options, request->output);
        break;
    }
    // A cancelled route (1) stays silent.
    if (result == 2)
        ctx->ShowMessage("The image could not be saved");
    return result;
}

} // namespace

int ImageEncoder::EncodeToMemory(LTaskContext* ctx, const ImageEncodeRequest* request)
{
    // dynamic_cast gives null for a null output as well as for another kind of stream, so both are
    // refused here. The static_cast is valid only because that test came first.
    if (!request || !dynamic_cast<LMemoryOutputStream*>(request->output) ||
        !static_cast<LMemoryOutputStream*>(request->output)->target)
        return 2;
    return Encode(ctx, request);
}

int ImageEncoder::EncodeToFile(LTaskContext* ctx, const ImageEncodeRequest* request)
{
    auto* file = request ? dynamic_cast<LFileOutputStream*>(request->output) : nullptr;
    if (!file || file->fd < 0)
        return 2;
    return Encode(ctx, request);
}

int EncodeImageAsPng(const LImageBuffer& image, LByteBlock* block)
{
    if (!block)
        return 2;
    block->Free();
    LMemoryOutputStream output(block);
    const ImageEncodeOptions options;
    const ImageEncodeRequest request{&image, kImageTypePng, &options, &output};
    LNullTaskContext ctx;
    if (ImageEncoder::EncodeToMemory(&ctx, &request) == 0)
        return 0;
    // Emptied again because a write that fell short counts as a failure but may have left bytes
    // behind.
    block->Free();
    return 2;
}

int EncodePngImage(LTaskContext* ctx, const LImageBuffer* image, LMemoryOutputStream* output)
{
    // Callers get only 0 or 2 from this route, so a cancel is folded into 2; no message is shown.
    if (ctx->IsCancelled())
        return 2;
    return EncodeWithPlatform(image, output, kPlatformImagePng, -1);
}

bool EncodeImageWithPlatform(const PlatformEncodeRequest* request)
{
    if (!request || !request->image || !request->output)
        return false;
    const PlatformImageKind kind = request->kind;
    // The enum has a fixed underlying type and can carry any int32_t, so the range is tested
    // before kind selects anything.
    if (kind < kPlatformImageBmp || kind > kPlatformImageTiff)
        return false;
    const bool opaque = kind == kPlatformImageBmp || kind == kPlatformImageJpeg;
    auto raster = CGImageFromImageBuffer(*request->image, opaque);
    if (!raster)
        return false;
    // BMP, PNG and TIFF get -1 whatever quality the request carries.
    const int32_t quality = kind == kPlatformImageHeic || kind == kPlatformImageJpeg || kind == kPlatformImageJpeg2000
                                ? request->quality
                                : -1;
    // Pixels per metre to dots per inch, the horizontal value for both directions; HEIF keeps none.
    const uint32_t ppm = request->image->format.resolutionX;
    // 2835 pixels per metre times 0.0254 gives about 72.01 dpi, narrowed to float precision. An
    // unset resolution of 0 is passed as 0.0.
    const double dpi = ppm >= 1 && kind != kPlatformImageHeic ? double(float(ppm * 0.0254)) : 0.0;
    std::vector<uint8_t> bytes;
    // An empty result has to fail here, because writing 0 bytes would match a size of 0 in the
    // comparison below.
    if (!platform::imageio::EncodeImage(*raster, kind, quality, dpi, &bytes) || bytes.empty())
        return false;
    return request->output->Write(bytes.data(), bytes.size()) == bytes.size();
}
