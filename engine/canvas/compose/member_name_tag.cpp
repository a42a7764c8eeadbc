/*
 * Destroying a tag drops its label surface, which needs the canvas context current.
 */
#include "engine/canvas/compose/member_name_tag.h"

#include "engine/render/paint_surface.h"

MemberNameTag::MemberNameTag() = default;

MemberNameTag::~MemberNameTag() {
    dropLabel();
}

void MemberNameTag::dropLabel() {
    label.reset();
}
