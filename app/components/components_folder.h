#pragma once

// The per-user components folder ({data}/Orvo Software/Components) and the
// resolver that turns a component name into the file a caller loads or runs.
// Components that Debian ships as libraries (the codec set, Ogg and Opus,
// zlib, the MP3 encoder) resolve to the system's sonames, found with dlopen.

#include <cstdint>
#include <string>

// Component names.
constexpr const char* kComponentZipTool = "unzip";
constexpr const char* kComponentZlib = "zlib";
constexpr const char* kComponentCodecs = "ffmpeg";
constexpr const char* kComponentOggOpus = "oggopus";
constexpr const char* kComponentMp3Encoder = "lame";
// The WebP converter programs ("cwebp" and "dwebp" in one folder).
constexpr const char* kComponentWebpConverter = "webp";
// The system speech recognizer: our library over pocketsphinx, beside the program.
constexpr const char* kComponentSpeechRecognizer = "SpeechRecognizer";

// Creates the folder (and its parents) when missing; true when it exists.
bool GetComponentsFolder(std::string& out);
// True when the component is usable; out receives the path (or soname) a
// caller opens, also when false (the expected place).
bool FindComponent(const char* name, std::string& out);
// Regular files at or below path that lack one of the execute bits.
uint64_t CountNonExecutableFiles(const char* path);
// /usr/bin/unzip -o zip -d destination, run with an argument vector.
bool UnzipArchive(const char* zip, const char* destination);
// 0 installed, 2 failed.
int InstallComponentFromZip(const char* name, const char* zip, bool deleteZip);
// Copies the components shipped in resources/components into the folder.
void InstallShippedComponents();
