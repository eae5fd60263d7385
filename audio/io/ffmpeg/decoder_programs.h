#pragma once

// Decoder programs: formats no reader of ours decodes are turned into a WAV
// (or raw) file by an outside program, which the open dispatch then opens.
// Programs run from an argument vector, never through a shell, so no file
// name can change what runs.

#include <string>
#include <vector>

class LTaskContext;

// Finds (or installs) a program component by name and puts its path in out;
// false when there is none. The application installs it (the component
// installer lives above this library); without one every program is missing.
using LDecoderProgramFinder = bool (*)(LTaskContext* ctx, const char* component, std::string& out);
void SetDecoderProgramFinder(LDecoderProgramFinder finder);
// Asks the installed finder; false without one.
bool LookUpDecoderProgram(LTaskContext* ctx, const char* component, std::string& out);

// Decoder program component names.
constexpr const char* kComponentSpeexDecoder = "speexdec";
constexpr const char* kComponentSd2Decoder = "sd2dec";
constexpr const char* kComponentMusepackDecoder = "mpcdec";
constexpr const char* kComponentAmrDecoder = "amrdec";

// The component that decodes files with this extension (Sound Designer II,
// Speex, Musepack); false when the extension has no row.
bool GetDecoderProgramComponent(const char* extension, std::string* component);

// The argument vector of the extension's row: program, input, output. Empty
// when the extension has no row.
std::vector<std::string> BuildDecoderProgramArguments(const char* extension, const std::string& program,
                                                      const std::string& input, const std::string& output);

// Decodes path into the WAV at output through the extension's program.
// 0 the program ran and exited with 0, 1 cancelled, 2 failed or no program
// (the context is told which plugin is missing, even on a quiet open).
int DecodeWithCodecComponent(LTaskContext* ctx, const char* path, const char* output);

// Decodes an AMR file into 16-bit raw samples at 8000 Hz, one channel.
// 0 done, 1 cancelled, 2 not started or no program; output is deleted
// unless the program succeeded.
int DecodeAmrFile(LTaskContext* ctx, const char* path, const char* output);
