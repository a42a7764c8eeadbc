#pragma once

#include <QList>
#include <QScrollArea>

class EngineDraft;
class FlowLayout;
class UIBanners;
class UIRecentOpenButton;

// The page the work area shows while no work is open: new, open, rooms and
// cloud buttons, tiles of the 20 newest recent files and drafts, and the
// banner strip. "新建" runs the new-draft dialog itself; the other commands
// are signals the work area connects to its own operations.
class ZovStartPage : public QScrollArea {
    Q_OBJECT
public:
    explicit ZovStartPage(QWidget* parent = nullptr);

    const QList<UIRecentOpenButton*>& recentButtons() const { return recentButtons_; }
    UIBanners* banners() const { return banners_; }

public Q_SLOTS:
    void onBuild();
    void onOpen();
    void onTeam();
    void onCloud();
    void refreshRecentOpens();

Q_SIGNALS:
    // ZovWorkArea::open()
    void openRequested();
    // The lobby of team rooms and the cloud drafts dialog.
    void teamRequested();
    void cloudRequested();
    // ZovWorkArea::openFile(path)
    void openFileRequested(const QString& path);
    // ZovWorkArea::recoverDraft(draft); null for a draft that no longer
    // exists, which the work area reports as damaged.
    void recoverDraftRequested(EngineDraft* draft);

private:
    void onTileOpen(const QString& path, bool isDraft);

    FlowLayout* recentLayout_ = nullptr;
    QList<UIRecentOpenButton*> recentButtons_;
    UIBanners* banners_ = nullptr;
};
