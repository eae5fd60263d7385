#pragma once

// The preferences domains of the current user: one XML property-list file per
// domain ("<domain>.plist") in $XDG_CONFIG_HOME (else ~/.config). Keys and
// values are UTF-8 texts. Outside a write batch (below) every change is on
// disk when the call returns: the file is locked, re-read, changed, written to
// a temporary file and renamed over the old one, so a second process sees it
// at once. Reads come from a per-process cache that is re-read whenever the
// file changed on disk.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace prefs {

// One change of a batch: a value, or std::nullopt to remove the key.
using Change = std::pair<std::string, std::optional<std::string>>;

// The folder holding the domain files (not created here); empty without a
// home folder.
std::string ConfigFolder();
// The file of a domain, or empty when the domain name cannot name a file
// (empty, starts with '.', or holds '/').
std::string DomainFile(const std::string& domain);

std::optional<std::string> CopyValue(const std::string& domain, const std::string& key);
// Sets (value) or removes (nullopt) one key and writes the file. False when the
// file could not be written.
bool SetValue(const std::string& domain, const std::string& key, const std::optional<std::string>& value);
// Applies several changes with one rewrite of the file.
bool Apply(const std::string& domain, const std::vector<Change>& changes);
// A write batch holds every change back until its end, where each domain is
// written once: start-up makes dozens of changes, and each rewrite waits for
// the disk. Reads in this process see the held changes; other processes see
// them at the end. Batches nest; a process that exits inside one writes its
// changes on the way out. Apply answers true for a held change; the end
// answers false (and says why on stderr) when a domain could not be written.
void BeginWriteBatch();
bool EndWriteBatch();
// Drops the cached copy so the next read comes from disk; true when the file
// is readable (or absent).
bool Synchronize(const std::string& domain);
// Every key of the domain, in byte order.
std::vector<std::string> CopyKeyList(const std::string& domain);

// The property-list text of a set of values, and back. Parsing fails (false)
// on anything that is not a plist holding a dict; entries of other value types
// than string are skipped.
std::string FormatPropertyList(const std::vector<std::pair<std::string, std::string>>& values);
bool ParsePropertyList(const std::string& text, std::vector<std::pair<std::string, std::string>>* values);

} // namespace prefs

} // namespace platform
