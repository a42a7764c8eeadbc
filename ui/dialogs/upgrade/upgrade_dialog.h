#pragma once

#include "ui/kit/frameless_dialog.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class Upgrade;

// The offer of a new version (`Upgrade`): a forced update downloads at once;
// otherwise "升级" starts the download and "以后再说" (when offered) declines.
// The dialog follows the download's progress and closes when it is over.
class UpgradeDialog : public FramelessDialog {
    Q_OBJECT
public:
    // Offers what `upgrade` (the process-wide one when null) found.
    explicit UpgradeDialog(QWidget* parent, Upgrade* upgrade = nullptr);

    // Makes `Upgrade` run this dialog, with the main window as parent, when a
    // check finds a newer version.
    static void install();

    QProgressBar* progressBar() const { return progress_; }

private:
    QWidget* buildForcedPage();
    QWidget* buildMainPage();
    QWidget* buildDetailsPage();
    QWidget* versionHeader(QVBoxLayout* column, int topSpacing, int nameSpacing);
    void onProgress(int percent);

    Upgrade* upgrade_;
    QStackedWidget* pages_ = nullptr;
    QProgressBar* progress_ = nullptr;
};
