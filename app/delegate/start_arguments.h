#pragma once

// A start's file arguments name files as seen from the folder it was started
// in, and a file manager hands the desktop entry's %U as file URIs. The
// running instance that may receive them has another working folder and
// opens paths only, so each process turns its own arguments into absolute
// paths before it uses or hands them over: relative paths are joined to the
// working folder and local file URIs ("file:///...", "file://localhost/...")
// are decoded. Option words, the option values that are not paths (the
// "-window" sizes, the "-output" format) and every other URI (our own
// scheme's sign-in redirects, web addresses) stay as they were given.

#include <string>
#include <vector>

// One word that stands where a file may stand. A word whose file URI cannot
// become a path (another host, a NUL byte) stays as it is.
std::string ResolveStartArgument(const char* word, const char* workingFolder);

// The whole argument list, element 0 (the program path) included as it is;
// the words after it by the option rules above.
std::vector<std::string> ResolveStartArguments(int count, const char* const* args, const char* workingFolder);

// The process's own arguments (gProgramArgs) against the current working
// folder; element 0 stays. The new texts live until the process ends.
void ResolveProgramArguments();
