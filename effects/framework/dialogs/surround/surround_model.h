#pragma once

// What the surround editor works on: the sources and speakers, the room
// (-1..+1 both ways, y to the front, listener at 0, 0) and the square panner
// in pixels (y down), the speakers' channel numbers and the stored settings
// of "SurroundSoundEdit". The panner's points run sources first, then LFE
// speakers, then normal speakers. A speaker's channel number is its output
// channel and the index of its record in the speaker array; deleting a
// speaker lowers the numbers above it without moving the records, so a
// renumbered speaker takes the weight stored under its new number.

#include "audio/stream/sound_source.h"
#include "audio/stream/surround.h"
#include "effects/framework/curve_points.h"

#include <cstdint>
#include <string>
#include <vector>

struct KRSurroundSource
{
    double x = 0.0, y = 0.0;
    LSoundSource stream;
    // The same sound on a stream of its own for the waveform worker, which
    // runs while the player reads the mix over `stream`; empty where nothing
    // plays beside the worker (the worker then reads `stream`).
    LSoundSource waveform;
    std::string path;
    std::string name;
    KRCurvePoints vertical;   // drives y
    KRCurvePoints horizontal; // drives x
    int32_t envelopeWidth = 0;
    int32_t envelopeHeight = 0;
    bool panEnvelope = false;
    bool selected = true;
    int32_t assignedChannel = -1;
};

// The stream the waveform worker reads of a source.
inline const LSoundSource& SurroundWaveformStream(const KRSurroundSource& s)
{
    // A source made without one holds the null stream there.
    return s.waveform.IsEmpty() || s.waveform->GetStatus() != kStreamOk ? s.stream : s.waveform;
}

struct KRSurroundSpeaker
{
    double x = 0.0, y = 0.0;
    double weight = 1.0;
    bool lfe = false;
};

// trunc(32.5 x average character width + 0.5).
int SurroundPanSize(double averageCharWidth);
// px = trunc(W (x + 1)) / 2, py = trunc(H (1 - y)) / 2, halved in integers;
// held within 0..65535.
void SurroundRoomToPanner(double x, double y, int w, int h, uint16_t* px, uint16_t* py);
// x = 2 (px - W/2) / W, y = 2 (H/2 - py) / H, W/2 and H/2 integer halves.
void SurroundPannerToRoom(int px, int py, int w, int h, double* x, double* y);

// (h - y(t)) / h of one envelope at column t, h = height / 2; 0 for an
// envelope of fewer than two points or a zero height.
double EvaluatePanEnvelope(const KRCurvePoints& curve, double t, int32_t height);
// The record as the mixing streams take it.
SurroundPath SurroundPathOf(const KRSurroundSource& source);

enum class SurroundLayout
{
    Custom,
    Surround51,
    Surround71,
};
// "Custom", "Surround 5.1", "Surround 7.1"; an unknown text is Custom.
const char* SurroundLayoutName(SurroundLayout layout);
SurroundLayout SurroundLayoutFromName(const char* name);

class KRSurroundModel
{
public:
    static constexpr int kMaxSpeakers = 32;
    static constexpr int kMaxPoints = 63;
    static constexpr int kMaxSources = 64;
    static constexpr int kHitRadius = 10;

    enum class AddResult
    {
        Added,
        SpeakerLimit, // 32 speakers already: the caller says so
        PointLimit,   // the 64th point: silently not added
    };

    struct Point
    {
        uint16_t x = 0, y = 0;
    };

    // Sources evenly along the middle: source i at (trunc(s / (n + 1)) (i + 1), s / 2).
    void SetSources(std::vector<KRSurroundSource> sources, int panSize);
    int PanSize() const { return panSize_; }

    // Every source's envelope box becomes width x height with both envelopes flat.
    void ResetEnvelopes(int width, int height);

    int SourceCount() const { return int(sources.size()); }
    int SpeakerCount() const { return int(points_.size()) - SourceCount(); }
    int LfeCount() const { return lfeCount_; }
    int PointCount() const { return int(points_.size()); }
    const Point& PointAt(int index) const { return points_[size_t(index)]; }
    // Room position of a panner point.
    void RoomOf(int index, double* x, double* y) const;
    void MovePoint(int index, int x, int y);
    void MoveSourceToRoom(int source, double x, double y);

    // Speaker k in panner order (0 = the first LFE speaker).
    int ChannelOf(int speaker) const { return channels_[size_t(speaker)]; }
    bool IsLfe(int speaker) const { return speaker < lfeCount_; }
    // The speaker (in panner order) with that channel number, -1 none.
    int SpeakerOfChannel(int channel) const;
    int PointOfSpeaker(int speaker) const { return SourceCount() + speaker; }

    // A new speaker at pixel (x, y) gets the next channel number; an LFE
    // speaker goes after the last LFE speaker, a normal one at the end.
    AddResult AddSpeaker(int x, int y, bool lfe);
    AddResult AddSpeakerAtRoom(double x, double y, bool lfe);
    // Removes the speaker with that channel number and lowers the numbers above
    // it; the speaker array is left as it is. False when there is none.
    bool DeleteChannel(int channel);
    void RemoveAllSpeakers();
    // Removes every speaker and places min(count, 6) or min(count, 8) by the
    // layout's angle table, channel numbers in table order.
    void PlaceLayout(SurroundLayout layout, int count);

    // The first point in panner order within the hit radius in x and y
    // (inclusive), -1 none. With tickedOnly the unticked sources are skipped.
    int HitTest(int x, int y, bool tickedOnly) const;
    // Each ticked source routed to the first speaker within the hit radius,
    // -1 none; unticked sources keep theirs.
    void ReassignSources();
    // Speaker index in panner order a source is routed to, -1 none.
    int AssignedSpeaker(int source) const { return assigned_[size_t(source)]; }
    int AssignedChannel(int source) const;

    // The speaker array entries of the current speakers take their points'
    // room positions and LFE flags; the sources take theirs and their routing.
    void SyncRecords();
    // The array of the mixing streams, by channel, after SyncRecords.
    std::vector<SpeakerPosition> SpeakerPositions() const;
    // Gains by channel: with no source selected the sum over the ticked,
    // unrouted sources; with one selected its own, or 0 when routed.
    std::vector<double> DisplayGains() const;

    // The mix of the ticked sources, one channel per speaker: a routed source
    // on its speaker's channel, the others panned (by their envelopes when
    // theirs are on), the LFE fed nothing. Empty with no speaker or nothing
    // ticked. Call after SyncRecords.
    void CreateMix(LSoundSource& out) const;
    // The same mix over the sources' waveform streams.
    void CreateWaveformMix(LSoundSource& out) const;

    // The editor's answer as a model again, for the mix: the sources at their
    // room positions with their routing by channel, the speakers by channel.
    void Restore(std::vector<KRSurroundSource> sources, const std::vector<KRSurroundSpeaker>& speakers,
                 double blur);

    // Reading and writing "SurroundSoundEdit". Read keeps what the store lacks
    // and does nothing past the sources when it holds no "Type". envelopeWidth
    // and envelopeHeight are the editor's current box (the read defaults).
    // Returns false when there was no "Type".
    bool ReadSettings(int envelopeWidth, int envelopeHeight);
    void WriteSettings() const;

    std::vector<KRSurroundSource> sources;
    KRSurroundSpeaker speakers[kMaxSpeakers];
    SurroundLayout layout = SurroundLayout::Custom;
    int selectedSource = -1;
    int selectedSpeaker = -1; // index in panner order
    bool panEnvelopes = false;
    double blurSlider = 0.0;   // 0..100
    double weightSlider = 0.0; // 0..100

    double Blur() const { return blurSlider / 100.0; }

private:
    void CreateMixOver(LSoundSource& out, bool waveform) const;

    int panSize_ = 0;
    std::vector<Point> points_;
    std::vector<int> channels_; // per speaker in panner order
    std::vector<int> assigned_; // per source
    int lfeCount_ = 0;
};
