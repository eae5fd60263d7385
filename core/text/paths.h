#pragma once

// Path texts. '/' separates; splitting also accepts '\\'.

#include <cstdint>
#include <string>

// folder, a separator when needed, then name and suffix; whole however long
// (the file system, not the join, says when a name is too long).
std::string JoinPath(const char* folder, const char* name, const char* suffix);
// The last component, whole: the text after the last separator, the whole
// path when there is none.
const char* GetFileNamePart(const char* path);
// Last component without its extension (a leading dot stays). Returns the
// index in out of the removed dot, 0 when none was removed.
uint64_t GetFileTitle(char* out, const char* path);
// ".ext" of the last component, empty when there is none.
void GetFileExtension(char* out, const char* path);
// The same three rules whole however long: the last component, it without its
// extension, and its ".ext".
std::string FileName(const std::string& path);
std::string FileTitle(const std::string& path);
std::string FileExtension(const std::string& path);
// The whole folder part: the text before the last separator, "/" when the
// only one leads, empty when there is none.
std::string GetFolderOfPath(const char* path);
// The "resources" folder beside the executable, whole; the override when one
// is set; empty when it cannot be found.
std::string GetResourcesFolder();
// Points every resource load at another folder (tests); empty restores the default.
void SetResourcesPathOverride(const std::string& folder);
bool FileExists(const char* path);
// The local path of a file URL ("file:///a%20b", "file://localhost/a",
// "file:/a"), whole; a query or fragment is not part of the name. False for
// another host, no leading '/', or an encoded NUL byte.
bool FileUrlToPath(const char* url, std::string* path);
