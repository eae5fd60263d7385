#pragma once

// The rates a new file can be made at, as the New File dialog's rate list
// shows them: the options' general page and the Tone Generator offer the
// same list, without the dialog.

// The rate list's items, in order.
extern const char* const kNewFileRates[15];
