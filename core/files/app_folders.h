#pragma once

// The program's per-user folders: caches ($XDG_CACHE_HOME/klangor) and
// application support ($XDG_DATA_HOME/klangor); each is created when missing.

// The caches folder holds the single-instance socket, so it is private (0700).
void GetCachesFolder(char out[260]);
void GetAppSupportFolder(char out[260]);

// The run-lock file in the caches folder, held for the whole run: it is left
// behind only when a run ended without its clean-up. True when the previous
// run left it (it crashed or was killed); false for a clean start or when
// another running instance holds it.
bool CreateRunLockFile();
// Closes and deletes the run-lock file (the exit-time clean-up).
void RemoveRunLockFile();
// The process-wide descriptor (-1 none) and path of the run-lock file.
int RunLockFileDescriptor();
const char* RunLockFilePath();
