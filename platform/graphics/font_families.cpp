/*
 * Lists the fonts fontconfig knows and groups their faces by family name. One pass over the font
 * set fills the result, with a map from name to position in it, so faces sharing a name join one
 * entry. A last pass sorts the faces within a family and leaves the family order alone.
 */
#include "platform/graphics/font_families.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>

namespace platform {

std::vector<FontFamily> InstalledFontFamilies()
{
    std::vector<FontFamily> out;
    // Loads a separate configuration on each call, which is destroyed below; the strings are
    // copied out before that.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return out;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* set = FcFontList(config, pattern, objects);
    // Faces gathered per family name; the order of first appearance is kept.
    std::map<std::string, size_t> index;
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* family = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family)
                continue;
            std::string name(reinterpret_cast<const char*>(family));
            FontFace face;
            FcChar8* ps = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_POSTSCRIPT_NAME, 0, &ps) == FcResultMatch && ps)
                face.postScriptName = reinterpret_cast<const char*>(ps);
            // A failed lookup leaves the field at its default 0.
            FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &face.weight);
            FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &face.slant);
            // For a known name emplace changes nothing and returns the stored position. Positions
            // stay valid when the vector grows, where pointers would not.
            auto [it, fresh] = index.emplace(name, out.size());
            if (fresh)
                out.push_back(FontFamily{name, {}});
            out[it->second].faces.push_back(face);
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    // Plain face first: the one nearest regular weight, upright before slanted.
    for (auto& family : out)
        std::stable_sort(family.faces.begin(), family.faces.end(), [](const FontFace& a, const FontFace& b) {
            auto key = [](const FontFace& f) {
                // Upright weights 80 and 200 give (false, 0) and (false, 120), an italic of 80
                // gives (true, 0): regular, bold, italic.
                return std::make_pair(f.slant != 0, std::abs(f.weight - 80));
            };
            return key(a) < key(b);
        });
    return out;
}

} // namespace platform
