#pragma once

// A window the main window owns outright (the assistant's bar): deleted
// through its own destructor when the holder goes, the pointer cleared.

#include <memory>

template <class W> using OwnedWindowHolder = std::unique_ptr<W>;
