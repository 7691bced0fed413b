#pragma once
// A growable sequence of floats used to morph between stored tables: a table
// appends its values into one and reads them back later.
#include <vector>

class QLMorphChunk {
public:
    void append(float v) { values.push_back(v); }
    unsigned size() const { return static_cast<unsigned>(values.size()); }
    float& operator[](unsigned i) { return values[i]; }
    const float& operator[](unsigned i) const { return values[i]; }

    std::vector<float> values;
};
