#pragma once

#include <QObject>

class QOpenGLContext;

// The context every OpenGL widget of the program shares its textures with.
// Qt makes it inside the application object when Qt::AA_ShareOpenGLContexts
// is set, which loads the whole OpenGL driver (on Mesa's software renderer a
// large part of a start) before the window is built. So zov sets no such
// attribute and makes the context itself on a thread of its own while the
// window is built (`startInBackground`); it becomes the shared context after
// the main window's first frame, or earlier the moment an OpenGL widget is
// shown or sized (a document opened from the command line), whichever comes
// first.
namespace glshare {

// Starts making the context on a worker thread; `ensure` takes it over.
void startInBackground();

// Makes the global share context unless one exists (Qt's own when the
// attribute was set), waiting for the worker's when one was started; returns
// it, or null when it could not be made.
QOpenGLContext* ensure();

// Deletes the context made by `ensure`, while the application object still
// exists (the platform's context goes with it).
void release();

// Until `ensure` has run, watches the application's widgets and runs it
// before the first OpenGL widget is shown or sized.
class Guard : public QObject {
public:
    explicit Guard(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace glshare
