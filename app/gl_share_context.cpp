/*
 * Makes the program's global shared OpenGL context, optionally on a worker thread, and installs it
 * through Qt's exported setter. `startInBackground` launches the worker. `ensure` joins it,
 * installs its context, or makes one on the spot, and records it. `release` joins any worker still
 * running and deletes what was made. `Guard` calls `ensure` early if an OpenGL widget appears
 * before that. The three globals pass the context between these calls.
 */
#include "app/gl_share_context.h"

#include <QCoreApplication>
#include <QEvent>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QSurfaceFormat>
#include <QThread>
#include <thread>

// Exported by QtGui (the setter behind Qt::AA_ShareOpenGLContexts); its
// private header is not installed.
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace glshare {

namespace {

// The context `ensure` installed; only `release` deletes it.
QOpenGLContext* g_owned = nullptr;
std::thread g_worker;
// Written by the worker and read only after `join`, which orders the two accesses.
QOpenGLContext* g_made = nullptr;

// Made on the calling thread and handed to `owner`'s thread; null on failure.
QOpenGLContext* makeContext(QThread* owner) {
    auto* context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create()) {
        delete context;
        return nullptr;
    }
    // `moveToThread` is called from the context's current thread, which is the making thread, so
    // that the context ends up owned by `owner`.
    if (context->thread() != owner) {
        context->moveToThread(owner);
    }
    return context;
}

}  // namespace

void startInBackground() {
    // No second worker starts, and none starts when a share context already exists.
    if (g_worker.joinable() || QOpenGLContext::globalShareContext()) {
        return;
    }
    QThread* gui = QCoreApplication::instance()->thread();
    // The GUI thread is captured so that a context made on the worker ends up owned by it.
    g_worker = std::thread([gui] { g_made = makeContext(gui); });
}

QOpenGLContext* ensure() {
    QOpenGLContext* context = nullptr;
    if (g_worker.joinable()) {
        g_worker.join();
        context = g_made;
        g_made = nullptr;
    }
    // An existing share context wins, and the worker's context is deleted. A second call to
    // `ensure` also returns here with the one installed before.
    if (QOpenGLContext* existing = QOpenGLContext::globalShareContext()) {
        delete context;
        return existing;
    }
    // There was no worker, or its attempt failed: the context is made now on the calling thread.
    if (!context) {
        context = makeContext(QThread::currentThread());
        if (!context) {
            return nullptr;
        }
    }
    qt_gl_set_global_share_context(context);
    g_owned = context;
    return context;
}

void release() {
    if (g_worker.joinable()) {
        g_worker.join();
        delete g_made;
        g_made = nullptr;
    }
    // The global is cleared only while it still points at our context.
    if (g_owned && QOpenGLContext::globalShareContext() == g_owned) {
        qt_gl_set_global_share_context(nullptr);
    }
    delete g_owned;
    g_owned = nullptr;
}

Guard::Guard(QObject* parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

bool Guard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Resize) &&
        qobject_cast<QOpenGLWidget*>(watched) != nullptr) {
        // Removed first so that `ensure` runs only once; the event itself is passed on unchanged.
        QCoreApplication::instance()->removeEventFilter(this);
        ensure();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace glshare
