#pragma once

// The surround editor's room seen from above: a polar grid around the
// listener, the speakers as loudspeaker symbols facing the centre with a line
// showing each one's gain, and the ticked sources as discs. Sources and
// speakers are picked and dragged with the mouse; a ticked source dropped
// within reach of a speaker is routed to it. Messages to the owner: 67 (x, y)
// before a dragged point moves, 71 (old, new) when the selected source
// changes, 73 (old, new point index) when the selected speaker changes, and
// the base's 102 (x, y) on release. The model holds the points, selections,
// channel numbers and routing; the owner keeps the gains up to date.

#include "effects/framework/dialogs/surround/surround_model.h"
#include "effects/framework/graphs/curve_graph.h"

#include <cstdint>
#include <vector>

inline constexpr int32_t kPannerSourceMessage = 71;
inline constexpr int32_t kPannerSpeakerMessage = 73;

class KRSurroundPannerView : public KRCurveGraph
{
public:
    explicit KRSurroundPannerView(KRSurroundModel* model);

    void OnMouseMove(int x, int y) override;
    void OnLButtonDown(int x, int y) override;
    // Points are never removed in the panner.
    void OnRButtonDown(int, int) override {}

    // The buttons' speakers: added at (x, y); with drag on the new speaker
    // follows the pointer until the next release. The model's answer.
    KRSurroundModel::AddResult AddSpeaker(int x, int y, bool lfe, bool drag);

    // Gains by channel number, as the owner computed them.
    std::vector<double> gains = std::vector<double>(KRSurroundModel::kMaxSpeakers, 0.0);
    int32_t draggedPoint = -1;
    char coordinateText[32] = {};

    // The six corners of a speaker's symbol at (px, py) facing the centre,
    // for an average character width.
    void SpeakerSymbol(int px, int py, double charWidth, LPoint out[6]) const;

protected:
    void DrawContent(LPaintContext& c) override;

private:
    void OnDragPoint(int index, int x, int y);
    void OnHover(int x, int y);
    void DrawBackground(LPaintContext& c);
    void DrawPoints(LPaintContext& c);
    void DrawCoordinateText(LPaintContext& c);
    double CharWidth() const;

    KRSurroundModel* model_;
};
