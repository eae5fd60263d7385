#pragma once

// What the shell hands the libraries below it at start-up: the feature-variant
// tests that the toolkit's effect preview and the speech analyzers ask through
// their seams, and the usage counts table that help links sample.

// The two feature-variant tests. Once per process, before any job runs.
void InstallFeatureVariantSeams();

// The usage counts file: "KlangorCounts.txt" in the caches folder, in native
// byte order a u32 count n and n entries {u32 code; u32 count}. Read under a
// shared lock (waited for up to a second); at most 256 entries are taken and
// entries a short file lacks stay zero. A missing, locked or empty file leaves
// the table as it was.
void LoadUsageCounts();
