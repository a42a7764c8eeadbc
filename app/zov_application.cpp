#include "app/zov_application.h"

#include <QEvent>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "foundation/tablet_proximity.h"

ZovApplication::ZovApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The program speaks Chinese whatever the system's locale, and so must
    // the dialogs and buttons Qt builds itself (file chooser, standard
    // buttons, context menus of text fields). "qt_" gathers Qt's modules'
    // catalogues; "qtbase_" alone where only that one is installed.
    auto* translator = new QTranslator(this);
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    if (translator->load(QStringLiteral("qt_zh_CN"), folder) ||
        translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        installTranslator(translator);
    } else {
        delete translator;
    }
}

void ZovApplication::markFirstFrameDrawn() {
    if (!firstFrameDrawn_) {
        firstFrameDrawn_ = true;
        Q_EMIT firstFrameShown();
    }
}

void ZovApplication::afterFirstFrame(QObject* context, std::function<void()> then) {
    auto* app = qobject_cast<ZovApplication*>(QCoreApplication::instance());
    if (!app || app->firstFrameDrawn()) {
        then();
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(app, &ZovApplication::firstFrameShown, context, [connection, then] {
        QObject::disconnect(*connection);
        then();
    });
}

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
