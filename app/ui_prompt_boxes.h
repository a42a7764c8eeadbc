#pragma once

#include "ui/kit/frameless_dialog.h"

// A three-way question of the work area that reports its answer as a
// number. Closing it any other way (title-bar close, Escape) leaves the
// initial result.
class UIThreeWayBox : public FramelessDialog {
public:
    struct Button {
        const char* text;
        const char* objectName;
        int width;
        int result;
    };
    int exec() override;
    int result() const { return result_; }

protected:
    UIThreeWayBox(const QString& text, QWidget* parent, int initial, const Button (&buttons)[3]);

private:
    int result_;
};

// "是" 1, "否" 0, "取消" -1 (also the result of closing the box).
class UISaveMessageBox : public UIThreeWayBox {
public:
    explicit UISaveMessageBox(const QString& text, QWidget* parent = nullptr);
};

// "是" 1, "否" 0, "打开草稿目录" 3; closing the box is 0.
class UIRecoverMessageBox : public UIThreeWayBox {
public:
    explicit UIRecoverMessageBox(const QString& text, QWidget* parent = nullptr);
};
