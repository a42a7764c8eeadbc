#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// A short notice near the bottom of the primary screen: it fades in, stays,
// fades out and deletes itself. The user does not dismiss it.
class Toast : public QWidget {
    Q_OBJECT
public:
    // Duration of each fade, in milliseconds.
    static constexpr int kFadeMs = 1000;
    // How long showToast keeps the notice before it fades out.
    static constexpr int kShowMs = 2000;

    explicit Toast(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    // Fades in, shows, and fades out `ms` milliseconds later; closes and
    // deletes itself at the end of the fade.
    void showFor(int ms);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_;
};

// Shows one independent toast with the text, centred horizontally on the
// primary screen at 7/10 of its height, for kShowMs.
void showToast(const QString& text, QWidget* parent = nullptr);
