#pragma once

#include <QString>
#include <functional>

class QWidget;

// The engine's modal questions and notices ("放弃当前操作吗？", "没有可变换的
// 图像"). The widget kit sits above the engine, so it installs its message box
// here at start-up; until then a plain Qt message box asks. Tests install an
// answerer. GUI thread only.
namespace enginequestions {

// Answers true for "确定", false for "取消" (a notice without a cancel
// button answers true).
using Asker = std::function<bool(QWidget* parent, const QString& text, const QString& title,
                                 bool withCancel)>;

void setAsker(Asker asker);
bool ask(QWidget* parent, const QString& text, const QString& title, bool withCancel);

}  // namespace enginequestions
