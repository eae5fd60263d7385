#pragma once

// What the curve-point graph tests share: point records of the graphs' test
// size and the owner that records the messages a graph sends.

#include "effects/framework/curve_points.h"
#include "toolkit/window/base/command_routing.h"

#include <cstdint>
#include <vector>

namespace curvetest {

constexpr int kW = 200, kH = 100;

struct Pt
{
    int x, y;
    bool operator==(const Pt&) const = default;
};

struct Message
{
    int32_t id;
    int64_t p1, p2;
    bool operator==(const Message&) const = default;
};

struct Listener : LWindowEventHandler
{
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override { messages.push_back({id, p1, p2}); }
    int Count(int32_t id) const
    {
        int n = 0;
        for (const Message& m : messages)
            n += m.id == id;
        return n;
    }
    // The messages other than those with this id.
    std::vector<Message> Without(int32_t id) const
    {
        std::vector<Message> out;
        for (const Message& m : messages)
            if (m.id != id)
                out.push_back(m);
        return out;
    }
    std::vector<Message> messages;
};

// A record of kW x kH holding pts.
inline KRCurvePoints Curve(const std::vector<Pt>& pts)
{
    KRCurvePoints c;
    c.width = kW;
    c.height = kH;
    c.count = pts.size();
    for (size_t i = 0; i < pts.size(); ++i)
        c.points[i] = {uint16_t(pts[i].x), uint16_t(pts[i].y)};
    return c;
}

inline std::vector<Pt> PointsOf(const KRCurvePoints& c)
{
    std::vector<Pt> out;
    for (uint64_t i = 0; i < c.count; ++i)
        out.push_back({c.points[i].x, c.points[i].y});
    return out;
}

} // namespace curvetest
