#pragma once

// Reading a region of an open file at an offset, without moving its position.

#include <cstdint>

// Reads size bytes from offset, resuming after EINTR and short reads; false
// when the file ends first or a read fails.
bool ReadFullyAt(int fd, uint64_t offset, void* out, uint64_t size);
