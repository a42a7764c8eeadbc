#pragma once

#include <QString>

#include "ui/kit/custom_widget.h"

class ImageWidget;

// One picture of the shape or texture picker: a 60 x 60 checkable picture
// (named "img", so the chosen one wears the blue frame), with the texture's
// name under it. The property "img" holds the picture's file path.
class UIPenShapeItem : public CustomWidget {
    Q_OBJECT
public:
    UIPenShapeItem(const QString& path, const QString& label, bool isBuildIn,
                   QWidget* parent = nullptr);

    bool isChecked() const { return checked_; }
    bool isBuildIn() const { return isBuildIn_; }
    ImageWidget* picture() const { return picture_; }
    // Stores the state and shows it; selecting emits checked(this), also when
    // the item was already selected.
    void setChecked(bool checked);

Q_SIGNALS:
    void checked(UIPenShapeItem* item);

protected:
    // A left press on an item that is not selected selects it.
    void mousePressEvent(QMouseEvent* event) override;

private:
    ImageWidget* picture_;
    bool checked_ = false;
    bool isBuildIn_;
};
