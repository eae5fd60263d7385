#pragma once

// The program's picture table (picture_table.inc) and the named ids the code
// loads. Each named id is checked against the table when it compiles, so a
// load cannot ask for a number that has no picture; ids named in a library's
// own header are checked by a static_assert on IsListedPicture beside their
// use.

#include <cstddef>

struct PictureTableEntry
{
    int id;
    const char* source; // "theme:<icon>" or "drawn:<tool>"
};

inline constexpr PictureTableEntry kPictureTable[] = {
#define PICTURE(id, source) {id, source},
#include "toolkit/window/paint/picture_table.inc"
#undef PICTURE
};

constexpr bool IsListedPicture(int id)
{
    for (const PictureTableEntry& e : kPictureTable)
        if (e.id == id)
            return true;
    return false;
}

constexpr bool IsListedPictureRange(int first, int count, int step = 1)
{
    for (int i = 0; i < count; ++i)
        if (!IsListedPicture(first + i * step))
            return false;
    return true;
}

template <size_t N> constexpr bool AreListedPictures(const int (&ids)[N])
{
    for (int id : ids)
        if (!IsListedPicture(id))
            return false;
    return true;
}

namespace pictures {

#define KLANGOR_PICTURE_ID(name, id)                                                                         \
    inline constexpr int name = id;                                                                          \
    static_assert(IsListedPicture(id), #name " is not in picture_table.inc")

// Waveform views.
KLANGOR_PICTURE_ID(kCursorHead, 882);
KLANGOR_PICTURE_ID(kCursorHeadAtTop, 883);
KLANGOR_PICTURE_ID(kCloseMark, 672);
KLANGOR_PICTURE_ID(kHoverMark, 671);
KLANGOR_PICTURE_ID(kSuggestionIcon, 858);
KLANGOR_PICTURE_ID(kStartHandle, 859);
KLANGOR_PICTURE_ID(kEndHandle, 860);
KLANGOR_PICTURE_ID(kNormaliseHandle, 301);
KLANGOR_PICTURE_ID(kNormaliseIcon, 303);
// The seven guide marks follow one another.
KLANGOR_PICTURE_ID(kFirstGuideMark, 848);
inline constexpr int kGuideMarkCount = 7;
static_assert(IsListedPictureRange(kFirstGuideMark, kGuideMarkCount));
// Loaded with the theme, never drawn.
inline constexpr int kWaveformOtherPictures[8] = {308, 309, 864, 863, 673, 674, 865, 866};
static_assert(AreListedPictures(kWaveformOtherPictures));
KLANGOR_PICTURE_ID(kZoomIn, 462);
KLANGOR_PICTURE_ID(kZoomOut, 464);
KLANGOR_PICTURE_ID(kShowAll, 466);
KLANGOR_PICTURE_ID(kZoomToTimelineSelection, 468);
KLANGOR_PICTURE_ID(kEditMarkersShown, 2031);
KLANGOR_PICTURE_ID(kEditMarkersHidden, 2032);
KLANGOR_PICTURE_ID(kSelectPointer, 2103);
// A muted channel's badge at its lane's left, and the badge under the pointer.
KLANGOR_PICTURE_ID(kMuteBadge, 861);
KLANGOR_PICTURE_ID(kMuteBadgeHovered, 862);
KLANGOR_PICTURE_ID(kDrawSamplesPointer, 3);

// The transport bar: two numbers per button from 900 on (normal, then active);
// only the record button shows its active picture.
// The buttons are 111 (play) to 119 (loop).
KLANGOR_PICTURE_ID(kFirstPlayerButton, 900);
inline constexpr int kPlayerButtonCount = 9;
static_assert(IsListedPictureRange(kFirstPlayerButton, kPlayerButtonCount, 2));
KLANGOR_PICTURE_ID(kRecordingButton, 915);
// The record button by recording mode: idle, recording, recording in the
// variant with pictures of its own.
struct RecordModePictures
{
    int idle, recording, recordingVariant;
};
inline constexpr RecordModePictures kRecordVoiceActivated{2089, 2090, 2095};
inline constexpr RecordModePictures kRecordOverdub{2085, 2086, 2093};
inline constexpr RecordModePictures kRecordPunchAndRoll{2087, 2088, 2094};
inline constexpr RecordModePictures kRecordPlain{2072, 2073, 2097};
constexpr bool AreListed(const RecordModePictures& p)
{
    return IsListedPicture(p.idle) && IsListedPicture(p.recording) && IsListedPicture(p.recordingVariant);
}
static_assert(AreListed(kRecordVoiceActivated) && AreListed(kRecordOverdub) &&
              AreListed(kRecordPunchAndRoll) && AreListed(kRecordPlain));

// Status bar parts and the volume part.
KLANGOR_PICTURE_ID(kSampleRatePart, 1015);
KLANGOR_PICTURE_ID(kChannelsPart, 1021);
KLANGOR_PICTURE_ID(kKeyPart, 1031);
KLANGOR_PICTURE_ID(kTempoPart, 1033);
KLANGOR_PICTURE_ID(kVolumePart, 665);
KLANGOR_PICTURE_ID(kVolumeLow, 663);
KLANGOR_PICTURE_ID(kVolumeHigh, 664);

// The assistant bar: its close button and the arrow of a step's link.
KLANGOR_PICTURE_ID(kAssistantClose, 2026);
KLANGOR_PICTURE_ID(kAssistantLink, 2027);

// Main window and application.
KLANGOR_PICTURE_ID(kApplicationIcon, 325);
KLANGOR_PICTURE_ID(kLogo, 636);
KLANGOR_PICTURE_ID(kLogoCard, 637);
KLANGOR_PICTURE_ID(kSearchMagnifier, 346);
KLANGOR_PICTURE_ID(kLikePage, 369);
KLANGOR_PICTURE_ID(kFollowPage, 371);
KLANGOR_PICTURE_ID(kToolBarHelp, 366);
KLANGOR_PICTURE_ID(kToolBarJoin, 881);

// The featured start-screen tiles' pictures, plain and hovered: "Remove
// Vocals", "Convert Files" and "Load CD".
KLANGOR_PICTURE_ID(kRemoveVocalsTile, 2065);
KLANGOR_PICTURE_ID(kRemoveVocalsTileHover, 2066);
KLANGOR_PICTURE_ID(kConvertFilesTile, 2067);
KLANGOR_PICTURE_ID(kConvertFilesTileHover, 2068);
KLANGOR_PICTURE_ID(kLoadCDTile, 2069);
KLANGOR_PICTURE_ID(kLoadCDTileHover, 2070);

// The start screen's pictures beside the action tiles, upper and lower.
KLANGOR_PICTURE_ID(kStartUpperPicture, 360);
KLANGOR_PICTURE_ID(kStartLowerPicture, 362);
// The start screen's video thumbnails: one a video from the first on, and the
// "Removing Noise" and "Equalize" videos' own for the themes that show them.
KLANGOR_PICTURE_ID(kFirstStartVideo, 2054);
inline constexpr int kStartVideoCount = 4;
static_assert(IsListedPictureRange(kFirstStartVideo, kStartVideoCount));
KLANGOR_PICTURE_ID(kRemovingNoiseVideo, 2058);
KLANGOR_PICTURE_ID(kEqualizeVideo, 2064);

#undef KLANGOR_PICTURE_ID

} // namespace pictures
