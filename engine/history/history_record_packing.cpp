/*
 * Builds the protobuf payloads of history entries. packAction returns a newly allocated Any
 * holding the message, packed directly or wrapped with user, key and frame through wrapRecord.
 * fillDeformationAction copies a transform's points, layer, parameters and flags into a
 * DeformationAction, which the writers then pack.
 */
#include "engine/history/history_record_packing.h"

#include <google/protobuf/any.pb.h>

#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "engine/render/layer.h"

google::protobuf::Any* packAction(const google::protobuf::Message& message, bool wrap, int key,
                                  int userId, int frameId) {
    // The returned Any is heap-allocated here, and the caller receives it to file.
    auto* action = new google::protobuf::Any;
    *action = wrap ? wrapRecord(message, userId, key, frameId) : packRecord(message);
    return action;
}

void fillDeformationAction(DeformationAction* action, const Layer& layer, int type,
                           const std::vector<DPoint>& points, DeformationParams* params,
                           bool newLayer, const QString& newLayerId, int version) {
    // Clearing first makes a refill replace the earlier points instead of appending to them.
    action->clear_points();
    for (const DPoint& p : points) {
        MsgPoint* point = action->add_points();
        point->set_x(float(p.x));
        point->set_y(float(p.y));
    }
    action->set_layerid(layer.id());
    action->set_type(type);
    action->set_layeropacity(layer.opacity());
    if (params) {
        // With a null params the record keeps whatever parameters it already had.
        action->set_allocated_deforparams(params);
    }
    action->set_newlayer(newLayer);
    action->set_newlayerid(newLayerId.toStdString());
    action->set_version(version);
}
