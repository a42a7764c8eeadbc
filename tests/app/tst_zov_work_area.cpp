// The work area on real canvases: closing with the save question (every
// answer, with and without a document path, and a save that fails), opening
// a document that is already open, the start-up recovery offer with two
// unsaved drafts and with a damaged one, export read back by Qt and
// ImageMagick, and the new-draft dialog's PPI kept by the work.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "app/ui_recent_open_button.h"
#include "app/zov_start_page.h"
#include "app/zov_tab.h"
#include "app/zov_tabbar.h"
#include "app/zov_work_area.h"
#include "app/zov_work_book.h"
#include "engine/history/draft_data.h"
#include "engine/history/engine_draft.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "online/zov_api.h"
#include "support/answering_file_chooser.h"
#include "ui/dialogs/ui_image_dialog.h"
#include "ui/dialogs/work_host.h"
#include "ui/kit/modal_answerer.h"
#include "work_area_fixture.h"

using namespace workarea_fixture;

// All tests share the ZovWorkArea singleton and the engine started in initTestCase. Because
// cleanup closes every tab after each test, each test begins with no current work.
class TestZovWorkArea : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    // Passed by address to startEngine. As a member, it lives as long as the test object.
    Brush pen_ = roundBrush(10);
    // Counter that keeps every document path made by docPath distinct within a run.
    int docs_ = 0;

    ZovWorkArea* area() { return ZovWorkArea::instance(); }

    QString docPath(const QString& stem) {
        // The counter is incremented before use. The first call with "existing" gives
        // docs/existing-1.zov, and no later call repeats that path, so no test reuses another's
        // file.
        return home_.filePath(QStringLiteral("docs/%1-%2.zov").arg(stem).arg(++docs_));
    }

    QString recentTop() const {
        // The newest recent entry is first. An empty list yields an empty QString, so comparisons
        // still work.
        const auto& list = Setting::instance()->menu.recentOpens;
        return list.isEmpty() ? QString() : list.first().path;
    }

    // A new painted work; with `path`, first saved there and painted again.
    bool newModifiedWork(const QString& path) {
        // 256 by 256 pixels at 300 PPI. exportReadBack relies on this size.
        area()->newWork(QStringLiteral("t"), 256, 256, 300);
        // Fails when no work was created or the stroke could not be painted.
        if (!area()->currentWork() || !paintStroke(60)) {
            return false;
        }
        if (!path.isEmpty()) {
            // The save makes the document match its file. The second stroke then leaves it
            // modified against that file, so closing it asks the save question.
            if (!area()->saveTo(area(), area()->currentWork(), path)) {
                return false;
            }
            return paintStroke(120);
        }
        return true;
    }

    void closeAll() {
        // Loops until no tab is current. The current work, if any, is closed before its tab, and a
        // tab without a work is simply closed.
        while (ZovTab* tab = area()->currentTab()) {
            if (EngineWork* work = area()->currentWork()) {
                work->closeWork();
            }
            tab->closeTab();
        }
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // The engine is started with the temporary directory and the test brush before anything
        // asks the area for a work.
        startEngine(home_, &pen_);
        QDir().mkpath(home_.filePath(QStringLiteral("docs")));
        // The area is shown and exposed before any test, so canvases created later get real
        // geometry for painting.
        area()->resize(800, 600);
        area()->show();
        QVERIFY(QTest::qWaitForWindowExposed(area()));
    }

    void cleanup() { closeAll(); }

    void closeCurrent_data() {
        QTest::addColumn<bool>("withPath");
        QTest::addColumn<QString>("answer");   // button of the save question
        QTest::addColumn<QString>("chooser");  // "doc", "" (cancelled), "folder"
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("draftAfter");  // "damaged", "saved", "unsaved"
        // For a work without a path, "yes" opens the chooser. A chosen path saves there, while a
        // cancelled chooser (empty answer) or a folder at the path keeps the tab with its draft
        // unsaved. "no" discards a new work's draft, which then reports damaged. "none" gives the
        // chooser no answer.
        QTest::newRow("new work, yes, saved to the chosen path") << false << "yes"
                                                                 << "doc" << true << "saved";
        QTest::newRow("new work, yes, save dialog cancelled") << false << "yes"
                                                              << "" << false << "unsaved";
        QTest::newRow("document, yes: saved where it was") << true << "yes"
                                                           << "none" << true << "saved";
        QTest::newRow("new work, no: draft discarded") << false << "no"
                                                       << "none" << true << "damaged";
        QTest::newRow("document, no: back to the saved state") << true << "no"
                                                               << "none" << true << "saved";
        QTest::newRow("new work, cancel") << false << "cancel"
                                          << "none" << false << "unsaved";
        QTest::newRow("document, cancel") << true << "cancel"
                                          << "none" << false << "unsaved";
        QTest::newRow("new work, yes, the save fails: the tab stays")
            << false << "yes"
            << "folder" << false << "unsaved";
    }
    void closeCurrent() {
        QFETCH(bool, withPath);
        QFETCH(QString, answer);
        QFETCH(QString, chooser);
        QFETCH(bool, closed);
        QFETCH(QString, draftAfter);
        const QString existing = withPath ? docPath(QStringLiteral("existing")) : QString();
        QVERIFY(newModifiedWork(existing));
        // The draft and book are captured before closing, so they can be checked after the tab may
        // be gone.
        EngineDraft* draft = area()->currentWork()->draft();
        ZovWorkBook* book = area()->currentWorkBook();

        QString chosen;
        if (chooser == QLatin1String("doc")) {
            chosen = docPath(QStringLiteral("chosen"));
        } else if (chooser == QLatin1String("folder")) {
            // A folder stands where the document would go.
            chosen = docPath(QStringLiteral("blocked"));
            // A directory now occupies the document's path, so writing the file there fails.
            QVERIFY(QDir().mkpath(chosen));
        }
        // With "none" the chooser gets an empty answer list. files.asked counts every request
        // either way.
        AnsweringFileChooser files(chooser == QLatin1String("none") ? QStringList()
                                                                    : QStringList({chosen}));
        const QString recentBefore = recentTop();
        // BusyTexts collects the busy-overlay messages, such as the success or failure text of the
        // save.
        BusyTexts busy;
        ModalAnswerer answerer;
        QString question;
        // The answerer waits up to 5000 ms for the modal box, reads the question from the label
        // found by its object name, and presses the button named by answer.
        answerer.arm(answer, 5000, [&question](QWidget* box) {
            if (auto* label = box->findChild<QLabel*>(QStringLiteral("lb-14-4-2"))) {
                question = label->text();
            }
        });
        area()->closeCurrent();
        QVERIFY(answerer.answered());
        QCOMPARE(question, QStringLiteral("是否保存当前草稿？"));
        QCOMPARE(area()->currentTab() == nullptr, closed);
        // A kept tab still holds the same book, and its work is still modified.
        if (!closed) {
            QCOMPARE(area()->currentWorkBook(), book);
            QVERIFY(area()->currentWork()->isModified());
        }
        // Only a work without a path asks where to save.
        QCOMPARE(files.asked, withPath || answer != QLatin1String("yes") ? 0 : 1);
        if (chooser == QLatin1String("doc")) {
            QVERIFY(QFileInfo(chosen).isFile());
            QCOMPARE(recentTop(), chosen);
        }
        if (chooser == QLatin1String("folder")) {
            QVERIFY(busy.texts.contains(QStringLiteral("保存失败！")));
            QVERIFY(!busy.texts.contains(QStringLiteral("完成！")));
            // A failed save leaves the top of the recent list as it was before the close.
            QCOMPARE(recentTop(), recentBefore);
        }
        // Worked example: "no" on a new work ends damaged, whereas "no" on a document returns it
        // to its saved state, so its draft counts as saved.
        if (draftAfter == QLatin1String("damaged")) {
            QVERIFY(draft->isDamaged());
        } else if (draftAfter == QLatin1String("saved")) {
            QVERIFY(!draft->isDamaged());
            QVERIFY(draft->isSaved());
        } else {
            QVERIFY(!draft->isSaved());
        }
    }

    void closingAnUnchangedDocumentAsksNothing() {
        const QString path = docPath(QStringLiteral("unchanged"));
        QVERIFY(newModifiedWork(QString()));
        // Saved right after painting, so the work holds no change after the save.
        QVERIFY(area()->saveTo(area(), area()->currentWork(), path));
        // Another path is pushed on top of the recent list. Finding the closed document back on
        // top shows that closing re-records it.
        Setting::instance()->menu.addRecentOpen(docPath(QStringLiteral("other")), false);
        ModalAnswerer answerer;
        // The answerer waits only 500 ms. If no box appears, answered() stays false.
        answerer.arm(QStringLiteral("cancel"), 500);
        area()->closeCurrent();
        QVERIFY(!answerer.answered());
        QVERIFY(!area()->currentTab());
        QCOMPARE(recentTop(), path);
    }

    void openingAnOpenDocumentActivatesItsTab() {
        const QString path = docPath(QStringLiteral("open-twice"));
        QVERIFY(newModifiedWork(QString()));
        QVERIFY(area()->saveTo(area(), area()->currentWork(), path));
        closeAll();
        area()->openFile(path);
        // Opening a document loads its canvas before the check continues.
        QVERIFY(canvasReady());
        ZovWorkBook* book = area()->currentWorkBook();
        QVERIFY(paintStroke(150));
        // No save question, no new book: the tab of the document is found
        // whatever the letter case of the path.
        ModalAnswerer answerer;
        answerer.arm(QStringLiteral("cancel"), 500);
        // The upper-cased path differs only in letter case, yet it must find the existing tab.
        area()->openFile(path.toUpper());
        QVERIFY(!answerer.answered());
        QCOMPARE(area()->currentWorkBook(), book);
        QCOMPARE(area()->tabBar()->tabs().size(), 1);
        QCOMPARE(area()->currentTab()->path(), path);
    }

    void openingADamagedDocumentReportsIt() {
        const QString path = docPath(QStringLiteral("damaged"));
        QFile bad(path);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // Bytes that do not form a document.
        bad.write("not a document");
        bad.close();
        // Listed first, so the check at the end shows that the failed open removes it from the
        // top.
        Setting::instance()->menu.addRecentOpen(path, false);
        ModalAnswerer answerer;
        QString text;
        answerer.arm(QStringLiteral("ok"), 5000, [&text](QWidget* box) {
            for (QLabel* label : box->findChildren<QLabel*>()) {
                if (label->text().startsWith(QStringLiteral("打开文件失败"))) {
                    text = label->text();
                }
            }
        });
        area()->openFile(path);
        QVERIFY(answerer.answered());
        // The message is the fixed failure text, a newline, then the path.
        QCOMPARE(text, QStringLiteral("打开文件失败，请检查文件是否有效！\n%1").arg(path));
        QVERIFY(!area()->currentTab());
        QVERIFY(recentTop() != path);
    }

    void checkRecoverOffersTheLatestOfTwoDrafts() {
        // Two works left unsaved, as after a crash: their works are gone, the
        // drafts stay with changes after their last save.
        QList<EngineDraft*> drafts;
        // Closing the tab without closeWork leaves each draft unsaved, as a crash would.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(newModifiedWork(QString()));
            drafts << area()->currentWork()->draft();
            ZovTab* tab = area()->currentTab();
            tab->closeTab();
            // A second apart: the last-open time counts seconds.
            QTest::qWait(1100);
        }
        for (EngineDraft* d : drafts) {
            QVERIFY(!d->isSaved());
            // Both drafts start without an alert. Afterwards the offered draft has none and the
            // other carries one.
            d->setRecoverAlert(false);
        }
        // The later draft opened last.
        QVERIFY(drafts[1]->lastOpenTime() >= drafts[0]->lastOpenTime());
        // The recent list is emptied, so any draft entries found later were added by checkRecover.
        Setting::instance()->menu.recentOpens.clear();

        ModalAnswerer answerer;
        answerer.arm(QStringLiteral("yes"));
        // checkRecover returns true when it offered a draft. The answer "yes" opens the newer one.
        QVERIFY(area()->checkRecover(area()));
        QVERIFY(answerer.answered());
        QVERIFY(canvasReady());
        QCOMPARE(area()->currentWork()->draft(), drafts[1]);
        // The draft that was not chosen is flagged. That flag is what keeps the second check below
        // from offering it.
        QVERIFY(drafts[0]->hasRecoverAlert());
        QVERIFY(!drafts[1]->hasRecoverAlert());
        // Both unsaved drafts are in the recent list, as drafts.
        QStringList listed;
        for (const setting::RecentOpen& r : Setting::instance()->menu.recentOpens) {
            if (r.isDraft) {
                listed << r.path;
            }
        }
        QVERIFY(listed.contains(drafts[0]->id()));
        QVERIFY(listed.contains(drafts[1]->id()));

        // The older one lost to the newer one and is not offered later.
        closeAll();
        ModalAnswerer again;
        again.arm(QStringLiteral("yes"), 500);
        // Returns false and shows no box, so the 500 ms answerer never fires.
        QVERIFY(!area()->checkRecover(area()));
        QVERIFY(!again.answered());
    }

    // A draft offered for recovery whose autosaved records are damaged: the
    // painter is told why, no empty tab stays, and the draft keeps its
    // folder, its files and its state (neither deleted nor marked for the
    // purge of the next start), so nothing of it is lost.
    void damagedDraftOfferedForRecoveryIsKept() {
        QVERIFY(newModifiedWork(QString()));
        EngineWork* work = area()->currentWork();
        EngineDraft* draft = work->draft();
        // The file where the draft's autosaved paint records are written.
        const QString paintAs = work->canvasWidget()->draftData()->paintAsPath();
        // Waits up to 10 s for autosave to write the records file.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(paintAs), 10000);
        // As after a crash: the work is gone, its draft never closed.
        area()->currentTab()->closeTab();
        QFile records(paintAs);
        QVERIFY(records.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Truncates the records and writes bytes that cannot be read as records.
        records.write("\xff\xff\xff\xff");
        records.close();
        // Every other draft is flagged, leaving this draft as the only one to offer.
        for (EngineDraft* other : EngineDraft::drafts()) {
            other->setRecoverAlert(other != draft);
        }
        QVERIFY(!draft->isSaved());
        // File names in the draft folder, sorted by name, to compare after the failed recovery.
        const QStringList files =
            QDir(draft->dataPath()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);

        ModalAnswerer offer;
        offer.arm(QStringLiteral("yes"));
        ModalAnswerer failure;
        QString text;
        // The failure box comes only after the recovery attempt, so its answerer waits up to 30 s.
        failure.arm(QStringLiteral("ok"), 30000, [&text](QWidget* box) {
            for (QLabel* label : box->findChildren<QLabel*>()) {
                if (label->text().startsWith(QStringLiteral("打开草稿失败"))) {
                    text = label->text();
                }
            }
        });
        QVERIFY(area()->checkRecover(area()));
        QVERIFY(offer.answered());
        QTRY_VERIFY_WITH_TIMEOUT(failure.answered(), 30000);
        QCOMPARE(text, QStringLiteral("打开草稿失败！\n草稿数据错误"));
        QVERIFY(!area()->currentTab());
        // With no tab left, the page stack shows the start page.
        QCOMPARE(area()->pageStack()->currentWidget(), static_cast<QWidget*>(area()->startPage()));

        QVERIFY(QFileInfo(draft->dataPath()).isDir());
        QCOMPARE(QDir(draft->dataPath()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name),
                 files);
        QFile kept(paintAs);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("\xff\xff\xff\xff"));
        // Not damaged and not saved: the draft keeps the state it had before the offer.
        QVERIFY(!draft->isDamaged());
        QVERIFY(!draft->isSaved());
    }

    void exportReadBack_data() {
        QTest::addColumn<QString>("format");
        QTest::newRow("png") << "png";
        QTest::newRow("jpg") << "jpg";
    }
    void exportReadBack() {
        QFETCH(QString, format);
        QVERIFY(newModifiedWork(QString()));
        const QString path = home_.filePath(QStringLiteral("docs/export.") + format);
        // The chooser answers with this path and records the caption and filter it was asked with.
        AnsweringFileChooser files({path});
        BusyTexts busy;
        area()->exportAs(format);
        // The caption is the fixed prefix plus the format, and the filter is "*." plus the format,
        // such as "*.jpg".
        QCOMPARE(files.lastCaption, QStringLiteral("导出为") + format);
        QCOMPARE(files.lastFilter, QStringLiteral("*.") + format);
        QVERIFY(busy.texts.contains(QStringLiteral("完成！")));
        QImage image(path);
        QCOMPARE(image.size(), QSize(256, 256));
        // The stroke is there, in the work's colour.
        const QColor c = image.pixelColor(120, 60);
        QVERIFY2(c.blue() > 150 && c.red() < 100, qPrintable(c.name()));
        // The skip comes after the Qt checks, so those still run where identify is absent.
        if (QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty()) {
            QSKIP("ImageMagick is not installed");
        }
        QProcess identify;
        // With "%m %w %h", identify prints the format, width and height, for example "PNG 256
        // 256".
        identify.start(QStringLiteral("identify"),
                       {QStringLiteral("-format"), QStringLiteral("%m %w %h"), path});
        QVERIFY(identify.waitForFinished(30000));
        QCOMPARE(identify.exitCode(), 0);
        QCOMPARE(QString::fromLatin1(identify.readAllStandardOutput()).trimmed(),
                 QStringLiteral("%1 256 256")
                     .arg(format == QLatin1String("png") ? QStringLiteral("PNG")
                                                         : QStringLiteral("JPEG")));
    }

    // "新建" on the start page runs the new-draft dialog; its OK makes the
    // work in this area (the dialogs' host), which becomes the engine's
    // current work, so other dialogs find it.
    void startPageNewWorkComesThroughTheDialog() {
        closeAll();
        ZovStartPage* page = area()->startPage();
        QCOMPARE(area()->pageStack()->currentWidget(), static_cast<QWidget*>(page));
        // The area is registered as the dialogs' host, which is how the dialog's OK makes the work
        // here.
        QCOMPARE(WorkHost::instance(), static_cast<WorkHost*>(area()));
        ModalAnswerer answer;
        answer.arm(QStringLiteral("ok"), 10000, [](QWidget* dialog) {
            // Fields are found by object name. Preset index 1 is checked below to give 2480 by
            // 3508.
            dialog->findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("小画"));
            dialog->findChild<QComboBox*>(QStringLiteral("preset"))->setCurrentIndex(1);
        });
        // The start page's button is found by its object name, "build", and clicked directly.
        page->findChild<QPushButton*>(QStringLiteral("build"))->click();
        QVERIFY(answer.answered());
        EngineWork* work = area()->currentWork();
        QVERIFY(work);
        QTRY_VERIFY_WITH_TIMEOUT(canvasReady(), 30000);
        // The engine runtime and the dialog host both report the new work as current.
        QCOMPARE(EngineRuntime::instance()->currentWork(), work);
        QCOMPARE(WorkHost::instance()->currentWork(), work);
        QCOMPARE(work->canvasSize(), QSize(2480, 3508));
        QCOMPARE(area()->pageStack()->currentWidget(),
                 static_cast<QWidget*>(area()->currentWorkBook()));
        closeAll();
        // Once every tab is closed, the engine has no current work and the start page is shown
        // again.
        QCOMPARE(EngineRuntime::instance()->currentWork(), static_cast<EngineWork*>(nullptr));
        QCOMPARE(area()->pageStack()->currentWidget(), static_cast<QWidget*>(page));
    }

    // The PPI typed in the new-draft dialog is the work's: the image-size
    // dialog shows it, the document keeps it and the reopened work has it.
    void newDraftDialogKeepsThePpi() {
        closeAll();
        ModalAnswerer answer;
        answer.arm(QStringLiteral("ok"), 10000, [](QWidget* dialog) {
            // selectAll before keyClicks replaces the field's text instead of appending to it.
            for (const char* name : {"width", "height"}) {
                auto* field = dialog->findChild<QLineEdit*>(QLatin1String(name));
                field->selectAll();
                QTest::keyClicks(field, QStringLiteral("300"));
            }
            auto* ppi = dialog->findChild<QLineEdit*>(QStringLiteral("ppi"));
            ppi->selectAll();
            QTest::keyClicks(ppi, QStringLiteral("150"));
        });
        area()->startPage()->findChild<QPushButton*>(QStringLiteral("build"))->click();
        QVERIFY(answer.answered());
        EngineWork* work = area()->currentWork();
        QVERIFY(work);
        QTRY_VERIFY_WITH_TIMEOUT(canvasReady(), 30000);
        QCOMPARE(work->canvasSize(), QSize(300, 300));
        QCOMPARE(work->ppi(), 150);

        ModalAnswerer sizeDialog;
        QString shown;
        sizeDialog.arm(QStringLiteral("cancel"), 10000, [&shown](QWidget* dialog) {
            shown = dialog->findChild<QLineEdit*>(QStringLiteral("ppi"))->text();
        });
        // The image-size dialog is opened on the area and reads the current work's PPI. Answering
        // cancel leaves the work unchanged.
        UIImageDialog sizeBox(area());
        sizeBox.buildImageSize();
        QVERIFY(sizeDialog.answered());
        QCOMPARE(shown, QStringLiteral("150"));

        const QString path = docPath(QStringLiteral("ppi"));
        QVERIFY(paintStroke(60));
        QVERIFY(area()->saveTo(area(), work, path));
        closeAll();
        area()->openFile(path);
        QVERIFY(canvasReady());
        EngineWork* reopened = area()->currentWork();
        QCOMPARE(reopened->filePath(), path);
        // The document's records carry it.
        QCOMPARE(reopened->canvasWidget()->draftData()->savedDrawData()->ppi(), 150);
        QCOMPARE(reopened->ppi(), 150);
    }

    // The start page's tiles open through the area; rooms and cloud drafts
    // say that no online service is configured (none is in tests).
    void startPageTilesAndOnlineButtons() {
        closeAll();
        const QString path = docPath(QStringLiteral("tile"));
        QVERIFY(newModifiedWork(path));
        closeAll();
        // Emitting the refresh signal makes the start page rebuild its recent tiles from the
        // settings.
        Q_EMIT Setting::instance()->menu.refreshRecentOpens();
        ZovStartPage* page = area()->startPage();
        QVERIFY(!page->recentButtons().isEmpty());
        QCOMPARE(page->recentButtons().first()->path(), path);
        // Clicking the first tile opens its path through the area.
        QTest::mouseClick(page->recentButtons().first(), Qt::LeftButton);
        QVERIFY(area()->currentWork());
        QCOMPARE(area()->currentWork()->filePath(), path);
        closeAll();
        // Each button, named "team" and "cloud", shows a box whose label must equal
        // ZovApi::noServiceText.
        for (const char* name : {"team", "cloud"}) {
            ModalAnswerer answer;
            QString text;
            answer.arm(QStringLiteral("ok"), 5000, [&text](QWidget* box) {
                for (QLabel* label : box->findChildren<QLabel*>()) {
                    if (label->text() == ZovApi::noServiceText()) {
                        text = label->text();
                    }
                }
            });
            page->findChild<QPushButton*>(QLatin1String(name))->click();
            QVERIFY(answer.answered());
            // The button name is the failure message, so a failing loop pass shows which button it
            // was.
            QVERIFY2(!text.isEmpty(), name);
            // Neither button leaves a tab open.
            QVERIFY(!area()->currentTab());
        }
    }

    void exportWithoutAWorkAsksNothing() {
        // The chooser has an answer ready, yet asked stays 0 because exportAs asks nothing without
        // a current work.
        AnsweringFileChooser files({home_.filePath(QStringLiteral("docs/none.png"))});
        area()->exportAs(QStringLiteral("png"));
        QCOMPARE(files.asked, 0);
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestZovWorkArea)
#include "tst_zov_work_area.moc"
