#pragma once

// VST 2 program (".fxp") and bank (".fxb") files. In a file every 32-bit
// field and parameter value is big-endian; in memory they are in host order,
// the magic fields being the values whose big-endian bytes spell them. Chunk
// bytes are carried unchanged.

#include "effects/plugins/vst/vst_plugin_process.h"

#include <cstddef>
#include <cstdint>

constexpr uint32_t kVSTChunkMagic = 0x43636E4B;   // "CcnK"
constexpr uint32_t kVSTParamProgram = 0x4678436B; // "FxCk"
constexpr uint32_t kVSTChunkProgram = 0x46504368; // "FPCh"
constexpr uint32_t kVSTParamBank = 0x4678426B;    // "FxBk"
constexpr uint32_t kVSTChunkBank = 0x46424368;    // "FBCh"
constexpr size_t kVSTProgramHeader = 56;          // the values or the chunk size follow
constexpr size_t kVSTProgramNameOffset = 28;
constexpr size_t kVSTMinProgramFile = 60;
constexpr size_t kVSTBankHeader = 156; // the programs or the chunk size follow
constexpr size_t kVSTMinBankFile = 160;

// Writes the image as a big-endian program file through a hidden file beside
// path renamed over it; false for an empty image or a failed write.
bool WriteProgramFile(const VSTProgramImage& image, const char* path);
// Reads a program or bank file into image, in host order. False, with image
// empty, when the file cannot be opened, is shorter than its header, is of
// another kind, or names counts or sizes that reach past its end.
bool ReadProgramFile(VSTProgramImage& image, const char* path);
bool ReadBankFile(VSTProgramImage& image, const char* path);

// Loads a bank image into the plug-in: a chunk bank only into a plug-in that
// keeps program chunks, a program list only into one that does not (filling
// the programs both have); program 0 is selected afterwards.
void ApplyBank(VSTPluginProcess& process, const VSTProgramImage& bank);
