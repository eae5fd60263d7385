#pragma once

// Install on demand: a missing component is fetched from the maker's download
// server (the web server once more when that fails), checked against the
// size and SHA-256 that the component list names for it, and only then
// unpacked into the components folder. One download runs at a time among all
// threads and processes (ComponentDownloadLock). Results: 0 installed or
// already present, 1 cancelled, 2 failed.

#include <cstdint>
#include <string>

class LTaskContext;
class LWindow;

struct ComponentRequest
{
    const char* name;
    std::string* path; // receives the resolved path, whole
};

// The component list: one line per archive, "<name> <size> <sha256 hex>";
// shared components are listed as "shared/<name>". Blank lines and lines
// starting with '#' are skipped. By default resources/component_list.txt
// beside the executable; tests point it elsewhere (null restores it).
void SetComponentListPath(const char* path);
// True with the expected size and digest (64 lower-case hex digits) of entry.
bool LookupComponentListEntry(const char* entry, uint64_t* size, char sha256[65]);
// True when the file's size and SHA-256 are those the list gives for entry.
bool VerifyComponentArchive(const char* entry, const char* path);

int DownloadComponent(LTaskContext* task, ComponentRequest* request);
// Download status when not 0, else the result of unpacking it.
int DownloadComponentArchive(LTaskContext* task, const char* host, const char* name, const char* base);

bool InstallComponentIfMissing(LTaskContext* task, const char* name, std::string& path);
// For the main thread outside a task: a progress window "Install-on-Demand".
bool InstallComponentWithProgress(const char* name, std::string& path, LWindow* owner);

// Shared components: the folder {shared}/{name}, fetched when missing.
bool EnsureSharedComponent(LTaskContext* task, const char* name, std::string& path);
int DownloadSharedComponentArchive(LTaskContext* task, const char* host, const char* name, const char* zip);
