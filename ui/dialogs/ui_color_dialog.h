#pragma once

#include <QColor>
#include <QString>

#include "ui/dialogs/color_rules.h"
#include "ui/kit/frameless_dialog.h"

class ColorPicker;
class QComboBox;
class QLayout;
class QPushButton;
class QSpinBox;

// The modal dialog of every colour question outside the colour panel's own
// controls: choose a colour, add a colour to a group, add the current colour,
// name a new colour group, confirm deleting one. A dialog object serves one
// call of one mode.
//
// The editor shows one colour as a ring, as H, S, V, as a hexadecimal RGB
// number, as R, G, B and as C, M, Y, K, beside the colour it opened with;
// editing any of them updates the others. The result is always the ring's
// colour. Boxes are rewritten with their signals blocked, so a rewrite never
// counts as an edit.
class UIColorDialog : public FramelessDialog {
    Q_OBJECT
public:
    explicit UIColorDialog(QWidget* parent = nullptr);

    bool execAsChooseColor(const QString& title, QColor& color);
    bool execAsNewColor(QColor* color, int* groupIndex);
    bool execAsAddColor(const QColor& color, int* groupIndex);
    bool execAsNewColorGroup(QString* name);
    bool execAsDeleteColorGroup(const QString& name);

    // The editor started with `color`; its top layout, unattached.
    QLayout* buildEditors(const QColor& color);

    // The editor's ring; null in the modes without an editor.
    ColorPicker* picker() const { return picker_; }

private:
    using Field = color_rules::Field;

    bool runFrame(const QString& title, QWidget* content);
    QWidget* makeContent();
    QComboBox* makeGroupChooser(QWidget* parent);
    QSpinBox* makeBox(Field field, int width, int maximum);
    void refreshEditors();
    // Shows `color` everywhere (the ring, the boxes, the new swatch).
    void showColor(const QColor& color);
    void onBoxChanged(Field field, int value);

    ColorPicker* picker_ = nullptr;
    bool updating_ = false;
    QSpinBox* boxes_[11] = {};
    QPushButton* oldSwatch_ = nullptr;
    QPushButton* newSwatch_ = nullptr;
};
