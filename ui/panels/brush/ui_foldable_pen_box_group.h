#pragma once

#include <QList>
#include <QWidget>

class EngineBrush;
class PenGroupModel;
class QVBoxLayout;
class UIFoldablePenBox;
class UIPenButton;

// The column of brush groups on the brush panel's list page. It draws the
// groups, brushes and selection of its model and forwards presses to it; the
// panel's menu and tool buttons call the commands below.
class UIFoldablePenBoxGroup : public QWidget {
    Q_OBJECT
public:
    // Follows the tool registry (brush or eraser) and brush files opened from
    // outside; the model is not owned.
    explicit UIFoldablePenBoxGroup(PenGroupModel* model, QWidget* parent = nullptr);

    PenGroupModel* model() const { return model_; }
    const QList<UIFoldablePenBox*>& boxes() const { return boxes_; }
    UIPenButton* buttonOf(const EngineBrush* brush) const;
    UIFoldablePenBox* boxOf(const QString& groupId) const;
    // The first selected button, or null.
    UIPenButton* checkedButton() const;
    UIPenButton* currentButton(bool select);
    UIFoldablePenBox* currentButtonBox();

public Q_SLOTS:
    void saveAsDefaultParams();
    void resetBrush();
    void renameBrush();
    void addNewPen();
    void addNewBox();
    void removePen();
    void exportPen();
    void importPen();
    void importPenFromFile(const QString& path);
    void exportPenSetting();
    void checkBrush();
    // The work area's current-work change and press on the canvas.
    void onCurrentWorkChanged();
    void onPrepareToDraw();

Q_SIGNALS:
    void oneBrushChecked(UIPenButton* button);

private:
    UIFoldablePenBox* makeBox(int groupIndex);
    UIPenButton* addButton(UIFoldablePenBox* box, EngineBrush* brush);
    void showSelection();

    PenGroupModel* model_;
    QVBoxLayout* layout_;
    QList<UIFoldablePenBox*> boxes_;
};
