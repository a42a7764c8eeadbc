// The floor bench_startup compares the painter's start with: a minimal Qt
// widgets program that shows one window and marks its first frame on the
// standard error the way `zov` does under ZOV_LOG_STDERR=1.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (!marked_) {
            marked_ = true;
            QTimer::singleShot(0, this, [] {
                std::fputs("startup: first frame\n", stderr);
                std::fflush(stderr);
            });
        }
    }

private:
    bool marked_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window window;
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
