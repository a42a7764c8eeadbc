#pragma once

#include <QColor>
#include <QList>
#include <QString>

// Parameter rows of the filter pages: each row maps integer slider positions
// to values with a fixed number of steps per unit, and each page sends its
// values to the work in its own form.
namespace filter_rules {

// trunc((maximum - minimum) * stepsPerUnit), in double from the float bounds.
int positions(float minimum, float maximum, int stepsPerUnit);
// trunc((value - minimum) * stepsPerUnit).
int positionOf(float value, float minimum, int stepsPerUnit);
// position / stepsPerUnit + minimum, computed in double, stored as a float.
float valueOf(int position, float minimum, int stepsPerUnit);
// The value as a page that keeps whole numbers stores and sends it.
int wholeValue(float value);

struct Row {
    QString label;
    float minimum;
    float maximum;
    int stepsPerUnit;
    float value;           // default
    QList<QColor> colors;  // gradient groove; empty for a plain row
};

struct Page {
    int type;
    QString title;
    QList<Row> rows;
};

constexpr int kPageCount = 13;
// The page of filter type 0..12 (the Filter menu's order).
const Page& page(int type);

// Pages whose rows keep whole values (Gaussian blur, grain, mosaic, sharpen).
bool keepsWholeValues(int type);

}  // namespace filter_rules
