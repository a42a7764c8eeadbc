#pragma once

#include "ui/toolbars/toolbar.h"

class QComboBox;
class QPushButton;
class QStackedWidget;

// The symmetry controls that the brush, eraser, leaf-pen and shape bars each
// embed: an entry button, or while symmetry editing is open the two mirror
// axes, the radial section chooser, the guide lock and a close button. The
// symmetry itself belongs to the current work; the bar only shows it and
// changes it on the user's clicks.
class ToolbarMirror : public Toolbar {
    Q_OBJECT
public:
    explicit ToolbarMirror(QWidget* parent = nullptr);

    void onEnter(Tool::ToolId previous) override;

    // Shared by the four bars: whether symmetry editing is open.
    static bool editingOpen();

    // For tests and the host bars.
    int page() const;
    QPushButton* openButton() const { return open_; }
    QPushButton* verticalButton() const { return vertical_; }
    QPushButton* horizontalButton() const { return horizontal_; }
    QComboBox* sectionChooser() const { return sections_; }
    QPushButton* lockButton() const { return lock_; }
    QPushButton* closeButton() const { return close_; }

private:
    void openEditing();
    void closeEditing();
    void onWorkChanged(bool isNew);
    void onAxisClicked(QPushButton* button, int kind, bool checked);
    void onSectionChosen(int index);
    void onLockClicked();
    // Shows the current work's symmetry; signals of the controls are held
    // back, so showing never writes anything to the work.
    void refresh();
    void showChecked(QPushButton* button, bool checked);

    QStackedWidget* pages_;
    QPushButton* open_;
    QPushButton* vertical_;
    QPushButton* horizontal_;
    QComboBox* sections_;
    QPushButton* lock_;
    QPushButton* close_;
};
