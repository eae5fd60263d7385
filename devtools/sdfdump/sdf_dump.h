#pragma once
// The walk of sdfdump: prints the chunk tree of an SDF file. Kept apart from
// main so that the fuzz target runs the very same walk.

#include <cstdio>

// 0 printed whole; 1 with a message on err (cannot open, not SDF, damaged).
int DumpSdfFile(const char* path, FILE* out, FILE* err);
