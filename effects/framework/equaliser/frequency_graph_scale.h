#pragma once

// The axes of a frequency-response graph: labelled frequencies and levels
// and their grid lines.

#include <cstdint>

class FrequencyGraphScale
{
public:
    virtual ~FrequencyGraphScale() = default;
    virtual int FrequencyLabelCount() const;
    virtual float FrequencyLabel(int i) const; // Hz
    virtual int FrequencyGridCount() const;
    virtual float FrequencyGrid(int i) const; // Hz
    virtual int LevelLabelCount() const;
    virtual int32_t LevelLabel(int i) const; // dB
    virtual int LevelGridCount() const;
    virtual float LevelGrid(int i) const; // dB
};
