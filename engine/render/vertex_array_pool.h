#pragma once

#include <array>
#include <memory>

#include "engine/render/float_list.h"

// Process-wide growable float arrays in which the dab, outline and leaf-pen
// passes build their vertex data, so a stroke allocates nothing per dab. Arrays
// only grow (by doubling) and their contents do not survive a growth: every
// caller refills after reserving. Plain CPU memory, no GL.
class VertexArrayPool {
public:
    static constexpr int kOutlineLists = 8;

    VertexArrayPool();
    // The pool every canvas and preview shares; never destroyed.
    static VertexArrayPool* instance();

    void reservePositions(int floats) { positions_.reserve(floats); }
    void reserveTexCoords(int floats) { texCoords_.reserve(floats); }
    void reserveTexOffsets(int floats) { texOffsets_.reserve(floats); }
    void reserveHalfLineWidths(int floats) { halfLineWidths_.reserve(floats); }
    void reservePointNumbers(int floats) { pointNumbers_.reserve(floats); }
    void reserveDabCorners(int floats) { dabCorners_.reserve(floats); }
    // Prepares the first min(count, 8) outline lists for at least minFloats
    // floats each and empties them.
    void reserveOutlineLists(int minFloats, int count);

    float* positions() { return positions_.data.get(); }
    float* texCoords() { return texCoords_.data.get(); }
    float* texOffsets() { return texOffsets_.data.get(); }
    float* halfLineWidths() { return halfLineWidths_.data.get(); }
    float* pointNumbers() { return pointNumbers_.data.get(); }
    // Interleaved dab corners (DabPlacer::CornerStream).
    float* dabCorners() { return dabCorners_.data.get(); }
    int positionsCapacity() const { return positions_.capacity; }
    int texCoordsCapacity() const { return texCoords_.capacity; }
    int texOffsetsCapacity() const { return texOffsets_.capacity; }
    int halfLineWidthsCapacity() const { return halfLineWidths_.capacity; }
    int pointNumbersCapacity() const { return pointNumbers_.capacity; }
    FloatList* outlineList(int index);

private:
    struct Array {
        Array();
        void reserve(int floats);
        std::unique_ptr<float[]> data;
        int capacity;
    };

    Array positions_;
    Array texCoords_;
    Array texOffsets_;
    Array halfLineWidths_;
    Array pointNumbers_;
    Array dabCorners_;
    std::array<FloatList, kOutlineLists> outlineLists_;
};
