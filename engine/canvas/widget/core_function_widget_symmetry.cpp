// The symmetry settings of the local painter, forwarded to the guide; every
// command recomposes the whole canvas so the guide shows at once.

#include "engine/canvas/deform/mirror_controller.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/rules/paint_rules.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/protobuf/DrawModel.pb.h"

int CoreFunctionWidget::mirrorType() const {
    const MirrorController* m = memberTable_->mirror;
    return m && m->info() ? m->info()->mirrortype() : 0;
}

int CoreFunctionWidget::mirrorSectionCount() const {
    const MirrorController* m = memberTable_->mirror;
    return m && m->info() ? m->info()->sectioncount() : 0;
}

bool CoreFunctionWidget::isMirrorGuideLocked() const {
    return memberTable_->mirror && memberTable_->mirror->locked();
}

void CoreFunctionWidget::setMirrorAxis(int type, bool on) {
    if (MirrorController* m = memberTable_->mirror) {
        m->info()->set_mirrortype(paintrules::mirrorTypeAfter(m->info()->mirrortype(), type, on));
    }
    composeRegion(nullptr, localMemberKey_);
    requestRedraw();
}

void CoreFunctionWidget::setMirrorSectionCount(int count) {
    // The toolbar offers 2 to 8; the guide holds its own limits when it draws.
    if (MirrorController* m = memberTable_->mirror) {
        m->info()->set_sectioncount(count);
    }
    composeRegion(nullptr, localMemberKey_);
    requestRedraw();
}

void CoreFunctionWidget::setMirrorGuideVisible(bool on) {
    if (MirrorController* m = memberTable_->mirror) {
        m->setActive(on);
    }
    composeRegion(nullptr, localMemberKey_);
    requestRedraw();
}

void CoreFunctionWidget::toggleMirrorGuideLock() {
    if (MirrorController* m = memberTable_->mirror) {
        m->setLocked(!m->locked());
    }
    composeRegion(nullptr, localMemberKey_);
    requestRedraw();
}
