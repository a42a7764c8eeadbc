#pragma once

#include <QList>
#include <QWidget>
#include <memory>

class EngineBrush;
class PenGroupModel;
class BrushGroupStore;
class PenGroupPrompts;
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
    // The program's list: the brush packages of the engine, the open groups
    // of the settings and the program's own prompts.
    explicit UIFoldablePenBoxGroup(QWidget* parent = nullptr);
    ~UIFoldablePenBoxGroup() override;

    PenGroupModel* model() const { return model_; }
    // The group boxes and their brush buttons are many widgets a hidden panel
    // does not need: they are made when the list is first shown, when
    // ensureBuilt() is called, or by the first accessor below that needs them.
    void ensureBuilt() const;
    const QList<UIFoldablePenBox*>& boxes() const { return ensureBuilt(), boxes_; }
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
    // Sent once the boxes exist; before that the model's signal tells.
    void oneBrushChecked(UIPenButton* button);

protected:
    void showEvent(QShowEvent* event) override;

private:
    UIFoldablePenBox* makeBox(int groupIndex);
    UIPenButton* addButton(UIFoldablePenBox* box, EngineBrush* brush);
    void showSelection();

    void build();
    void buildBoxes();

    // Only the program's list owns these; declared first, they go last.
    std::unique_ptr<BrushGroupStore> ownStore_;
    std::unique_ptr<PenGroupPrompts> ownPrompts_;
    std::unique_ptr<PenGroupModel> ownModel_;
    PenGroupModel* model_;
    QVBoxLayout* layout_;
    QList<UIFoldablePenBox*> boxes_;
    bool built_ = false;
};
