#pragma once

#include <QMetaType>
#include <QString>
#include <QtTest>

#include "engine/render/int_rect.h"

Q_DECLARE_METATYPE(IntRect)

// Failures print rectangles as (left, top, right, bottom).
namespace QTest {
template <>
inline char* toString(const IntRect& r) {
    return qstrdup(
        QString("(%1, %2, %3, %4)").arg(r.left).arg(r.top).arg(r.right).arg(r.bottom).toLatin1());
}
}  // namespace QTest
