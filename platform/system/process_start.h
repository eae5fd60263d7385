#pragma once

// Process-wide state that every start of this executable sets up first: the
// program and the test runners alike, so a test sees the process the program
// runs in.

namespace platform {

// SIGPIPE is ignored for the whole process: a write to a pipe or socket whose
// reader has gone fails with EPIPE instead of ending the process; SIGXFSZ too,
// so a write past the file-size limit fails with EFBIG. Called once,
// before any thread starts; nothing switches it back and forth later.
void SetUpProcessSignals();

} // namespace platform
