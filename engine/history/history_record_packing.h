#pragma once

#include <QString>
#include <vector>

#include "engine/render/dpoint.h"

class DeformationAction;
class DeformationParams;
class Layer;
namespace google {
namespace protobuf {
class Any;
class Message;
}  // namespace protobuf
}  // namespace google

// A new history action: the message packed directly, or, with `wrap`, inside
// a PaintMsg {userId, key, msg, frameId}.
google::protobuf::Any* packAction(const google::protobuf::Message& message, bool wrap, int key,
                                  int userId, int frameId);

// Fills the record of a transform: the corner points (as floats), the layer
// and its opacity, the transform kind (0 picture, 1 text, 2 layer, 3
// selection), the deformation parameters (ownership taken; the previous ones
// are freed), the new-layer flag and id, and the version. md5 and
// canNotRedoInfos stay unset.
void fillDeformationAction(DeformationAction* action, const Layer& layer, int type,
                           const std::vector<DPoint>& points, DeformationParams* params,
                           bool newLayer, const QString& newLayerId, int version);
