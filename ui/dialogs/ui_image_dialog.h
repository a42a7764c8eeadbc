#pragma once

#include "ui/kit/frameless_dialog.h"

class AnchorWidget;
class QComboBox;
class QDoubleValidator;
class QIntValidator;
class QLabel;
class QVBoxLayout;
class QLineEdit;

// The image-size, canvas-size and new-draft dialog: one builder per page
// fills the dialog, runs it modally and carries out its OK. Sizes are kept
// in pixels; millimetres are only a way of showing and typing them. Create it
// on the stack, call one builder.
class UIImageDialog : public FramelessDialog {
    Q_OBJECT
public:
    explicit UIImageDialog(QWidget* parent = nullptr);

    // Each returns the execution result; the first two return 0 without a
    // dialog when no work is open.
    int buildImageSize();
    int buildCanvasSize();
    int buildNewDraft();

    static int mmToPx(double mm, int ppi);
    static double pxToMm(int px, int ppi);

    // The values OK uses (exposed for tests).
    int widthPx() const { return widthPx_; }
    int heightPx() const { return heightPx_; }

public Q_SLOTS:
    void onUnitChanged(int unit);
    void onPresetChanged(int index);

protected:
    // Return or Enter in a field runs the page's OK, checks included.
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Page { None, ImageSize, CanvasSize, NewDraft };

    QWidget* makeContent();
    QLabel* rowLabel(const QString& text, int width, bool named);
    QComboBox* makeUnitBox();
    QLineEdit* makeSizeField(int px);
    QLabel* makeRangeLabel();
    // The width and height rows of a page: field, unit and range each.
    void addSizeRows(QVBoxLayout* into, int labelWidth, bool named);
    void tieUnits();
    void connectSizeFields();
    void onSizeEdited(bool width);
    void onPpiChanged();
    int ppi() const;
    void refuse(const QString& message);
    void onImageSizeOk();
    void onCanvasSizeOk();
    void onNewDraftOk();

    QString pageStyle_;
    QComboBox* preset_ = nullptr;
    QComboBox* widthUnit_ = nullptr;
    QComboBox* heightUnit_ = nullptr;
    QLineEdit* widthField_ = nullptr;
    QLineEdit* heightField_ = nullptr;
    QLineEdit* ppiField_ = nullptr;
    QLabel* newSize_ = nullptr;
    QIntValidator* pxValidator_ = nullptr;
    QDoubleValidator* mmValidator_ = nullptr;
    QLabel* widthRange_ = nullptr;
    QLabel* heightRange_ = nullptr;
    int widthPx_ = 2480;
    int heightPx_ = 3508;
    QLineEdit* nameField_ = nullptr;
    AnchorWidget* anchor_ = nullptr;
    Page page_ = Page::None;
};
