/*
 * Frees every brush slot the package holds when the package is destroyed.
 */
#include "engine/api/brush_package.h"

#include "engine/protobuf/BrushModel.pb.h"

BrushPackage::~BrushPackage() {
    qDeleteAll(brushes);
}
