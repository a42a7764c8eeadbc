#pragma once

#include <QPointer>

#include "ui/panels/panel.h"

class EngineWork;
class QPushButton;
class QSpinBox;
class ZovSlider;

// The navigator side panel: the map of the current work's canvas with the
// frame of the visible part, a zoom box and slider kept in step with the
// work's zoom, a fit button and a toggle that mirrors the view. It acts on
// the runtime's current work at the moment it acts and does nothing without
// one.
class PanelNavigator : public Panel {
    Q_OBJECT
public:
    explicit PanelNavigator(QWidget* parent = nullptr);

    QSpinBox* zoomEdit() const { return zoomEdit_; }
    ZovSlider* zoomSlider() const { return zoomSlider_; }
    QPushButton* fitButton() const { return fitButton_; }
    QPushButton* mirrorButton() const { return mirrorButton_; }

public Q_SLOTS:
    // The shell tells the panel which work is current; the panel follows
    // that work's zoom and its mirrored state.
    void onCurrentWorkChanged(EngineWork* work);
    void onCurrentWorkInfoChanged(int zoom);

private:
    void onSliderMoved(int position);
    void onBoxEdited();
    void zoomStep(bool zoomIn);
    void setMirrorLook(bool on);

    QSpinBox* zoomEdit_ = nullptr;
    ZovSlider* zoomSlider_ = nullptr;
    QPushButton* fitButton_ = nullptr;
    QPushButton* mirrorButton_ = nullptr;
    bool syncingFromWork_ = false;
    bool syncingEditor_ = false;
    QPointer<EngineWork> followed_;
};
