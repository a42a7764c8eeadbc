#pragma once

#include <QObject>
#include <functional>

class EngineWork;
class QWidget;

// What the option bars need of the shell's work area without depending on
// it: the open work (through the dialogs' WorkHost), the widget that shows it
// (the text preview is laid over it) and the work area's two notices. The
// work area forwards its notices here and installs the work book provider.
class BarWorkLink : public QObject {
    Q_OBJECT
public:
    using WorkBookProvider = std::function<QWidget*()>;

    static BarWorkLink* instance();

    // Fetched anew at every use; null while no work is open.
    EngineWork* currentWork() const;
    // The widget of the current work; without a provider the work's canvas.
    // Null while no work is open.
    QWidget* currentWorkBook() const;
    void setWorkBookProvider(WorkBookProvider provider) { workBook_ = std::move(provider); }

    // Called by the work area.
    void notifyCurrentWorkChanged(bool isNew) { Q_EMIT currentWorkChanged(isNew); }
    void notifyCurrentWorkInfo(int zoomValue, int rotateAngle) {
        Q_EMIT currentWorkInfoChanged(zoomValue, rotateAngle);
    }

Q_SIGNALS:
    // Another work became current; isNew: it was just made or opened.
    void currentWorkChanged(bool isNew);
    void currentWorkInfoChanged(int zoomValue, int rotateAngle);

private:
    BarWorkLink() = default;
    WorkBookProvider workBook_;
};
