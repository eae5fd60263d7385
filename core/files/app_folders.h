#pragma once

// The program's per-user folders: caches ($XDG_CACHE_HOME/klangor) and
// application support ($XDG_DATA_HOME/klangor); each is created when missing.

// The caches folder holds the single-instance socket, so it is private (0700).
void GetCachesFolder(char out[260]);
void GetAppSupportFolder(char out[260]);
