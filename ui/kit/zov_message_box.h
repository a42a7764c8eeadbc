#pragma once

#include "ui/kit/frameless_dialog.h"

// A notice ("确定") or a question ("确定" and "取消"). Run it with exec():
// Accepted after "确定", Return or Enter; Rejected after "取消", the close
// button or Escape.
class ZovMessageBox : public FramelessDialog {
public:
    ZovMessageBox(const QString& text, const QString& title, bool showCancel);
};
