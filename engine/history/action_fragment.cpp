/*
 * Implements the history entry. It holds its record through a shared pointer, builds the entry's
 * cache file names from its number, and creates the photo id only when first asked.
 */
#include "engine/history/action_fragment.h"

#include <google/protobuf/any.pb.h>
#include <QUuid>

ActionFragment::ActionFragment(const IntRect& rect, qint32 number, google::protobuf::Any* action)
    : action_(action), rect_(rect), number_(number) {}

ActionFragment::ActionFragment(qint32 number, google::protobuf::Any* action)
    : ActionFragment(IntRect(), number, action) {}

ActionFragment::~ActionFragment() = default;

void ActionFragment::setAction(google::protobuf::Any* action) {
    action_.reset(action);
}

google::protobuf::Any* ActionFragment::takeAction() {
    if (!action_) {
        return nullptr;
    }
    // The shared record is copied rather than released, since an autosave snapshot may still hold
    // it; the reset then drops only this entry's share.
    auto* copy = new google::protobuf::Any(*action_);
    action_.reset();
    return copy;
}

QString ActionFragment::dataFileName() const {
    // Entry 7 gives "7.dat", while oldDataFileName gives "7_0.dat".
    return QString::number(number_) + ".dat";
}

QString ActionFragment::oldDataFileName() const {
    return QString::number(number_) + "_0.dat";
}

QString ActionFragment::photoId() {
    // The id is made once and kept, so later calls and existingPhotoId name the same file.
    if (photoId_.isEmpty())
        photoId_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return photoId_;
}

void ActionFragment::setDataFileCount(int count) {
    dataFileNames_.clear();
    for (int i = 0; i < count; ++i)
        dataFileNames_ << QString::number(number_) + "-" + QString::number(i) + ".dat";
}

void ActionFragment::setOldDataFileCount(int count) {
    oldDataFileNames_.clear();
    for (int i = 0; i < count; ++i)
        oldDataFileNames_ << QString::number(number_) + "-" + QString::number(i) + "_0.dat";
}
