#pragma once

// The extensions the program opens as audio and as projects, shared by every
// path that picks files by name (folders, drops, the command line).

#include <cstddef>
#include <string>

// The table of openable audio extensions, lower case, in its stored order
// (".mpc" is listed twice).
extern const char* const kOpenableAudioExtensions[];
extern const size_t kOpenableAudioExtensionCount;

// ".krp", ".aup" and the multitrack project kind ".vtkp".
extern const char* const kProjectExtensions[];
extern const size_t kProjectExtensionCount;

// Case-insensitive; the extension with its dot.
bool IsOpenableAudioExtension(const std::string& extension);
bool IsProjectFileExtension(const std::string& extension);

// ".ext" of the last path component, lower-cased; empty when there is none.
std::string LowerExtensionOf(const std::string& path);
