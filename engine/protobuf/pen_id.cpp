#include "engine/protobuf/pen_id.h"

#include "engine/protobuf/BrushModel.pb.h"
#include "foundation/text_utils.h"

QString penIdOf(const Brush& brush) {
    // Brush has no map fields, so its serialisation is the same bytes every
    // time for equal records.
    return QString::number(stringHash31(brush.SerializeAsString()));
}

bool certificateFromPenId(const QString& penId, int* certificate) {
    bool ok = false;
    const int value = penId.toInt(&ok, 10);
    if (ok) {
        *certificate = value;
    }
    return ok;
}

QString penIdFromCertificate(int certificate) {
    return QString::number(certificate);
}
