#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "engine/api/engine_brush.h"

class BrushGroupStore;
class PenGroupPrompts;
namespace setting {
class PenPanel;
}

// The brush groups of the brush panel as the painter sees them: which groups
// are open, which brush or group is selected (at most one, across the whole
// list), which brush the brush tool and the eraser use, and the commands of
// the panel's menu (new, rename, reset, store as default, delete, export and
// import of ".bru"). The widgets of the list draw this state and forward
// presses to it.
class PenGroupModel : public QObject {
    Q_OBJECT
public:
    struct Group {
        QString id;
        QString name;
        bool builtIn = false;
        QList<EngineBrush*> brushes;
    };

    // None of the three is owned; `penPanel` keeps the open group ids.
    PenGroupModel(BrushGroupStore* store, PenGroupPrompts* prompts, setting::PenPanel* penPanel,
                  QObject* parent = nullptr);

    const QList<Group>& groups() const { return groups_; }
    // The brush store the list works on (brush panel edits save through it).
    BrushGroupStore* store() const { return store_; }
    int groupIndex(const QString& id) const;
    // The group holding the brush, or -1.
    int groupOfBrush(const EngineBrush* brush) const;
    bool isOpen(const QString& groupId) const;

    bool brushMode() const { return brushMode_; }
    // The selected brush (null when a group or nothing is selected).
    EngineBrush* checkedBrush() const { return checkedBrush_; }
    // The selected group's id (empty when a brush or nothing is selected).
    QString checkedGroupId() const { return checkedGroup_; }
    EngineBrush* brushToolBrush() const { return brushButton_; }
    EngineBrush* eraserBrush() const { return eraserButton_; }

    // The brush of the brush tool or of the eraser, falling back to the
    // other one, then to the selected group's first brush, then to the first
    // brush of the list. `select` also selects it.
    EngineBrush* currentBrushButton(bool select);
    EngineBrush* currentEraserButton(bool select);
    EngineBrush* currentButton(bool select);
    // The group of currentButton(true), or -1.
    int currentButtonBox();

    // A press on a brush or a group header.
    void pressBrush(EngineBrush* brush);
    void pressGroup(const QString& groupId);
    // A press on a group header: selects the group and opens or folds it.
    void toggleFold(const QString& groupId);

public Q_SLOTS:
    // Every tool switch: the eraser (6) uses its own brush.
    void onToolSwitched(int toolId);
    // Another work became current, or the canvas is about to be drawn on.
    void selectCurrent();
    void checkBrush();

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

Q_SIGNALS:
    // A brush became the engine's brush, or was reset: the panel reloads.
    void oneBrushChecked(EngineBrush* brush);
    void selectionChanged();
    void groupInserted(int index);
    void groupRemoved(int index, const QString& id);
    void brushAdded(int groupIndex, EngineBrush* brush);
    void brushRemoved(int groupIndex, EngineBrush* brush);
    void foldChanged(int groupIndex, bool open);

private:
    void load();
    // Selecting a brush or a group; nothing when it is already selected.
    void checkButton(EngineBrush* brush);
    void checkGroup(const QString& groupId);
    void onOneBrushChecked(EngineBrush* brush);
    void onOneBoxChecked(const QString& groupId);
    EngineBrush* fallback(EngineBrush* first, EngineBrush* second);
    void importInto(int groupIndex, const QString& path);
    int importTarget();

    BrushGroupStore* store_;
    PenGroupPrompts* prompts_;
    setting::PenPanel* penPanel_;
    QList<Group> groups_;
    bool brushMode_ = true;
    EngineBrush* brushButton_ = nullptr;
    EngineBrush* eraserButton_ = nullptr;
    EngineBrush* checkedBrush_ = nullptr;
    QString checkedGroup_;
    bool inCheckBrush_ = false;
};
