/*
 * clear zeroes the whole capacity and reset allocates a new zeroed buffer; both set the count to
 * 0.
 */
#include "engine/render/float_list.h"

#include <algorithm>

FloatList::FloatList(int capacity) {
    reset(capacity);
}

void FloatList::clear() {
    std::fill(data_.get(), data_.get() + capacity_, 0.0f);
    count_ = 0;
}

void FloatList::reset(int capacity) {
    capacity_ = std::max(capacity, 0);
    data_.reset(new float[size_t(capacity_)]());
    count_ = 0;
}
