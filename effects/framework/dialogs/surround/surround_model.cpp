/*
 * Keeps the state behind a surround panner: sources and speakers as pixel points, the routing
 * between them, and the records that mixes and settings are made from. All points share one list,
 * sources first, then LFE speakers, then the other speakers, and a parallel list gives each
 * speaker's channel. Moves and insertions change only the pixel points and the routing;
 * SyncRecords then carries them into the room coordinates of the records. Gains, mixes and
 * WriteSettings read those records, so they need a sync after a change. SetSources starts the
 * state afresh and has to come before ReadSettings, which fills the sources already present.
 */
#include "effects/framework/dialogs/surround/surround_model.h"

#include "core/settings/settings_store.h"
#include "core/text/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSection = "SurroundSoundEdit";

// Angles of the layouts' speakers by channel; a negative entry is the LFE speaker.
constexpr double kLfe = -1.0;
// Radians, counted counterclockwise from the right edge with the front at the top: the first three
// entries are 120, 60 and 90 degrees. The index is the channel number, so the order of entries
// decides which channel each speaker gets.
constexpr double kAngles51[] = {2.0943951012, 1.0471975506, 1.5707963259, kLfe, 3.490658502, 5.9341194534};
constexpr double kAngles71[] = {2.0943951012, 1.0471975506, 1.5707963259, kLfe,
                                4.1887902024, 5.235987753,  3.490658502,  5.9341194534};

// Takes 64 bits so that a product or a negative coordinate is pinned to the range before
// narrowing, where a plain cast would wrap it around.
uint16_t Clamp16(int64_t v)
{
    return uint16_t(std::clamp<int64_t>(v, 0, 65535));
}

// Reading and writing both build their section names with these helpers. Changing a format here
// makes settings stored earlier unreachable.
std::string SourceSection(int i)
{
    char s[96];
    snprintf(s, sizeof s, "SurroundSoundEdit\\Source\\%d", i);
    return s;
}

std::string EnvelopeSection(int i, const char* which)
{
    char s[128];
    snprintf(s, sizeof s, "SurroundSoundEdit\\Source\\%d\\%s\\", i, which);
    return s;
}

std::string EnvelopePointSection(int i, const char* which, int j)
{
    char s[160];
    snprintf(s, sizeof s, "SurroundSoundEdit\\Source\\%d\\%s\\%d\\", i, which, j);
    return s;
}

std::string SpeakerSection(int c)
{
    char s[96];
    snprintf(s, sizeof s, "SurroundSoundEdit\\Speaker\\%d\\", c);
    return s;
}

void WriteText(const std::string& section, const char* name, const char* value)
{
    WriteSettingString(kSettingsCurrentUser, section.c_str(), name, value);
}

void WriteFlag(const std::string& section, const char* name, bool on)
{
    WriteText(section, name, on ? "1" : "0");
}

void WriteFloat(const std::string& section, const char* name, double value)
{
    char text[260];
    FormatDouble(text, 16, 'f', value);
    WriteText(section, name, text);
}

void WriteInt(const std::string& section, const char* name, int32_t value)
{
    WriteSettingInt(section.c_str(), name, value);
}

// Empty text and "0" are false; any other text is true, even "false".
bool ReadFlag(const std::string& section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section.c_str(), name, "", value);
    return value[0] && std::strcmp(value, "0") != 0;
}

int32_t ReadInt(const std::string& section, const char* name, int32_t def)
{
    return ReadSettingInt(section.c_str(), name, def);
}

double ReadFloat(const std::string& section, const char* name, double def)
{
    return ReadSettingDouble(section.c_str(), name, def);
}

// Stores the curve's size with its points, since the coordinates mean nothing without it. Points
// left in the store from a longer curve are not removed, but PointNum keeps ReadEnvelope from
// reaching them.
void WriteEnvelope(int i, const char* which, const KRCurvePoints& curve)
{
    const std::string section = EnvelopeSection(i, which);
    const int count = int(std::min<uint64_t>(curve.count, KRCurvePoints::kMaxPoints));
    WriteInt(section, "PointNum", count);
    WriteInt(section, "SurroundPanWidth", curve.width);
    WriteInt(section, "SurroundPanHeight", curve.height);
    for (int j = 0; j < count; ++j) {
        const std::string point = EnvelopePointSection(i, which, j);
        WriteInt(point, "x", curve.points[j].x);
        WriteInt(point, "y", curve.points[j].y);
    }
}

// An envelope with fewer than two stored points keeps the flat one it has.
void ReadEnvelope(int i, const char* which, KRCurvePoints* curve, int width, int height)
{
    const std::string section = EnvelopeSection(i, which);
    const int32_t count = ReadInt(section, "PointNum", 0);
    if (count < 2)
        return;
    // The stored count is cut to the array's capacity before it bounds the loop below. Width and
    // height fall back on the caller's values, single coordinates on 0.
    curve->count = uint64_t(std::min<int32_t>(count, KRCurvePoints::kMaxPoints));
    curve->width = CurveCoordinate(ReadInt(section, "SurroundPanWidth", width));
    curve->height = CurveCoordinate(ReadInt(section, "SurroundPanHeight", height));
    for (int j = 0; j < int(curve->count); ++j) {
        const std::string point = EnvelopePointSection(i, which, j);
        curve->points[j].x = CurveCoordinate(ReadInt(point, "x", 0));
        curve->points[j].y = CurveCoordinate(ReadInt(point, "y", 0));
    }
}

} // namespace

// Makes the panner 32.5 average characters wide, rounded to the nearest pixel: a width of 7 gives
// 227.5 and so 228.
int SurroundPanSize(double averageCharWidth)
{
    return int(std::trunc(32.5 * averageCharWidth + 0.5));
}

// Room coordinates run from -1 to 1 with y upward, pixels from the top left with y downward. In a
// panner of 200 by 200, (0.5, 0.5) becomes (150, 50). The clamp is to 16 bits and not to the
// panner, so a position outside the room can land beyond w or h.
void SurroundRoomToPanner(double x, double y, int w, int h, uint16_t* px, uint16_t* py)
{
    *px = Clamp16(int64_t(std::trunc(w * (x + 1.0))) / 2);
    *py = Clamp16(int64_t(std::trunc(h * (1.0 - y))) / 2);
}

// The inverse of SurroundRoomToPanner: (150, 50) in 200 by 200 gives (0.5, 0.5). The centre is w /
// 2 in whole pixels, so with w = 201 pixel 100 is exactly 0, the same pixel the other direction
// gives for 0. A zero size yields 0.
void SurroundPannerToRoom(int px, int py, int w, int h, double* x, double* y)
{
    *x = w ? 2.0 * (px - w / 2) / double(w) : 0.0;
    *y = h ? 2.0 * (h / 2 - py) / double(h) : 0.0;
}

// Evaluates a single curve by putting it in the x axis of a path and asking for x alone, so it
// follows the same interpolation as a moving source. Fewer than two points, or a height whose half
// is 0, gives the centre.
double EvaluatePanEnvelope(const KRCurvePoints& curve, double t, int32_t height)
{
    SurroundPointList list;
    list.count = int32_t(std::min<uint64_t>(curve.count, SurroundPointList::kMaxPoints));
    if (list.count < 2 || height / 2 == 0)
        return 0.0;
    for (int j = 0; j < list.count; ++j)
        list.points[j] = {curve.points[j].x, curve.points[j].y};
    SurroundPath path;
    path.x = list;
    path.height = height;
    double x = 0.0;
    path.PositionAt(t, &x, nullptr);
    return x;
}

// The horizontal curve drives x and the vertical one y. The scale comes from the source's envelope
// size, not from the width and height in each curve. Points beyond the path's capacity are
// dropped.
SurroundPath SurroundPathOf(const KRSurroundSource& source)
{
    SurroundPath path;
    auto copy = [](const KRCurvePoints& curve, SurroundPointList* list) {
        list->count = int32_t(std::min<uint64_t>(curve.count, SurroundPointList::kMaxPoints));
        for (int j = 0; j < list->count; ++j)
            list->points[j] = {curve.points[j].x, curve.points[j].y};
    };
    copy(source.horizontal, &path.x);
    copy(source.vertical, &path.y);
    path.width = source.envelopeWidth;
    path.height = source.envelopeHeight;
    return path;
}

// These texts are also what WriteSettings stores under "Type", so they must stay identical to the
// ones SurroundLayoutFromName compares.
const char* SurroundLayoutName(SurroundLayout layout)
{
    switch (layout) {
    case SurroundLayout::Surround51:
        return "Surround 5.1";
    case SurroundLayout::Surround71:
        return "Surround 7.1";
    default:
        return "Custom";
    }
}

// A null or unknown name counts as Custom.
SurroundLayout SurroundLayoutFromName(const char* name)
{
    if (name && std::strcmp(name, "Surround 5.1") == 0)
        return SurroundLayout::Surround51;
    if (name && std::strcmp(name, "Surround 7.1") == 0)
        return SurroundLayout::Surround71;
    return SurroundLayout::Custom;
}

// Drops all speakers, routing and selections, then spreads the sources evenly along the middle
// line: three sources in a panner of 400 stand at x = 100, 200 and 300, y = 200. The x and y in
// the source records are left alone, so a caller that wants them shown moves the points
// afterwards, as Restore does.
void KRSurroundModel::SetSources(std::vector<KRSurroundSource> list, int panSize)
{
    // The panner's tables have room for 64 sources; the command gives at most 31 + a file's channels.
    if (list.size() > size_t(kMaxSources))
        list.resize(kMaxSources);
    sources = std::move(list);
    // At least 1, so a source has a panner of some size to be placed in.
    panSize_ = std::max(panSize, 1);
    points_.clear();
    channels_.clear();
    lfeCount_ = 0;
    // An entry is a speaker's place in channels_, not a channel number; -1 means the source is
    // panned.
    assigned_.assign(sources.size(), -1);
    selectedSource = selectedSpeaker = -1;
    const int n = SourceCount();
    for (int i = 0; i < n; ++i)
        points_.push_back({Clamp16(int64_t(panSize_ / (n + 1)) * (i + 1)), Clamp16(panSize_ / 2)});
}

void KRSurroundModel::ResetEnvelopes(int width, int height)
{
    for (KRSurroundSource& s : sources) {
        s.envelopeWidth = width;
        s.envelopeHeight = height;
        for (KRCurvePoints* curve : {&s.horizontal, &s.vertical}) {
            // SetFlat takes no size, so the curve gets its own before the call.
            curve->width = CurveCoordinate(width);
            curve->height = CurveCoordinate(height);
            curve->SetFlat();
        }
    }
}

void KRSurroundModel::RoomOf(int index, double* x, double* y) const
{
    SurroundPannerToRoom(points_[size_t(index)].x, points_[size_t(index)].y, panSize_, panSize_, x, y);
}

// The index covers sources and speakers alike, and one out of range is ignored. Only the pixel
// point moves; the record's x and y follow at the next SyncRecords.
void KRSurroundModel::MovePoint(int index, int x, int y)
{
    if (index < 0 || index >= PointCount())
        return;
    points_[size_t(index)] = {Clamp16(x), Clamp16(y)};
}

void KRSurroundModel::MoveSourceToRoom(int source, double x, double y)
{
    if (source < 0 || source >= SourceCount())
        return;
    Point& p = points_[size_t(source)];
    SurroundRoomToPanner(x, y, panSize_, panSize_, &p.x, &p.y);
}

// Channel numbers and list places differ once an LFE speaker has been moved to the front, so the
// channel has to be searched for. An unused channel gives -1.
int KRSurroundModel::SpeakerOfChannel(int channel) const
{
    for (size_t k = 0; k < channels_.size(); ++k)
        if (channels_[k] == channel)
            return int(k);
    return -1;
}

// The new speaker takes the next free channel, which keeps the channels dense from 0. LFE speakers
// are inserted after the earlier LFE ones: adding three speakers, an LFE and two more leaves
// channels_ as 3, 0, 1, 2, 4, 5. At a limit nothing is changed.
KRSurroundModel::AddResult KRSurroundModel::AddSpeaker(int x, int y, bool lfe)
{
    if (SpeakerCount() >= kMaxSpeakers)
        return AddResult::SpeakerLimit;
    if (PointCount() >= kMaxPoints)
        return AddResult::PointLimit;
    const int channel = SpeakerCount();
    const Point p{Clamp16(x), Clamp16(y)};
    if (lfe) {
        // A point index, whereas assigned_ holds speaker indices. That is why the routing below is
        // compared with lfeCount_ and the selected speaker with this value.
        const int at = SourceCount() + lfeCount_;
        points_.insert(points_.begin() + at, p);
        channels_.insert(channels_.begin() + lfeCount_, channel);
        // Speaker indices at or after the insertion move up by one.
        for (int& a : assigned_)
            if (a >= lfeCount_)
                ++a;
        if (selectedSpeaker >= at)
            ++selectedSpeaker;
        // Raised last, because the insertions and both comparisons above need the old count.
        ++lfeCount_;
    } else {
        points_.push_back(p);
        channels_.push_back(channel);
    }
    return AddResult::Added;
}

KRSurroundModel::AddResult KRSurroundModel::AddSpeakerAtRoom(double x, double y, bool lfe)
{
    uint16_t px = 0, py = 0;
    SurroundRoomToPanner(x, y, panSize_, panSize_, &px, &py);
    return AddSpeaker(px, py, lfe);
}

// Closes the gap in the channel numbers as well as in the lists. Removing channel 1 from 3, 0, 1,
// 2 first lowers the higher channels to 2, 0, 1, 1 and then erases the third entry, leaving 2, 0,
// 1. The speaker's place is looked up before the renumbering, which would make the channel
// ambiguous.
bool KRSurroundModel::DeleteChannel(int channel)
{
    const int s = SpeakerOfChannel(channel);
    if (s < 0)
        return false;
    for (int& c : channels_)
        if (c > channel)
            --c;
    points_.erase(points_.begin() + PointOfSpeaker(s));
    channels_.erase(channels_.begin() + s);
    // LFE speakers fill the first lfeCount_ places, so the place alone tells which kind was
    // removed.
    if (s < lfeCount_)
        --lfeCount_;
    // A source routed to the removed speaker is panned again; the others keep
    // theirs (an index past the list would route to no channel at all).
    for (int& a : assigned_) {
        if (a == s)
            a = -1;
        else if (a > s)
            --a;
    }
    selectedSpeaker = -1;
    return true;
}

// Speakers follow the sources in points_, so cutting the list to the number of sources removes
// exactly them. The sources keep their positions and all become panned.
void KRSurroundModel::RemoveAllSpeakers()
{
    points_.resize(sources.size());
    channels_.clear();
    lfeCount_ = 0;
    selectedSpeaker = -1;
    std::fill(assigned_.begin(), assigned_.end(), -1);
}

// Replaces all speakers with a standard circle; Custom leaves the present ones as they are. A
// smaller count places only the first channels of the layout.
void KRSurroundModel::PlaceLayout(SurroundLayout which, int count)
{
    if (which == SurroundLayout::Custom)
        return;
    RemoveAllSpeakers();
    const bool is71 = which == SurroundLayout::Surround71;
    const double* angles = is71 ? kAngles71 : kAngles51;
    const int n = std::clamp(count, 0, is71 ? 8 : 6);
    const double halfW = panSize_ / 2.0, halfH = panSize_ / 2.0;
    for (int c = 0; c < n; ++c) {
        const double a = angles[c];
        // The exact comparison works because the marker is the same constant that stands in the
        // table, with no arithmetic in between.
        if (a == kLfe) {
            AddSpeaker(int(std::trunc(halfW)), int(std::trunc(0.125 * panSize_)), true);
        } else {
            // In a panner of 400 the 60 degree speaker gets x = 100 + 200 = 300 and y = 200 - 173
            // = 27. Each term is truncated on its own, and sine is subtracted because pixel y
            // grows downward.
            const int px = int(std::trunc(halfW * std::cos(a))) + int(std::trunc(halfW));
            const int py = int(std::trunc(halfH)) - int(std::trunc(std::sin(a) * halfH));
            AddSpeaker(px, py, false);
        }
    }
}

// Returns the first point whose surrounding square holds the position. Sources come first in the
// list, so a source lying on a speaker is the one picked up. tickedOnly skips unticked sources but
// never a speaker.
int KRSurroundModel::HitTest(int x, int y, bool tickedOnly) const
{
    for (int i = 0; i < PointCount(); ++i) {
        if (tickedOnly && i < SourceCount() && !sources[size_t(i)].selected)
            continue;
        if (std::abs(x - points_[size_t(i)].x) <= kHitRadius && std::abs(y - points_[size_t(i)].y) <= kHitRadius)
            return i;
    }
    return -1;
}

// Routes each ticked source to the first speaker within the hit radius, or back to panning when
// none is near. Unticked sources keep the routing they had.
void KRSurroundModel::ReassignSources()
{
    for (int i = 0; i < SourceCount(); ++i) {
        if (!sources[size_t(i)].selected)
            continue;
        int hit = -1;
        for (int k = 0; k < SpeakerCount() && hit < 0; ++k) {
            const Point& s = points_[size_t(PointOfSpeaker(k))];
            const Point& p = points_[size_t(i)];
            if (std::abs(s.x - p.x) <= kHitRadius && std::abs(s.y - p.y) <= kHitRadius)
                hit = k;
        }
        assigned_[size_t(i)] = hit;
    }
}

// Translates a speaker's place into its channel; -1 means panned. The source index is not checked,
// so callers pass a valid one.
int KRSurroundModel::AssignedChannel(int source) const
{
    const int k = assigned_[size_t(source)];
    return k >= 0 && k < SpeakerCount() ? channels_[size_t(k)] : -1;
}

// Brings the records up to date with the pixel points. Source records go by list index, speaker
// records by channel, because the speaker list is ordered with LFE first. Speaker weights are not
// touched.
void KRSurroundModel::SyncRecords()
{
    for (int i = 0; i < SourceCount(); ++i) {
        KRSurroundSource& s = sources[size_t(i)];
        RoomOf(i, &s.x, &s.y);
        s.assignedChannel = AssignedChannel(i);
    }
    for (int k = 0; k < SpeakerCount(); ++k) {
        KRSurroundSpeaker& s = speakers[channels_[size_t(k)]];
        RoomOf(PointOfSpeaker(k), &s.x, &s.y);
        s.lfe = k < lfeCount_;
    }
}

// The result is ordered by channel, so an index into it is an output channel and can be compared
// with AssignedChannel.
std::vector<SpeakerPosition> KRSurroundModel::SpeakerPositions() const
{
    std::vector<SpeakerPosition> out(static_cast<size_t>(SpeakerCount()));
    for (size_t c = 0; c < out.size(); ++c)
        out[c] = {0, speakers[c].x, speakers[c].y, speakers[c].weight, uint8_t(speakers[c].lfe ? 1 : 0)};
    return out;
}

// Always returns kMaxSpeakers values, zeros where there is no speaker. With no source selected it
// adds up all ticked, panned sources; with one selected it shows that source alone, ticked or not.
// Routed sources add nothing, since they bypass the panning.
std::vector<double> KRSurroundModel::DisplayGains() const
{
    std::vector<double> gains(kMaxSpeakers, 0.0);
    const std::vector<SpeakerPosition> positions = SpeakerPositions();
    if (positions.empty())
        return gains;
    std::vector<double> one(positions.size());
    auto add = [&](int i) {
        const KRSurroundSource& s = sources[size_t(i)];
        ComputeSpeakerGains(s.x, s.y, positions.data(), int(positions.size()), one.data(), Blur());
        for (size_t c = 0; c < one.size(); ++c)
            gains[c] += one[c];
    };
    if (selectedSource < 0) {
        for (int i = 0; i < SourceCount(); ++i)
            if (sources[size_t(i)].selected && assigned_[size_t(i)] < 0)
                add(i);
    } else if (selectedSource < SourceCount() && assigned_[size_t(selectedSource)] < 0) {
        add(selectedSource);
    }
    return gains;
}

void KRSurroundModel::CreateMix(LSoundSource& out) const
{
    CreateMixOver(out, false);
}

void KRSurroundModel::CreateWaveformMix(LSoundSource& out) const
{
    CreateMixOver(out, true);
}

// Builds one stream per ticked source that has audio, then sums them. A routed source goes to its
// single channel and ignores its position and envelopes; the others are panned over all speakers.
// The output is reset first, so it stays empty when there are no speakers or no usable sources.
void KRSurroundModel::CreateMixOver(LSoundSource& out, bool waveform) const
{
    out.Reset();
    const std::vector<SpeakerPosition> positions = SpeakerPositions();
    if (positions.empty() || sources.empty())
        return;
    std::vector<LSoundSource> streams;
    for (int i = 0; i < SourceCount(); ++i) {
        const KRSurroundSource& s = sources[size_t(i)];
        const LSoundSource& input = waveform ? SurroundWaveformStream(s) : s.stream;
        if (!s.selected || input.IsEmpty())
            continue;
        LSoundSource one;
        const int channel = AssignedChannel(i);
        if (channel >= 0) {
            ChannelPlaceProcess place(uint8_t(channel), uint8_t(positions.size()));
            place.CreateStream(one, input);
        } else {
            SurroundPannerProcess pan;
            pan.x = s.x;
            pan.y = s.y;
            pan.path = SurroundPathOf(s);
            pan.moving = s.panEnvelope ? 1 : 0;
            // Borrows the local vector, which lives until this method returns.
            pan.speakers = positions.data();
            pan.speaker_count = int8_t(positions.size());
            pan.height = Blur();
            pan.CreateStream(one, input);
        }
        streams.push_back(std::move(one));
    }
    if (streams.empty())
        return;
    // The array only points at the streams, so the vector must not change between here and the
    // call below.
    SourceArray array{streams.data(), int8_t(streams.size())};
    CreateSumSource(out, array);
}

// The order matters: SetSources clears speakers and routing, and SpeakerOfChannel can find a
// channel only once its speaker has been added.
void KRSurroundModel::Restore(std::vector<KRSurroundSource> list, const std::vector<KRSurroundSpeaker>& given,
                              double blur)
{
    // Only the routing depends on pixels here, and it comes back by channel.
    constexpr int kRestoreSize = 1024;
    SetSources(std::move(list), kRestoreSize);
    for (int i = 0; i < SourceCount(); ++i)
        MoveSourceToRoom(i, sources[size_t(i)].x, sources[size_t(i)].y);
    const int count = std::min(int(given.size()), int(kMaxSpeakers));
    for (int c = 0; c < count; ++c) {
        speakers[c] = given[size_t(c)];
        // Stops at the first refusal, so that record c and channel c stay in step.
        if (AddSpeakerAtRoom(given[size_t(c)].x, given[size_t(c)].y, given[size_t(c)].lfe) != AddResult::Added)
            break;
    }
    for (int i = 0; i < SourceCount(); ++i)
        assigned_[size_t(i)] = sources[size_t(i)].selected ? SpeakerOfChannel(sources[size_t(i)].assignedChannel) : -1;
    // The slider counts in percent: a blur of 0.25 becomes 25.
    blurSlider = blur * 100.0;
}

// Returns false and changes nothing when no "Type" was ever stored. Otherwise it fills the
// existing sources, adds no new ones, and rebuilds the speakers.
bool KRSurroundModel::ReadSettings(int envelopeWidth, int envelopeHeight)
{
    char key[kSettingKeySize];
    MakeSettingKey(key, kSection, "Type");
    if (!SettingExists(kSettingsCurrentUser, key))
        return false;
    char type[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kSection, "Type", "Custom", type);
    layout = SurroundLayoutFromName(type);

    // Five stored sources with three present reads three; a negative count reads none.
    const int n = std::min(std::max(0, ReadInt(kSection, "SourceNum", 0)), SourceCount());
    // Holds the channels until the speakers exist, since RemoveAllSpeakers below resets the
    // routing.
    std::vector<int32_t> storedChannel(sources.size(), -1);
    for (int i = 0; i < n; ++i) {
        KRSurroundSource& s = sources[size_t(i)];
        const std::string section = SourceSection(i);
        s.panEnvelope = ReadFlag(section, "PanEnvelope");
        s.selected = ReadFlag(section, "Selected");
        s.x = ReadFloat(section, "x", 0.0);
        s.y = ReadFloat(section, "y", 0.0);
        s.assignedChannel = storedChannel[size_t(i)] = ReadInt(section, "AssignedChannel", -1);
        s.envelopeHeight = ReadInt(section, "MaxHeight", s.envelopeHeight);
        s.envelopeWidth = ReadInt(section, "MaxWidth", s.envelopeWidth);
        MoveSourceToRoom(i, s.x, s.y);
        ReadEnvelope(i, "HorizontalPoints", &s.horizontal, envelopeWidth, envelopeHeight);
        ReadEnvelope(i, "VerticalPoints", &s.vertical, envelopeWidth, envelopeHeight);
    }

    const int32_t current = ReadInt(kSection, "CurrentSelectedSource", 0);
    // An index past the end falls back to the first source, or to -1 when there are none. A
    // negative one stays "none selected".
    selectedSource = current < 0 ? -1 : (current >= SourceCount() ? (SourceCount() ? 0 : -1) : current);

    RemoveAllSpeakers();
    const int32_t speakerNum = ReadInt(kSection, "SpeakerNum", 0);
    char init[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, kSection, "InitSpeakerPositions", "", init);
    // Anything but a stored "0" places a standard layout instead of the stored positions: 6
    // speakers give 5.1, 8 give 7.1. In that case the sources stay panned and the stored routing
    // is not applied.
    if (std::strcmp(init, "0") != 0) {
        PlaceLayout(speakerNum < 7 ? SurroundLayout::Surround51 : SurroundLayout::Surround71, speakerNum);
    } else {
        const int count = std::clamp(speakerNum, 0, int32_t(kMaxSpeakers));
        for (int c = 0; c < count; ++c) {
            const std::string section = SpeakerSection(c);
            KRSurroundSpeaker& s = speakers[c];
            s.lfe = ReadFlag(section, "LFE");
            s.weight = ReadFloat(section, "Weight", 0.0);
            s.x = ReadFloat(section, "x", 0.0);
            s.y = ReadFloat(section, "y", 0.0);
            // Speakers are added in stored order, so each one receives the channel number its
            // section was written under.
            AddSpeakerAtRoom(s.x, s.y, s.lfe);
        }
        // Routing comes back with the speakers it names.
        for (int i = 0; i < n; ++i)
            if (sources[size_t(i)].selected)
                assigned_[size_t(i)] = SpeakerOfChannel(storedChannel[size_t(i)]);
    }
    const int32_t speaker = ReadInt(kSection, "CurrentSelectedSpeaker", 0);
    // The setting holds a channel, while selectedSpeaker is an index into all points, hence the
    // two steps.
    const int k = speaker < 0 ? -1 : SpeakerOfChannel(speaker);
    selectedSpeaker = k < 0 ? -1 : PointOfSpeaker(k);

    panEnvelopes = ReadFlag(kSection, "PanEnvelopes");
    // Fractions are cut off before the range is applied: 37.8 becomes 37 and 140 becomes 100.
    blurSlider = std::clamp(std::trunc(ReadFloat(kSection, "SpatialBlur", 0.0)), 0.0, 100.0);
    weightSlider = std::clamp(std::trunc(ReadFloat(kSection, "SpatialWeight", 0.0)), 0.0, 100.0);
    return true;
}

// Writes positions and channels from the records, so SyncRecords has to run first for recent moves
// to be kept. Speaker sections are numbered by channel, which lets ReadSettings rebuild them in
// order.
void KRSurroundModel::WriteSettings() const
{
    const std::string top = kSection;
    WriteText(top, "Type", SurroundLayoutName(layout));
    WriteInt(top, "SourceNum", SourceCount());
    for (int i = 0; i < SourceCount(); ++i) {
        const KRSurroundSource& s = sources[size_t(i)];
        const std::string section = SourceSection(i);
        WriteFlag(section, "PanEnvelope", s.panEnvelope);
        WriteFlag(section, "Selected", s.selected);
        WriteFloat(section, "x", s.x);
        WriteFloat(section, "y", s.y);
        WriteInt(section, "AssignedChannel", s.assignedChannel);
        WriteInt(section, "MaxHeight", s.envelopeHeight);
        WriteInt(section, "MaxWidth", s.envelopeWidth);
        WriteEnvelope(i, "HorizontalPoints", s.horizontal);
        WriteEnvelope(i, "VerticalPoints", s.vertical);
    }
    WriteInt(top, "CurrentSelectedSource", selectedSource);
    WriteInt(top, "SpeakerNum", SpeakerCount());
    for (int c = 0; c < SpeakerCount(); ++c) {
        const std::string section = SpeakerSection(c);
        WriteFlag(section, "LFE", speakers[c].lfe);
        WriteFloat(section, "Weight", speakers[c].weight);
        WriteFloat(section, "x", speakers[c].x);
        WriteFloat(section, "y", speakers[c].y);
    }
    // Stored as a channel, because a point index would shift with the number of sources. With
    // three sources and channels_ of 3, 0, 1, 2, 4, 5, selected point 5 is place 2 and is stored
    // as channel 1.
    const int k = selectedSpeaker - SourceCount();
    WriteInt(top, "CurrentSelectedSpeaker", k >= 0 && k < SpeakerCount() ? channels_[size_t(k)] : -1);
    WriteFlag(top, "PanEnvelopes", panEnvelopes);
    WriteFloat(top, "SpatialBlur", blurSlider);
    WriteFloat(top, "SpatialWeight", weightSlider);
    // Tells ReadSettings to use the positions written above and not a standard layout.
    WriteText(top, "InitSpeakerPositions", "0");
}
