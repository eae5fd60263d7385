#pragma once

// What the shell hands the libraries below it at start-up: the feature-variant
// tests that the toolkit's effect preview and the speech analyzers ask through
// their seams, and the usage counts table that help links sample.

#include <string>

class LTaskContext;

// The two feature-variant tests. Once per process, before any job runs.
void InstallFeatureVariantSeams();

// A model component is the single file "<name>.nn" in the components folder,
// installed on demand like every component (list, size and SHA-256 checks);
// the neural runtime is told the folder that holds it.
bool InstallModelComponentFile(LTaskContext* task, const char* name, std::string& folder);
// The system speech recognizer component ("SpeechRecognizer", our library
// beside the program) through the same install-on-demand path.
bool InstallSystemRecognizerComponent(LTaskContext* task, std::string& path);
// Hands both installers to the neural library and the local separation
// jobs to the main window's neural tools. Once per process.
void InstallNeuralSeams();

// The video export's component finder (Debian's libraries and programs where
// they are, nothing downloaded) and the diagnostic record's thread names.
void InstallVideoExportSeams();

// The tag readers' picture recogniser over the image decoders (JPEG, then
// PNG, then BMP), and the picture size the FLAC tag writer stores. Once per process.
void InstallPictureRecognizer();

// The tag readers for every caller that waits for them: the file loader (the
// opened document's tags), playlist titles, the split runs (tags read from
// the document's file) and the main window's status items; and the tag
// writer of saved files (MPEG audio, WAV, Ogg Vorbis, FLAC, AIFF). Once per process.
void InstallTagReaders();

// The usage counts file: "KlangorCounts.txt" in the caches folder, in native
// byte order a u32 count n and n entries {u32 code; u32 count}. Read under a
// shared lock (waited for up to a second); at most 256 entries are taken and
// entries a short file lacks stay zero. A missing, locked or empty file leaves
// the table as it was.
void LoadUsageCounts();

// The e-mail settings dialog behind the options' e-mail settings link. Once per process.
void InstallMailSeams();
