#pragma once

// Writes the open documents of a main window, with the project's regions and
// settings, as a ".krp" chunk file: in full (each sound's samples embedded) or
// as the auto-save (each sound's edit list over this machine's caches and the
// path of the real project).

#include "editor/filewindow/edit_document.h"
#include "editor/projects/project_save_request.h"

class LTaskContext;

// Results of the writer.
enum : int
{
    kProjectWritten = 0,
    kProjectCancelled = 1,
    kProjectFailed = 2,
};

// 0 written, 1 cancelled, 2 failed. The file is written beside the target and
// takes its place only when everything was written, so a failed or cancelled
// save leaves the former project as it was.
int WriteProjectFile(LTaskContext* task, const KRProjectSaveRequest& request);

// Chunk ids of the project layout.
enum : unsigned short
{
    kProjectFileList = 1001,
    kProjectRegionList = 1002,
    kProjectAutoSavePath = 1003,
    kProjectLosslessMode = 1010,
    kProjectBookmarkListShown = 3009,
    kProjectFileRecord = 2000,
    kProjectFilePath = 2001,
    kProjectFileCursor = 2002,
    kProjectFileSelectionStart = 2003,
    kProjectFileSelectionEnd = 2004,
    kProjectFileViewStart = 2005,
    kProjectFileViewEnd = 2006,
    kProjectFileModified = 2007,
    kProjectFileProjectModified = 2008,
    kProjectFileEditList = 2009,
    kProjectFileSamples = 2010,
    kProjectFileBookmarks = 2011,
    kProjectFileGroup = 2012,
    kProjectBookmark = 3000,
    kProjectBookmarkName = 3001,
    kProjectBookmarkFileName = 3002,
    kProjectBookmarkPosition = 3003,
    kProjectBookmarkRate = 3004,
    kProjectBookmarkId = 3005,
    kProjectBookmarkFlag = 3006,
    kProjectBookmarkCreated = 3007,
    kProjectRegion = 4000,
    kProjectRegionName = 4001,
    kProjectRegionFileName = 4002,
    kProjectRegionStartMs = 4003,
    kProjectRegionEndMs = 4004,
    kProjectRegionStart = 4007,
    kProjectRegionEnd = 4008,
    kProjectRegionAttribute = 4009,
    kProjectRegionKind = 4010,
    kProjectRegionRate = 4011,
    kProjectSegment = 4096,
    kProjectTagSet = 5001,
    kProjectTagEntry = 101,
    kProjectSoundRate = 8192,
    kProjectSoundChannels = 8193,
    kProjectSegmentCacheId = 8194,
    kProjectSegmentOffsetLow = 8195,
    kProjectSegmentLengthLow = 8196,
    kProjectSegmentGainFixed = 8197,
    kProjectSegmentGain = 8198,
    kProjectSegmentOffset = 8199,
    kProjectSegmentLength = 8200,
    kProjectSoundLength = 8201,
    kProjectSoundSamples = 8202,
};
