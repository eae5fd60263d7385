#pragma once

// The one diagnostic record the settings keep (section "RDF"): what went
// wrong last, when, on which thread and from where. A bug report sends it.

// Stores "ID" (the text, "Unknown" when null or empty), "Time" (seconds since
// 1970), "Thread" (the calling thread's registered name, "Unnamed" when it has
// none) and "CallStack" (up to six frames, one a line, after the innermost
// logging frames), replacing the previous record. Never fails visibly.
void RecordDiagnosticMessage(const char* text);

// The shell keeps the table of thread names; it installs this lookup of the
// calling thread's name at start-up (null when the thread is not registered).
using LThreadNameLookup = const char* (*)();
void SetDiagnosticThreadNameLookup(LThreadNameLookup lookup);
