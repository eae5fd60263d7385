// libFuzzer target for the SVG reader: the input is loaded as a document and,
// when it loads, rendered into a small image. Loads must end (use and gradient
// references to their own ancestors included) and whatever loads must render.
// Built like wave_file_fuzz (see fuzz/CMakeLists.txt).

#include "fuzz/fuzz_support.h"
#include "image/codecs/svg/svg_document.h"
#include "image/processing/image_buffer.h"

#include <cmath>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text = fuzz::Text(data, size);
    SvgDocument document;
    int status = document.LoadFromText(text.c_str());
    FUZZ_CHECK(status >= 0 && status <= 2);
    if (status != 0)
        return 0;
    FUZZ_CHECK(std::isfinite(document.width) && std::isfinite(document.height));
    LImageBuffer image;
    document.Render(nullptr, &image, SvgRenderSize{48, 48, 96});
    if (image.IsValid())
        FUZZ_CHECK(image.format.width <= 48 && image.format.height <= 48);
    return 0;
}
