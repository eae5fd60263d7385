/*
 * Derives the highlighted, disabled and pressed looks of a button-like picture from one loaded
 * resource. Load fills the base image and then builds the variants, the filtered ones
 * representation by representation so that each resolution is kept. Release empties all four,
 * after which another resource can be loaded.
 */
#include "toolkit/window/transfer/image_states.h"

#include "core/text/formatter.h"
#include "platform/graphics/colour_filters.h"
#include "platform/graphics/image.h"

#include <functional>
#include <vector>

namespace {

using Filter = std::function<std::shared_ptr<platform::Raster>(const platform::Raster&)>;

// A new image whose representations are the filtered ones, each at its size in points.
std::shared_ptr<platform::Image> FilterEach(const platform::Image& image, const Filter& filter)
{
    std::vector<platform::Image::Representation> reps;
    for (const auto& rep : image.Representations()) {
        if (!rep.raster)
            continue;
        if (auto filtered = filter(*rep.raster))
            reps.push_back({std::move(filtered), rep.points});
    }
    // Representations without a raster or a filter result are dropped; if none is left the answer
    // is null.
    return reps.empty() ? nullptr : platform::Image::FromRasters(std::move(reps));
}

} // namespace

void LGuiImageStates::Load(int resourceNumber)
{
    // A loaded image stays, even when another number is asked for; Release has to come first.
    if (!image.IsEmpty())
        return;
    char name[32];
    FormatToBuffer(name, sizeof name, "%d", resourceNumber);
    if (image.LoadResource(name))
        BuildVariants();
}

void LGuiImageStates::BuildVariants()
{
    // Old variants go before the test, so an empty base image leaves none behind.
    highlightedImage.Release();
    disabledImage.Release();
    pressedImage.Release();
    if (image.IsEmpty())
        return;
    highlightedImage.SetImage(image.Image());
    // Grey (0.3, 0.59, 0.11) at half opacity.
    platform::ColourMatrix grey;
    for (float* v : {grey.r, grey.g, grey.b}) {
        // All three colour rows are equal, so pure red becomes 0.3 in each channel; the weights
        // add up to 1, so white stays white.
        v[0] = 0.3f, v[1] = 0.59f, v[2] = 0.11f, v[3] = 0;
    }
    // Alpha depends on alpha alone: 0.8 becomes 0.4.
    grey.a[0] = grey.a[1] = grey.a[2] = 0, grey.a[3] = 0.5f;
    disabledImage.SetImage(FilterEach(
        *image.Image(), [&](const platform::Raster& r) { return platform::ApplyColourMatrix(r, grey); }));
    pressedImage.SetImage(FilterEach(*image.Image(), [](const platform::Raster& r) {
        return platform::ApplyColourControls(r, 0.25, -0.35, 0.25);
    }));
}

void LGuiImageStates::Release()
{
    if (image.IsEmpty())
        return;
    highlightedImage.Release();
    disabledImage.Release();
    pressedImage.Release();
    image.Release();
}
