// The image-size, canvas-size and new-draft pages on real works: "新建" with
// the A4 preset makes a 2480 x 3508 work at 300 PPI; millimetre typing and
// the preset and unit resets; refusals (also by Return in a field) keep the
// dialog open; a missing PPI shows "—"; the canvas-size page with the
// top-left anchor keeps the top-left content; the image-size page scales.

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/text_utils.h"
#include "ui/dialogs/ui_image_dialog.h"
#include "engine/api/work_fixture.h"
#include "ui/dialogs/work_host.h"
#include "ui/kit/anchor_widget.h"
#include "ui/kit/modal_answerer.h"

using namespace work_fixture;

namespace {

template <typename T>
T* child(QWidget* dialog, const char* name) {
    return dialog->findChild<T*>(QString::fromLatin1(name));
}

// Presses OK of the open dialog while a message box answerer waits, and
// returns the message the page refused with (empty when none came).
QString pressOkExpectingRefusal(QWidget* dialog) {
    ModalAnswerer box;
    QString text;
    box.arm(QStringLiteral("ok"), 3000, [&text](QWidget* w) {
        for (QLabel* label : w->findChildren<QLabel*>()) {
            if (label->text().contains(QStringLiteral("！"))) {
                text = label->text();
            }
        }
    });
    child<QPushButton>(dialog, "ok")->click();
    return text;
}

// Types into a field as the user would (textEdited follows).
void retype(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

}  // namespace

// Shares one runtime and one temporary home across all test functions, and closes every open work
// after each test, so a work made by newWork or by the new-draft page does not carry into the next
// test.
class TestImageDialog : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    EngineRuntime* runtime_ = nullptr;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // The runtime is started on the temporary home, so whatever it writes lands in a folder
        // removed with the test object.
        runtime_ = startRuntime(home_);
    }

    void cleanup() {
        // Runs after every test function, including those where the dialog is cancelled and no
        // work should exist.
        for (EngineWork* work : EngineWork::openWorks()) {
            closeAndDelete(work);
        }
    }

    void newDraftFromA4Preset() {
        // With the remembered size cleared, the page is expected to open on preset 0 with a width
        // of 2480.
        Setting::instance()->menu.lastBuildCanvasWidth = 0;
        Setting::instance()->menu.lastBuildCanvasHeight = 0;
        bool inspected = false;
        ModalAnswerer answer;
        // The callback runs while buildNewDraft's modal dialog is open; the answerer presses "ok"
        // after it, so every check here happens before the dialog closes.
        answer.arm(QStringLiteral("ok"), 10000, [&](QWidget* dialog) {
            QComboBox* preset = child<QComboBox>(dialog, "preset");
            QCOMPARE(preset->currentIndex(), 0);
            QCOMPARE(child<QLineEdit>(dialog, "width")->text(), QStringLiteral("2480"));
            // Picking preset 1 switches the units to millimetres: 210.0 mm at 300 PPI is 210 /
            // 25.4 × 300 ≈ 2480.3 px and 297.0 mm is ≈ 3507.9 px, which round to the 2480 x 3508
            // checked after acceptance.
            preset->setCurrentIndex(1);
            QCOMPARE(child<QLineEdit>(dialog, "width")->text(), QStringLiteral("210.0"));
            QCOMPARE(child<QLineEdit>(dialog, "height")->text(), QStringLiteral("297.0"));
            QCOMPARE(child<QLineEdit>(dialog, "ppi")->text(), QStringLiteral("300"));
            QCOMPARE(child<QComboBox>(dialog, "height-unit")->currentIndex(), 1);
            int mmRanges = 0;
            for (QLabel* l : dialog->findChildren<QLabel*>()) {
                // At 300 PPI the pixel limits 200 and 6000 become 200 / 300 × 25.4 ≈ 16.9 mm and
                // 6000 / 300 × 25.4 = 508.0 mm. There is one such label for width and one for
                // height, hence the count of 2.
                mmRanges += l->text() == QStringLiteral("范围（16.9 - 508.0mm）");
            }
            QCOMPARE(mmRanges, 2);
            inspected = true;
        });
        UIImageDialog dialog;
        // Accepted means the "ok" passed the page's checks and the new work was made current,
        // which the next lines read back.
        QCOMPARE(dialog.buildNewDraft(), int(QDialog::Accepted));
        QVERIFY(inspected);
        EngineWork* work = WorkHost::instance()->currentWork();
        QVERIFY(work);
        QVERIFY(show(work));
        QCOMPARE(work->canvasSize(), QSize(2480, 3508));
        QCOMPARE(work->ppi(), 300);
        // Accepting writes the chosen pixel width and PPI back as the remembered values that the
        // next buildNewDraft starts from.
        QCOMPARE(Setting::instance()->menu.lastBuildCanvasWidth, 2480);
        QCOMPARE(Setting::instance()->menu.lastBuildCanvasPpi, 300);
    }

    void millimetreTypingAndResets() {
        // The remembered 1000 x 800 is what the width field shows on opening, as the first check
        // in the callback confirms.
        Setting::instance()->menu.lastBuildCanvasWidth = 1000;
        Setting::instance()->menu.lastBuildCanvasHeight = 800;
        int widthPx = 0;
        ModalAnswerer answer;
        answer.arm(QStringLiteral("cancel"), 10000, [&](QWidget* w) {
            auto* dialog = static_cast<UIImageDialog*>(w);
            QComboBox* preset = child<QComboBox>(w, "preset");
            QLineEdit* width = child<QLineEdit>(w, "width");
            QCOMPARE(width->text(), QStringLiteral("1000"));
            preset->setCurrentIndex(2);
            // Editing a size after a preset: back to "自定义", still in mm.
            retype(width, QStringLiteral("100"));
            QCOMPARE(preset->currentIndex(), 0);
            QCOMPARE(child<QComboBox>(w, "width-unit")->currentIndex(), 1);
            // 100 mm became 1181 px when typed, which is 100 / 25.4 × 300 ≈ 1181.1 at a 300 PPI.
            widthPx = dialog->widthPx();
            // The PPI changes nothing already typed.
            retype(child<QLineEdit>(w, "ppi"), QStringLiteral("150"));
            QCOMPARE(width->text(), QStringLiteral("100"));
            QCOMPARE(dialog->widthPx(), 1181);
            child<QComboBox>(w, "width-unit")->setCurrentIndex(0);
            // Switching to px shows the pixel count already held, not a new conversion.
            QCOMPARE(width->text(), QStringLiteral("1181"));
            // px resets the preset even when the size is a preset's.
            preset->setCurrentIndex(1);
            // Changing a unit to px resets the preset to 0, here through the height combo, even
            // though 2480 is still preset 1's width.
            child<QComboBox>(w, "height-unit")->setCurrentIndex(0);
            QCOMPARE(preset->currentIndex(), 0);
            QCOMPARE(width->text(), QStringLiteral("2480"));
        });
        UIImageDialog dialog;
        QCOMPARE(dialog.buildNewDraft(), int(QDialog::Rejected));
        QCOMPARE(widthPx, 1181);
        // Cancelled: the remembered size stays.
        QCOMPARE(Setting::instance()->menu.lastBuildCanvasWidth, 1000);
        // The cancelled page created no work, so the open list is still empty.
        QVERIFY(EngineWork::openWorks().isEmpty());
    }

    void refusalsKeepTheDialogOpen() {
        QStringList messages;
        bool stillOpen = true;
        ModalAnswerer answer;
        answer.arm(QStringLiteral("cancel"), 15000, [&](QWidget* w) {
            QLineEdit* width = child<QLineEdit>(w, "width");
            QLineEdit* ppi = child<QLineEdit>(w, "ppi");
            // 199 px is one below the 200 px minimum shown in the range labels, so OK refuses with
            // the width message.
            retype(width, QStringLiteral("199"));
            messages << pressOkExpectingRefusal(w);
            // Folding with && means a close anywhere in the sequence fails the single check after
            // exec returns.
            stillOpen = stillOpen && w->isVisible();
            // Return in a field runs the same checks.
            {
                ModalAnswerer box;
                QString text;
                box.arm(QStringLiteral("ok"), 3000, [&text](QWidget* b) {
                    for (QLabel* l : b->findChildren<QLabel*>()) {
                        if (l->text().endsWith(QStringLiteral("！"))) {
                            text = l->text();
                        }
                    }
                });
                // The box is armed before the key press because the refusal box opens modally
                // inside the Return handling.
                QTest::keyClick(width, Qt::Key_Return);
                messages << text;
            }
            stillOpen = stillOpen && w->isVisible();
            // 6000 is the upper limit and passes, so the refusal that follows can only come from
            // the 150 px height.
            retype(width, QStringLiteral("6000"));
            retype(child<QLineEdit>(w, "height"), QStringLiteral("150"));
            messages << pressOkExpectingRefusal(w);
            // Height back in range, so the next two refusals come from the PPI alone.
            retype(child<QLineEdit>(w, "height"), QStringLiteral("200"));
            // Without a resolution the millimetres show "—" and OK refuses.
            ppi->clear();
            child<QComboBox>(w, "width-unit")->setCurrentIndex(1);
            QCOMPARE(width->text(), QStringLiteral("—"));
            int keptRanges = 0;
            for (QLabel* l : w->findChildren<QLabel*>()) {
                // With no PPI the range labels stay in pixels rather than turning to the "—" the
                // field shows.
                keptRanges += l->text() == QStringLiteral("范围（200 - 6000px）");
            }
            QCOMPARE(keptRanges, 2);
            messages << pressOkExpectingRefusal(w);
            // A PPI of 9 is still refused, giving the fifth message, the same PPI text as the
            // fourth.
            QTest::keyClicks(ppi, QStringLiteral("9"));
            messages << pressOkExpectingRefusal(w);
            stillOpen = stillOpen && w->isVisible();
        });
        UIImageDialog dialog;
        QCOMPARE(dialog.buildNewDraft(), int(QDialog::Rejected));
        QVERIFY(stillOpen);
        // The list order follows the order of the refusals above: width by OK, width by Return,
        // height, empty PPI, then PPI 9.
        QCOMPARE(messages,
                 (QStringList{QStringLiteral("宽度超出范围！"), QStringLiteral("宽度超出范围！"),
                              QStringLiteral("高度超出范围！"), QStringLiteral("PPI值超出范围！"),
                              QStringLiteral("PPI值超出范围！")}));
        QVERIFY(EngineWork::openWorks().isEmpty());
    }

    void noWorkNoDialog() {
        // No answerer is armed here, so both pages are expected to return 0 at once with no
        // current work.
        runtime_->setCurrentWork(nullptr);
        UIImageDialog a;
        QCOMPARE(a.buildImageSize(), 0);
        UIImageDialog b;
        QCOMPARE(b.buildCanvasSize(), 0);
    }

    void canvasSizeKeepsTopLeft() {
        EngineWork* work = runtime_->newWork(QStringLiteral("canvas"), 300, 300, 300);
        QVERIFY(show(work));
        runtime_->setCurrentWork(work);
        paintStroke(work, 60, 20, 280);
        paintStroke(work, 250, 20, 280);
        QVERIFY(historyWritten(work));
        const QString before = home_.filePath(QStringLiteral("before.png"));
        QVERIFY(work->exportAs(QStringLiteral("png"), before));

        QString newSize;
        ModalAnswerer answer;
        answer.arm(QStringLiteral("ok"), 10000, [&](QWidget* w) {
            // The anchor starts at 4. Clicking cell 0 keeps the top-left, so shrinking to 200 x
            // 240 drops only right and bottom content.
            QCOMPARE(child<AnchorWidget>(w, "anchor")->anchor(), 4);
            child<AnchorWidget>(w, "anchor")->cell(0)->click();
            retype(child<QLineEdit>(w, "width"), QStringLiteral("200"));
            retype(child<QLineEdit>(w, "height"), QStringLiteral("240"));
            newSize = child<QLabel>(w, "new-size")->text();
        });
        UIImageDialog dialog;
        QCOMPARE(dialog.buildCanvasSize(), int(QDialog::Accepted));
        // The new-size label shows the memory estimate for the typed size, formatted with the same
        // formatByteSize the test uses.
        QCOMPARE(newSize, formatByteSize(work->memoryBytesFor(200, 240)));
        QCOMPARE(work->canvasSize(), QSize(200, 240));
        const QString after = home_.filePath(QStringLiteral("after.png"));
        QVERIFY(work->exportAs(QStringLiteral("png"), after));
        const QImage was(before);
        const QImage now(after);
        QCOMPARE(now.size(), QSize(200, 240));
        // The result must equal the top-left 200 x 240 of the earlier export. Both are converted
        // to ARGB32 so only pixels, not storage formats, are compared.
        QCOMPARE(now.convertToFormat(QImage::Format_ARGB32),
                 was.copy(0, 0, 200, 240).convertToFormat(QImage::Format_ARGB32));
        // A pixel inside the kept area still holds the pen colour, so the equality above is not
        // between two blank images.
        QCOMPARE(now.pixel(100, 60), kPenColor);
    }

    void imageSizeScales() {
        EngineWork* work = runtime_->newWork(QStringLiteral("image"), 300, 300, 300);
        QVERIFY(show(work));
        runtime_->setCurrentWork(work);
        ModalAnswerer answer;
        answer.arm(QStringLiteral("ok"), 10000, [&](QWidget* w) {
            QCOMPARE(child<QLineEdit>(w, "ppi")->text(), QStringLiteral("300"));
            child<QComboBox>(w, "height-unit")->setCurrentIndex(1);
            // 300 px at 300 PPI is 300 / 300 × 25.4 = 25.4 mm.
            QCOMPARE(child<QLineEdit>(w, "width")->text(), QStringLiteral("25.4"));
            retype(child<QLineEdit>(w, "width"), QStringLiteral("50.8"));
        });
        UIImageDialog dialog;
        QCOMPARE(dialog.buildImageSize(), int(QDialog::Accepted));
        // 50.8 mm at 300 PPI is 600 px. The height stays 300, so the width change here does not
        // carry over to the height.
        QCOMPARE(work->canvasSize(), QSize(600, 300));
        QCOMPARE(work->ppi(), 300);
    }
};

ZOV_WORK_TEST_MAIN(TestImageDialog)
#include "tst_image_dialog.moc"
