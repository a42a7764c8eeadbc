#pragma once

#include <QList>
#include <QString>

#include "foundation/setting_base.h"

namespace setting {

// One recently opened work: a document path, or a draft's id when isDraft.
struct RecentOpen {
    QString path;
    qint64 time = 0;  // seconds since 1970-01-01 00:00 UTC when added
    bool isDraft = false;
};

// Main-window layout switches, the recently opened works and the size last
// entered for a new canvas.
class Menu : public Base {
    Q_OBJECT
public:
    static constexpr int kMaxRecentOpens = 100;

    explicit Menu(QObject* parent = nullptr);

    QJsonObject serialize() override;
    void deserialize(const QJsonObject& obj) override;

    // Moves (or puts) the work at the front, keeps at most 100 entries and
    // saves. Emits nothing: the caller emits refreshRecentOpens().
    void addRecentOpen(QString path, bool isDraft);
    // Drops the entry and saves; a path not in the list changes nothing.
    void removeRecentOpen(QString path);

    // The stored form of a recent path on this platform: on Windows the
    // Windows rule below; elsewhere the cleaned path, case and "/" kept.
    static QString normalizeRecentPath(const QString& path);
    // The Windows rule: "/" to "\", each pair of "\" to one (one pass), lower
    // case. Only used on Windows; kept callable so it stays tested.
    static QString windowsRecentPath(const QString& path);
    // Whether a stored entry names the normalised path: case-insensitive on
    // Windows only.
    static bool sameRecentPath(const QString& stored, const QString& normalized);

    bool showImportImageCountWarning = true;
    bool showNavigator = true;
    bool colorAndBrushOnRightSide = false;
    bool navigatorAndLayerOnRightSide = true;
    bool colorTopOfBrush = true;
    bool animationShown = false;    // not saved
    QList<RecentOpen> recentOpens;  // newest first
    int lastBuildCanvasWidth = 0;
    int lastBuildCanvasHeight = 0;
    int lastBuildCanvasPpi = 0;  // not saved

Q_SIGNALS:
    void animationChanged();
    void panelLayoutChanged();
    void refreshRecentOpens();

private:
    int indexOfRecent(const QString& normalized) const;
};

}  // namespace setting
