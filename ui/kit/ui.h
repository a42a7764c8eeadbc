#pragma once

#include <QObject>

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

// Process-wide interface set-up: monitor measurement and interface scale
// (before the application object exists), the application font, style sheet
// and icon (right after), the wheel blocker and the layout factories.
class UI : public QObject {
public:
    explicit UI(QObject* parent = nullptr);

    static UI* instance();

    // Measures the primary monitor, chooses the interface scale, exports it
    // as QT_SCALE_FACTOR and returns it (percent / 100).
    double applyScaleFactor();
    void monitorInfo(int* logicalWidth, int* physicalWidth, int* scalePercent) const;

    // Application font, the style sheet ":/rc/qss/app.qss" and window icon.
    static void applyAppStyle();
    // The same in two steps: everything but the style sheet, then the style
    // sheet. Widgets made between the two are not restyled each time one is
    // put into another, only once when the style sheet comes (the program's
    // start builds its window so, and gives it the style sheet before it is
    // shown).
    static void applyAppStyleExceptSheet();
    static void applyAppStyleSheet();
    // The widget (and the widgets around it) never sees wheel events.
    void disableWheel(QWidget* widget);

    // Box layouts on `parent` (unattached when it is null).
    static QHBoxLayout* createHLayout(int left, int top, int right, int bottom, int spacing,
                                      QWidget* parent);
    static QHBoxLayout* createHLayoutUniform(int margin, int spacing, QWidget* parent);
    static QVBoxLayout* createVLayout(int left, int top, int right, int bottom, int spacing,
                                      QWidget* parent);
    static QVBoxLayout* createVLayoutUniform(int margin, int spacing, QWidget* parent);

    // The main window that activated dialogs bring up with them; registered
    // by the application once it exists. Null before, and after it is gone.
    static void setMainWindow(QWidget* window);
    static QWidget* mainWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int logicalWidth_ = 0;
    int physicalWidth_ = 0;
    int scalePercent_ = 100;
};
