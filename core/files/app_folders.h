#pragma once

// The program's per-user folders: caches ($XDG_CACHE_HOME/klangor, else
// ~/.cache/klangor) and application support ($XDG_DATA_HOME/klangor, else
// ~/.local/share/klangor).

// The home folder (platform::HomeFolder): $HOME when absolute, else the
// password database's entry. False (out empty) when there is none or it does
// not fit 259 bytes.
bool GetHomeFolder(char out[260]);

// Each folder is created 0700 when missing (with its missing parents). An
// existing one is used only when lstat shows a directory of this user that
// neither the group nor others may write: another user must not read what is
// kept there, plant files or replace the single-instance socket. Otherwise,
// or without a home folder, a message goes to standard error and a private
// folder made in /tmp for this run stands in; the answer is then false.
bool GetCachesFolder(char out[260]);
bool GetAppSupportFolder(char out[260]);
