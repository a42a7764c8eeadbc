#pragma once

#include <QString>

// A small record that writes itself as compact JSON text.
class ZovJsonObject {
public:
    virtual ~ZovJsonObject() = default;
    virtual QString toJson() const = 0;
};
