#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>

#include "ui/kit/frameless_dialog.h"

class CustomWidget;
class QComboBox;
class QFontComboBox;

class QTextEdit;
class RadioGroup;

// The text tool's dialog: text, font, size, writing direction, alignment and
// colour, previewed live by a label over the current work. "确定" (or Return
// outside the editor) renders the preview into an image that the engine
// places as a transformable picture; the text becomes pixels there.
class UIInputDialog : public FramelessDialog {
    Q_OBJECT
public:
    // Needs a current work book; without one there is no preview and nothing
    // is placed.
    explicit UIInputDialog(QWidget* parent = nullptr);
    ~UIInputDialog() override;

    void applyTextStyle(QLabel* label);

    // For tests.
    QFontComboBox* fontBox() const { return fontBox_; }
    QComboBox* sizeBox() const { return sizeBox_; }
    RadioGroup* orientationChoice() const { return orientation_; }
    RadioGroup* alignmentChoice() const { return alignmentChoice_; }
    QTextEdit* editor() const { return editor_; }
    CustomWidget* swatch() const { return swatch_; }
    QLabel* preview() const { return preview_; }
    int fontSize() const { return fontSize_; }
    bool horizontal() const { return horizontal_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void place();
    void chooseColor();
    void showText();
    void showAlignment();

    bool horizontal_ = true;
    int alignment_;
    QString fontFamily_;
    int fontSize_ = 12;
    QString text_;

    QFontComboBox* fontBox_;
    QComboBox* sizeBox_;
    RadioGroup* orientation_;
    RadioGroup* alignmentChoice_;
    CustomWidget* swatch_;
    QTextEdit* editor_;
    QPointer<QLabel> preview_;
};
