#pragma once

#include <memory>

// A growable list of floats whose caller reserves room before pushing: the
// leaf pen's outline of one symmetry copy, refilled on every draw.
class FloatList {
public:
    explicit FloatList(int capacity = 100);

    // Appends one value; the caller has reserved room (a full list drops it).
    void push(float value) {
        if (count_ < capacity_) {
            data_[count_++] = value;
        }
    }
    const float* data() const { return data_.get(); }
    float* data() { return data_.get(); }
    int count() const { return count_; }
    int capacity() const { return capacity_; }
    int elementSize() const { return int(sizeof(float)); }
    // Zeros over the whole capacity, count 0.
    void clear();
    // A new zero-filled buffer of `capacity`, count 0.
    void reset(int capacity);

private:
    std::unique_ptr<float[]> data_;
    int capacity_ = 0;
    int count_ = 0;
};
