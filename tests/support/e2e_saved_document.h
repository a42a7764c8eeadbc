#pragma once

// Reading a document the real program saved, for the end-to-end tests: it is
// imported into a folder of the test's choosing, and its layer files are
// composed over white as the canvas shows them at 100 %.

#include <QDirIterator>
#include <QImage>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

#include "engine/history/document_draft_matcher.h"
#include "engine/history/draft_data.h"
#include "engine/history/draft_package.h"
#include "engine/history/layer_data_file.h"

// Sends an imported document into a folder of the test's choosing.
class FolderMatcher : public DocumentDraftMatcher {
public:
    explicit FolderMatcher(QString folder) : folder_(std::move(folder)) {}
    QString matchDraftForFile(const QString&, const QString&) override { return folder_; }

private:
    QString folder_;
};

// The document's drafts, imported into `folder` (unpacked in `extractFolder`).
inline std::vector<std::unique_ptr<DraftData>> importSavedDocument(const QString& document,
                                                                   const QString& folder,
                                                                   const QString& extractFolder,
                                                                   QString* error) {
    FolderMatcher matcher(folder);
    DocumentDraftMatcher::install(&matcher);
    QString why;
    auto drafts = importPackageSimple(document, extractFolder, why);
    DocumentDraftMatcher::install(nullptr);
    if (error)
        *error = why;
    return drafts;
}

// The layer files of an imported draft's `layersFolder` composed over white.
// The files hold premultiplied RGBA rows, bottom row first; files of another
// size are passed over.
inline QImage layersOverWhite(const QString& layersFolder, QSize doc) {
    QImage out(doc, QImage::Format_RGB32);
    out.fill(Qt::white);
    QDirIterator it(layersFolder, QDir::Files);
    while (it.hasNext()) {
        LayerDataFile file;
        auto header = file.open(it.next());
        if (!header || header->width != doc.width() || header->height != doc.height()) {
            continue;
        }
        while (auto block = file.readBlock()) {
            for (int row = 0; row < block->height; ++row) {
                const int y = doc.height() - 1 - (block->y + row);
                QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
                const auto* px =
                    reinterpret_cast<const uchar*>(block->pixels.get()) + row * block->width * 4;
                for (int col = 0; col < block->width; ++col) {
                    const uchar* p = px + col * 4;
                    const int a = p[3];
                    if (a == 0)
                        continue;
                    QRgb& d = line[block->x + col];
                    auto over = [a](int s, int dst) { return s + dst * (255 - a) / 255; };
                    d = qRgb(over(p[0], qRed(d)), over(p[1], qGreen(d)), over(p[2], qBlue(d)));
                }
            }
            file.recycle(std::move(block));
        }
    }
    return out;
}
