/*
 * Each Array starts with 100 zeroed floats and grows by doubling through grownCapacity, dropping
 * its old contents; outline lists grow the same way and are emptied on every reservation.
 */
#include "engine/render/vertex_array_pool.h"

#include <QtGlobal>
#include <limits>

namespace {

constexpr int kInitialCapacity = 100;

// Doubles `capacity` until it holds `wanted`; saturates instead of wrapping.
int grownCapacity(int capacity, int wanted) {
    // Counted in 64 bits so doubling cannot wrap; a capacity of 0 or below starts from 1. Example:
    // capacity 100, wanted 250 gives 200, then 400.
    qint64 c = capacity > 0 ? capacity : 1;
    while (c < wanted) {
        c *= 2;
    }
    return c > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(c);
}

}  // namespace

VertexArrayPool::Array::Array() : data(new float[kInitialCapacity]()), capacity(kInitialCapacity) {}

void VertexArrayPool::Array::reserve(int floats) {
    if (capacity >= floats) {
        return;
    }
    capacity = grownCapacity(capacity, floats);
    // The new block is not zeroed, unlike the constructor's.
    data.reset(new float[size_t(capacity)]);
}

VertexArrayPool::VertexArrayPool() = default;

VertexArrayPool* VertexArrayPool::instance() {
    static VertexArrayPool* pool = new VertexArrayPool;
    return pool;
}

void VertexArrayPool::reserveOutlineLists(int minFloats, int count) {
    // Lists at or beyond count are left untouched.
    const int lists = count < kOutlineLists ? count : kOutlineLists;
    for (int i = 0; i < lists; ++i) {
        FloatList& list = outlineLists_[size_t(i)];
        if (list.capacity() < minFloats) {
            list.reset(grownCapacity(list.capacity(), minFloats));
        }
        list.clear();
    }
}

FloatList* VertexArrayPool::outlineList(int index) {
    if (index < 0 || index >= kOutlineLists) {
        return nullptr;
    }
    return &outlineLists_[size_t(index)];
}
