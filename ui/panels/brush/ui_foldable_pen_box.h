#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class ImageWidget;

class EngineBrush;
class QGridLayout;
class QLabel;
class UIPenButton;

// One brush group: a header that folds and unfolds the group, and a grid of
// brush buttons two columns wide.
class UIFoldablePenBox : public QWidget {
    Q_OBJECT
public:
    UIFoldablePenBox(const QString& id, const QString& name, bool isBuildIn, bool open,
                     QWidget* parent = nullptr);

    QString id() const { return id_; }
    QString name() const { return name_; }
    bool isBuildIn() const { return isBuildIn_; }
    bool isChecked() const { return checked_; }
    bool isOpen() const;
    const QList<UIPenButton*>& buttons() const { return buttons_; }
    UIPenButton* buttonOf(const EngineBrush* brush) const;
    QGridLayout* grid() const { return grid_; }
    QWidget* placeholder() const { return placeholder_; }

    // Only the look; the list decides what is selected.
    void setChecked(bool checked);
    void setOpen(bool open);
    // A new button at the end; the caller connects it and lays out.
    UIPenButton* addBrush(EngineBrush* brush);
    // True when the button was in the group; it is then deleted.
    bool removeButton(UIPenButton* button);
    // Button i at row i / 2, column i % 2; the empty placeholder keeps the
    // grid two columns wide while the group holds fewer than two brushes.
    void relayout();

Q_SIGNALS:
    void headerPressed(UIFoldablePenBox* box);

private:
    QString id_;
    QString name_;
    bool isBuildIn_;
    bool checked_ = false;
    QWidget* placeholder_;
    QList<UIPenButton*> buttons_;
    QWidget* content_;
    QGridLayout* grid_;
    ImageWidget* arrow_;
    ImageWidget* folder_;
};
