/*
 * Converts between integer slider positions and filter parameter values, and holds the fixed table
 * of the thirteen filter pages. A row spans (maximum - minimum) * stepsPerUnit positions,
 * truncated to an int, and valueOf maps a position back. The table is built once on the first call
 * to page and indexed by type.
 */
#include "ui/dialogs/filter_rules.h"

#include <QVector>
#include <cmath>

namespace filter_rules {

int positions(float minimum, float maximum, int stepsPerUnit) {
    // Example: the hue row 0..2π at 628 steps gives trunc(6.2831855 * 628) = trunc(3945.8) = 3945
    // positions.
    return int(std::trunc((double(maximum) - double(minimum)) * stepsPerUnit));
}

int positionOf(float value, float minimum, int stepsPerUnit) {
    // Truncation puts a value that falls between steps on the lower position; the brightness row
    // -1..1 at 200 steps maps 0 to (0 + 1) * 200 = 200.
    return int(std::trunc((double(value) - double(minimum)) * stepsPerUnit));
}

float valueOf(int position, float minimum, int stepsPerUnit) {
    // Inverse of positionOf: position 200 on the -1..1 row at 200 steps gives 200 / 200 - 1 = 0.
    return float(double(position) / stepsPerUnit + double(minimum));
}

int wholeValue(float value) {
    // Truncates toward zero, so 2.9 becomes 2 and -2.9 becomes -2.
    return int(std::trunc(value));
}

bool keepsWholeValues(int type) {
    return type == 1 || type == 4 || type == 6 || type == 8;
}

const Page& page(int type) {
    // A function-local static: the lambda runs once, and every later call returns a reference into
    // the same vector.
    static const QVector<Page> pages = [] {
        const float twoPi = float(2 * M_PI);
        const QColor mid(211, 211, 211);
        QVector<Page> p;
        p << Page{0, QStringLiteral("亮度转透明度"), {}};
        p << Page{1, QStringLiteral("高斯模糊"), {{QStringLiteral("模糊度"), 0, 15, 1, 0, {}}}};
        p << Page{2,
                  QStringLiteral("色相/饱和度/明度/对比度"),
                  {{QStringLiteral("色相"), 0, twoPi, 628, 0, {}},
                   {QStringLiteral("饱和度"), 0, 2, 200, 1, {}},
                   {QStringLiteral("明度"), -1, 1, 200, 0, {}},
                   {QStringLiteral("对比度"), 0, 2, 200, 1, {}}}};
        p << Page{3,
                  QStringLiteral("网格/线稿"),
                  {{QStringLiteral("轮廓宽度"), 0.1f, 3, 100, 1, {}},
                   {QStringLiteral("网格间距"), 5, 100, 100, 10, {}}}};
        p << Page{4, QStringLiteral("颗粒"), {{QStringLiteral("强度"), 0, 60, 100, 15, {}}}};
        p << Page{5,
                  QStringLiteral("发光"),
                  {{QStringLiteral("发光度"), 0, 1, 100, 0.6f, {}},
                   {QStringLiteral("扩散度"), 5, 20, 100, 5, {}}}};
        p << Page{6, QStringLiteral("马赛克"), {{QStringLiteral("大小"), 0, 60, 1, 0, {}}}};
        p << Page{7, QStringLiteral("反相"), {}};
        p << Page{8, QStringLiteral("锐化"), {{QStringLiteral("锐化度"), 0, 3, 100, 0, {}}}};
        p << Page{9, QStringLiteral("色散"), {{QStringLiteral("强度"), 0, 20, 100, 15, {}}}};
        p << Page{10, QStringLiteral("油画"), {{QStringLiteral("强度"), 0, 10, 10, 2.5f, {}}}};
        p << Page{11, QStringLiteral("浮雕"), {{QStringLiteral("强度"), 0, 3, 10, 0, {}}}};
        // Each colour-balance row's groove runs from the complementary colour through light grey
        // to the primary, matching its -1..1 range with 0 in the middle.
        p << Page{
            12,
            QStringLiteral("色彩平衡"),
            {{QStringLiteral("红"), -1, 1, 200, 0, {QColor(0, 255, 255), mid, QColor(255, 0, 0)}},
             {QStringLiteral("绿"), -1, 1, 200, 0, {QColor(255, 0, 255), mid, QColor(0, 255, 0)}},
             {QStringLiteral("蓝"), -1, 1, 200, 0, {QColor(255, 255, 0), mid, QColor(0, 0, 255)}}}};
        return p;
    }();
    // qBound pins the type, so -3 gives page 0 and 20 gives page 12.
    return pages.at(qBound(0, type, kPageCount - 1));
}

}  // namespace filter_rules
