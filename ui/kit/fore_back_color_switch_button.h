#pragma once

#include <QColor>

#include "ui/kit/custom_widget.h"

class QPushButton;

// The two overlapping swatches of the colour panel's current colours. The
// colours live in the colour panel settings (colour 1 in front, colour 2
// behind); this widget shows them and tells which one is on top.
class ForeBackColorSwitchButton : public CustomWidget {
    Q_OBJECT
public:
    enum ForeBack { Fore = 0, Back = 1 };
    Q_ENUM(ForeBack)

    explicit ForeBackColorSwitchButton(QWidget* parent = nullptr);

    ForeBack current() const { return current_; }
    // Stores the colour in the settings, saves them and restyles; emits
    // nothing of its own.
    void setColor(ForeBack which, const QColor& color);
    QPushButton* frontSwatch() const { return front_; }
    QPushButton* backSwatch() const { return back_; }
    QPushButton* swapButton() const { return swap_; }

public Q_SLOTS:
    void switchColor();

Q_SIGNALS:
    void changed(ForeBackColorSwitchButton::ForeBack which, const QColor& color);

private:
    void restyle();

    ForeBack current_ = Fore;
    QPushButton* back_;
    QPushButton* front_;
    QPushButton* swap_;
};
