#pragma once

#include <QPixmap>
#include <QWidget>

class EngineBrush;
class ImageWidget;
class QLabel;

// One brush of a group: its preview picture above its name.
class UIPenButton : public QWidget {
    Q_OBJECT
public:
    explicit UIPenButton(EngineBrush* brush, QWidget* parent = nullptr);

    EngineBrush* brush() const { return brush_; }
    bool isChecked() const { return checked_; }
    // Only the look; the list decides what is selected.
    void setChecked(bool checked);
    QString nameText() const;
    // The preview picture as shown (null when the brush has none).
    QPixmap previewPicture() const;

Q_SIGNALS:
    void pressed(UIPenButton* button);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    EngineBrush* brush_;
    ImageWidget* preview_;
    QLabel* name_;
    bool checked_ = false;
};
