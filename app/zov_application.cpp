#include "app/zov_application.h"

#include <QEvent>

#include "foundation/tablet_proximity.h"

ZovApplication::ZovApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ZovApplication::event(QEvent* event) {
    if (event->type() == QEvent::TabletEnterProximity ||
        event->type() == QEvent::TabletLeaveProximity) {
        const bool active = event->type() == QEvent::TabletEnterProximity;
        Q_EMIT sendTabletDevice(active);
        setTabletInProximity(active);
        return true;
    }
    return QApplication::event(event);
}
