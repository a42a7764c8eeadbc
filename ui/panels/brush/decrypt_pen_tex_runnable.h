#pragma once

#include <QPointer>
#include <QRunnable>
#include <QString>

class QAbstractButton;

// Reads one enciphered built-in brush picture on a pool thread, decodes it
// and hands the picture to the GUI thread, where it becomes the icon of its
// button, unless the button is gone or has been given another picture since
// (see requestIcon). The task touches no widget itself.
class DecryptPenTexRunnable : public QRunnable {
public:
    DecryptPenTexRunnable(QAbstractButton* button, const QString& path);
    ~DecryptPenTexRunnable() override;

    void run() override;

    // Marks a new picture request for the button and returns its number; a
    // picture arriving for an older number is dropped. GUI thread only.
    static quint64 requestIcon(QAbstractButton* button);
    // Whether `ticket` is still the button's latest request. GUI thread only.
    static bool isLatest(QAbstractButton* button, quint64 ticket);

private:
    QPointer<QAbstractButton> button_;
    QString path_;
    quint64 ticket_;
};

// Shows the picture at `path` as the button's icon: an enciphered one is read
// on the global thread pool, a plain one at once; an empty path, or a picture
// that cannot be read, gives an empty icon.
void showPenPicture(QAbstractButton* button, const QString& path, bool enciphered);

// Shows the picture a brush record names for its shape (`shape` true,
// "maskTexPath") or texture ("texPath"). The name resolves only through the
// brush store's validated lookups, and the file must lie inside the folder of
// its kind; any other name gives an empty icon.
void showBrushImage(QAbstractButton* button, const QString& name, bool shape);
