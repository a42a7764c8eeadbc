#pragma once

#include <QString>
#include <vector>

#include "ui/kit/frameless_dialog.h"

class QBoxLayout;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// The settings window: tablet interface, preferred renderer, cache folder and
// run log. Controls change pending values only; "确定" stores them.
class UISettingDialog : public FramelessDialog {
    Q_OBJECT
public:
    explicit UISettingDialog(QWidget* parent = nullptr);

    // Builds the dialog over `parent`, runs it and destroys it.
    static void execDialog(QWidget* parent);

    // Test access to the pending values.
    int pendingTabletType() const { return pendingTabletType_; }
    int pendingRenderMode() const { return pendingRenderMode_; }
    QString pendingCacheDir() const { return pendingCacheDir_; }

public Q_SLOTS:
    void onSave();

private:
    void selectPage(QPushButton* entry);
    void addMenuButton(const QString& text, QBoxLayout* menu);
    QBoxLayout* addPage(const QString& title, int spacing);
    void buildTabletPage(QBoxLayout* menu);
    void buildDisplayPage(QBoxLayout* menu);
    void buildCachePage(QBoxLayout* menu);
    void buildDeveloperPage(QBoxLayout* menu);
    void chooseCacheDir();
    void openLogFolder();
    void apply();
    bool confirmDraftMove();

    std::vector<QPushButton*> menuButtons;
    QStackedWidget* pages = nullptr;
    int pendingTabletType_ = 0;
    int pendingRenderMode_ = 0;
    int pendingScaleAlgorithm_ = 0;
    QString pendingCacheDir_;
    bool runLogOn = false;
    QLineEdit* cacheEdit_ = nullptr;
    class WaitingDialog* busy_ = nullptr;
    bool applied_ = false;
};
