#include "effects/framework/dialogs/pitch_speed_profile.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const kNames[kPitchSpeedBuiltInPresets] = {
    "Select Preset", "Fast to Slow", "Slow to Fast", "Speed Up All", "Slow Down All", "0 to 20% increase",
    "0 to 10% decrease",
};

} // namespace

double ProfileSpeedFactor(uint16_t y, uint16_t height)
{
    if (height == 0)
        return 1.0;
    const double v = double(y) / double(height);
    // The half towards double speed is twice as steep as the other.
    return v < 0.5 ? 2.0 - 2.0 * v : 1.5 - v;
}

int64_t ProfileFrame(uint16_t x, uint16_t width, int64_t length)
{
    if (width == 0)
        return 0;
    return int64_t(std::trunc(double(x) / double(width) * double(length)));
}

std::vector<ProfilePoint> CollectProfilePoints(const KRCurvePoints& curve, uint16_t width, uint16_t height,
                                               int64_t length)
{
    std::vector<ProfilePoint> points;
    if (width == 0 || height == 0 || length <= 0)
        return points;
    const uint64_t n = std::min<uint64_t>(curve.count, KRCurvePoints::kSlots);
    for (uint64_t i = 0; i < n; ++i)
        points.push_back({ProfileFrame(curve.points[i].x, width, length),
                          ProfileSpeedFactor(curve.points[i].y, height)});
    return points;
}

bool ApplyFactoryProfile(KRCurvePoints* curve, int32_t index)
{
    if (!curve || index < 0 || index >= kPitchSpeedBuiltInPresets)
        return false;
    const uint16_t w = curve->width, h = curve->height, half = uint16_t(h / 2);
    const KRCurvePoint shapes[kPitchSpeedBuiltInPresets][2] = {
        {{0, half}, {w, half}},
        {{0, 0}, {w, h}},
        {{0, h}, {w, 0}},
        {{0, 0}, {w, 0}},
        {{0, h}, {w, h}},
        {{0, half}, {w, uint16_t(2 * h / 5)}},
        {{0, half}, {w, uint16_t(3 * h / 5)}},
    };
    curve->count = 2;
    curve->points[0] = shapes[index][0];
    curve->points[1] = shapes[index][1];
    return true;
}

const char* FactoryProfileName(int32_t index)
{
    return index >= 0 && index < kPitchSpeedBuiltInPresets ? kNames[index] : nullptr;
}

int32_t ProfileEditorHeightPoints(double backingScale)
{
    const int64_t d = int64_t(std::trunc(backingScale * 72.0));
    if (d < 96)
        return 250;
    if (d < 120)
        return 390;
    if (d < 144)
        return 270;
    return 176;
}

void SetProfilePresetPoints(KRCurvePoints* curve, const std::vector<int32_t>& xs, const std::vector<int32_t>& ys)
{
    if (!curve)
        return;
    // A stored preset may hold more points than the record has places.
    const size_t n = std::min({xs.size(), ys.size(), size_t(KRCurvePoints::kSlots)});
    for (size_t i = 0; i < n; ++i)
        curve->points[i] = {uint16_t(xs[i]), uint16_t(ys[i])};
    curve->count = n;
}

std::string PitchSpeedProfilePath()
{
    return CurveFilePath(kPitchSpeedProfileFile);
}

void LoadPitchSpeedProfile(KRCurvePoints* curve)
{
    const std::string path = PitchSpeedProfilePath();
    ReadCurveFile(curve, path.empty() ? nullptr : path.c_str());
}

bool SavePitchSpeedProfile(const KRCurvePoints& curve)
{
    const std::string path = PitchSpeedProfilePath();
    return !path.empty() && WriteCurveFile(curve, path.c_str());
}
