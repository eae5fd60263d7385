#pragma once

// The per-control command table: besides its id, a control view carries
// further command ids, one per event, stored under these keys
// (SetCommandId/GetCommandId of the routing layer; -1 when none is stored).

extern const char kCommandKeyUp;
extern const char kCommandKeyDown;
extern const char kCommandKeyRightDown;
extern const char kCommandKeyRightUp;
extern const char kCommandKeyTextChange;
extern const char kCommandKeyKillFocus;
extern const char kCommandKeySetFocus;
extern const char kCommandKeyRightClick;
extern const char kCommandKeyClick;
extern const char kCommandKeyPasteBlocked;
extern const char kCommandKeyDateChanged;
extern const char kCommandKeyScroll;
extern const char kCommandKeyTrackBar;
extern const char kCommandKeyTrackBegin;
extern const char kCommandKeyTrackEnd;
extern const char kCommandKeyMenuOpen;
extern const char kCommandKeyMenuClose;
extern const char kCommandKeyMaxText;
extern const char kCommandKeySelChange;
extern const char kCommandKeyDoubleClick;

// Standard control ids beyond OK, Cancel and Help.
inline constexpr int kControlIdSeparator = 9501;
