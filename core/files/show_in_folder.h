#pragma once

// Shows a file in the desktop's file manager: the file manager's D-Bus
// "ShowItems" call selects it in its folder; without one the folder itself
// is opened. Programs are started with argument vectors only.

#include <string>

// The "ShowItems" argument list for path: a GVariant array holding one file
// URL in which every byte but letters, digits and "/-._~" is percent-encoded,
// so nothing in a file name can end the quoted string.
std::string FileManagerItemsArgument(const char* path);

// False when neither the file manager nor the opener could be started. A
// folder is shown by its first file (in name order) when it holds one.
bool ShowFileInFolder(const char* path);
// What ShowFileInFolder selects for path: its first file for a folder that
// holds one (hidden names left out), else path itself.
std::string FirstFileOfFolder(const char* path);

// Tests replace the program that makes the D-Bus call ("gdbus"); null
// restores it.
void SetFileManagerCaller(const char* program);
