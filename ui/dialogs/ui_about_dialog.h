#pragma once

#include <QStringList>

#include "ui/kit/frameless_dialog.h"

class QPlainTextEdit;

// One dialog with two faces: the about page (logo, name, version, links) and
// the system information page (a report the user can copy).
class UIAboutDialog : public FramelessDialog {
    Q_OBJECT
public:
    explicit UIAboutDialog(QWidget* parent = nullptr);

    // A fresh dialog over `parent` for each call, destroyed when it returns.
    static void execAbout(QWidget* parent);
    static void execSystemInfo(QWidget* parent);

    int execAsAbout();
    int execAsSystemInfo();

    // The report lines of the system information page, in order.
    static QStringList systemReportLines();
    // The maker's web site in front of the link paths.
    static QString siteBase();

private:
    void buildAbout();
    void buildSystemInfo();

    QPlainTextEdit* report_ = nullptr;
};
