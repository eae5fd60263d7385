// Renders the main waveform view of a file window holding a sound file into
// a PNG, the way the window paints it on screen, without a display:
//   render_waveform <sound.wav> <out.png> [width height]
// The sound is rendered into a private cache folder that is removed again.

#include "audio/io/wave/wave_file.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_writer.h"
#include "editor/filewindow/waveform_view.h"
#include "platform/graphics/raster.h"
#include "image/processing/image_buffer.h"
#include "toolkit/window/paint/paint_surfaces.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A main view sized by hand instead of by a window.
struct OffscreenView : KRWaveformView
{
    void Invalidate(int, int, int, int) override {}
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: render_waveform <sound.wav> <out.png> [width height]\n");
        return 2;
    }
    const int width = argc == 5 ? std::atoi(argv[3]) : 801;
    const int height = argc == 5 ? std::atoi(argv[4]) : 201;
    if (width < 2 || height < 1 || width > 32767 || height > 32767) {
        std::fprintf(stderr, "render_waveform: the size must be 2 x 1 to 32767 x 32767\n");
        return 2;
    }
    char folder[] = "/tmp/render_waveform_XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("render_waveform");
        return 1;
    }
    SetCacheFolder(folder);
    int status = 1;
    {
        LSoundSource source;
        OpenWaveFile(source, argv[1]);
        LCutListAudio sound;
        if (source.IsEmpty() || RenderStreamToNewCache(nullptr, source.Get(), &sound) != 0) {
            std::fprintf(stderr, "render_waveform: cannot read %s\n", argv[1]);
        } else {
            OffscreenView view;
            view.width = width;
            view.height = height;
            // The file window attaches its overview first, then its main view.
            AdjustWaveformThemeAtAttach(view.theme, true, IsVariantFPJfOn());
            AdjustWaveformThemeAtAttach(view.theme, false, IsVariantFPJfOn());
            view.ReadViewSettings();
            view.SetSound(sound, 0);
            view.SetViewRange(0, 0, sound.GetLength(), true);
            LImageBuffer image;
            LImageFormat f;
            f.pixelFormat = kPixelFormatBGRA32;
            f.width = width;
            f.height = height;
            if (image.Create(f)) {
                {
                    LImageBufferPaintContext surface(&image);
                    view.PaintToContext(surface.paint, 0, 0, width, height);
                    surface.Flush();
                }
                auto raster = platform::Raster::Copy(width, height, platform::PixelLayout::StraightBGRA(),
                                                     size_t(image.format.rowStride), image.PrepareAndGetPixels());
                if (raster && platform::WritePng(*raster, argv[2]))
                    status = 0;
                else
                    std::fprintf(stderr, "render_waveform: cannot write %s\n", argv[2]);
            }
        }
    }
    SetCacheFolder("");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
