#pragma once

// Small XML files of sections and values, for values that more than one
// program reads or that live outside the preferences domain: the shared file
// "SharedSettings.xml" and the per-user "klangor.xml". Each section is a
// top-level element; each value an element inside it whose "value" attribute
// holds the text.

#include <cstdint>
#include <string>

class LTaskContext;
class LXmlElement;

// Loads a whole XML file into root (its children are replaced). 0 loaded
// (errorText empty unless the parser reported a problem), 1 stopped through the
// task context, 2 failed with errorText (260 bytes) set.
int LoadXmlFile(LXmlElement* root, LTaskContext* task, const char* path, char errorText[260]);
// The parser builds the whole tree, so a file is refused when twenty times
// its size reaches the memory still available.
bool XmlFileFitsInMemory(uint64_t fileSize, uint64_t available);

void GetSharedSettingsPath(std::string& out);
void LoadSharedSettings(LXmlElement* root);
void ReadSharedSetting(const char* section, const char* name, const char* def, char out[260]);
bool WriteSharedSetting(const char* section, const char* name, const char* value);

// ~/.orvosoftware/klangor.xml, whole; empty without a home folder.
std::string GetSettingsXmlPath();
// Missing file, section, value or attribute: out receives def.
void ReadXmlSetting(const char* path, const char* section, const char* name, const char* def, char out[260]);
// Locks the file's ".lck" companion, reloads the file under the lock, changes
// the value and replaces the file through a temporary file and a rename.
// False when the lock could not be had in time or the file not written.
bool WriteXmlSetting(const char* path, const char* section, const char* name, const char* value);
