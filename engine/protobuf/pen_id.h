#pragma once

#include <QString>

class Brush;

// The pen id of a stroke: the signed decimal text of stringHash31 over the
// serialised Brush that drew it. It keys the draft's brush table
// (BrushData.brushInfos), is stored in DrawLine.penId and travels to a team
// room as the number BrushMsg.certificate. Equal brushes share one pen id.
QString penIdOf(const Brush& brush);

// The pen id as the number sent in BrushMsg.certificate. False for a text that
// is not a 32-bit decimal integer (stroke records from elsewhere may hold any
// text).
bool certificateFromPenId(const QString& penId, int* certificate);

// The pen id under which a received BrushMsg is filed.
QString penIdFromCertificate(int certificate);
