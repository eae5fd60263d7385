#include "toolkit/controls/command_keys.h"

// Only the addresses matter.
const char kCommandKeyUp = 0;
const char kCommandKeyDown = 0;
const char kCommandKeyRightDown = 0;
const char kCommandKeyRightUp = 0;
const char kCommandKeyTextChange = 0;
const char kCommandKeyKillFocus = 0;
const char kCommandKeySetFocus = 0;
const char kCommandKeyRightClick = 0;
const char kCommandKeyClick = 0;
const char kCommandKeyPasteBlocked = 0;
const char kCommandKeyDateChanged = 0;
const char kCommandKeyScroll = 0;
const char kCommandKeyTrackBar = 0;
const char kCommandKeyTrackBegin = 0;
const char kCommandKeyTrackEnd = 0;
const char kCommandKeyMenuOpen = 0;
const char kCommandKeyMenuClose = 0;
const char kCommandKeyMaxText = 0;
const char kCommandKeySelChange = 0;
const char kCommandKeyDoubleClick = 0;
