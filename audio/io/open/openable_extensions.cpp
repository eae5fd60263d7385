/*
 * Answers by file name alone whether a path can be opened as audio or as a project; the file
 * itself is not touched. Both lookups share one whole-string, case-blind search over their own
 * table, and an extension such as ".aup" may stand in both.
 */
#include "audio/io/open/openable_extensions.h"

#include <strings.h>

const char* const kOpenableAudioExtensions[] = {
    ".wav", ".w64", ".rf64", ".mp3",  ".flac", ".mp1", ".mp2", ".mpga", ".aif",  ".aiff", ".aifc",
    ".au",  ".aup", ".gsm",  ".vox",  ".qcp",  ".raw", ".dct", ".amr",  ".dart", ".mpg",  ".mpeg",
    ".avi", ".m4r", ".voc",  ".aac",  ".m4a",  ".mp4", ".wma", ".ra",   ".ram",  ".rm",   ".rmj",
    ".caf", ".ds2", ".act",  ".rcd",  ".rec",  ".shn", ".mpc", ".wmv",  ".asf",  ".ape",  ".spx",
    ".cda", ".wv",  ".mid",  ".midi", ".smf",  ".moh", ".mov", ".opus", ".dss",  ".oga",  ".ogg",
    ".mpc", ".3gp", ".3g2",  ".3gpp", ".mod",  ".flv", ".mkv", ".aud"};
// Counted here because the header declares the array without a bound, so sizeof works only beside
// the definition.
const size_t kOpenableAudioExtensionCount =
    sizeof kOpenableAudioExtensions / sizeof kOpenableAudioExtensions[0];

const char* const kProjectExtensions[] = {".krp", ".aup", ".vtkp"};
const size_t kProjectExtensionCount = sizeof kProjectExtensions / sizeof kProjectExtensions[0];

namespace {

bool InTable(const std::string& extension, const char* const* table, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (strcasecmp(extension.c_str(), table[i]) == 0)
            return true;
    return false;
}

} // namespace

bool IsOpenableAudioExtension(const std::string& extension)
{
    return InTable(extension, kOpenableAudioExtensions, kOpenableAudioExtensionCount);
}

bool IsProjectFileExtension(const std::string& extension)
{
    return InTable(extension, kProjectExtensions, kProjectExtensionCount);
}

std::string LowerExtensionOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    // A dot before the last component belongs to a folder: in "/a.b/file" the dot is at 2 and the
    // name starts at 5, so the result is empty. "Take.WAV" gives ".wav".
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < start)
        return {};
    std::string extension = path.substr(dot);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return extension;
}
