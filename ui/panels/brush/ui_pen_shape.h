#pragma once

#include <QString>
#include <functional>

#include "ui/kit/custom_menu.h"

class QWidget;
class UIPenShapeItem;

// The drop-down of the brush settings page's shape or texture button: a page
// of the 20 built-in shapes, or of the 20 built-in textures with their names.
// Choosing a picture emits its file path; the shape page's "添加" lets a
// member import any picture as a custom shape.
class UIPenShape : public CustomMenu {
    Q_OBJECT
public:
    explicit UIPenShape(bool shapes, QWidget* parent = nullptr);

    // The built-in picture files (numbers 1 to 20) in the program's icons
    // folder, and the texture names shown under them.
    static QString shapeFile(int n);
    static QString textureFile(int n);
    static QString textureName(int n);

    // Whether the user signed in during this session is a member. The online
    // service installs the answer it got this session; the program offline
    // has no member. Membership is never taken from stored settings.
    static void setMembershipCheck(std::function<bool()> check);

    UIPenShapeItem* currentItem() const { return currentItem_; }
    const QList<UIPenShapeItem*>& items() const { return items_; }

Q_SIGNALS:
    void checked(const QString& path, bool isBuildIn);

public Q_SLOTS:
    void onOneItemChecked(UIPenShapeItem* item);
    void onAddShape();

private:
    QWidget* createPage(bool shapes);

    UIPenShapeItem* currentItem_ = nullptr;
    QList<UIPenShapeItem*> items_;
};
