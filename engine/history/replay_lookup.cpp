// What records name: the layers they apply to and the picture files they
// place. Ids and digests come from drafts and team rooms, so they are checked
// before anything is looked up or made.
#include <QDebug>

#include "engine/history/replay_manager.h"
#include "engine/protobuf/record_validators.h"
#include "foundation/file_utils.h"

Layer* ReplayManager::layerFor(int memberKey, const std::string& layerId) {
    if (!canvas_) {
        return nullptr;
    }
    if (!validators::isSafeId(QString::fromStdString(layerId))) {
        qWarning() << "ReplayManager: a record naming no valid layer id was dropped";
        return nullptr;
    }
    if (Layer* layer = canvas_->findLayer(memberKey, layerId)) {
        return layer;
    }
    Layer* layer = canvas_->appendLayer(memberKey, layerId);
    if (!layer) {
        qWarning() << "ReplayManager: a record naming a new layer past the layer limit was dropped";
    }
    return layer;
}

bool ReplayManager::fileDigestDiffers(const QString& path, const QString& md5) {
    if (md5.isEmpty()) {
        return false;
    }
    const QString actual = fileMd5Hex(path);
    return !actual.isEmpty() && actual != md5;
}
