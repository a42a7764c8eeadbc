#pragma once

#include <QDialog>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class CustomWidget;

// The frame of every dialog: no system frame, a soft shadow in a 10-pixel band
// (a one-pixel line where the display has no compositor to show a shadow),
// an optional title bar, the caller's content and a right-aligned row of at
// most two buttons ("cancel", then "ok"). Subclasses and callers fill it with
// the four virtual operations.
class FramelessDialog : public QDialog {
    // A meta-object of its own so that style-sheet rules can name the class.
    Q_OBJECT
public:
    static constexpr int kShadowBand = 10;
    static constexpr int kPlainBorder = 1;
    static constexpr int kWidth = 560;
    static constexpr int kWidthWithoutClose = 420;
    static constexpr int kContentSpacing = 18;

    explicit FramelessDialog(QWidget* parent = nullptr);
    // A dialog that should not pull the main window up on activation passes
    // false.
    FramelessDialog(bool raiseWithMainWindow, QWidget* parent = nullptr);

    virtual void setTitleBar(const QString& title, bool centerTitle, bool closable);
    // An empty text leaves that button out. A button handled by the caller is
    // not connected here: the caller connects okButton()/cancelButton() and
    // closes the dialog when its own checks pass.
    virtual void setButtons(const QString& okText, const QString& cancelText,
                            bool okHandledByCaller, bool cancelHandledByCaller);
    // Content stands below the title bar; content added later stands above
    // content added earlier, and always above the button row.
    virtual void addContentWidget(QWidget* widget);
    virtual void addContentLayout(QLayout* layout);

    FramelessDialog* setOkText(const QString& text);
    void setIgnoreKeys(bool ignoreEscape, bool ignoreEnter);

    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QVBoxLayout* contentLayout() const { return content_; }
    CustomWidget* centralWidget() const { return central_; }
    // The margin around the content: the shadow band, or the plain border.
    int frameBand() const;
    bool hasShadow() const { return shadow_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    void insertContent(QWidget* widget, QLayout* layout);

    QVBoxLayout* content_ = nullptr;
    QHBoxLayout* buttonRow_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    int ignoreKeys_ = 0;
    bool raiseWithMainWindow_ = true;
    bool shadow_ = true;
    CustomWidget* central_ = nullptr;
};
