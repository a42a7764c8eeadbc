/*
 * Drives the feedback dialog against two HttpFake servers, one answering the service's credential
 * and feedback paths and one answering storage uploads, and reads each outcome from the message
 * box that follows OK. init points ZovApi and ObjectStoreUploader at the two fakes with answers
 * that succeed. A test may replace those answers, then fills the description, picks a picture
 * through AnsweringFileChooser and submits. A submission with a picture asks for credentials,
 * uploads the picture with a PUT and then posts the form. The checks follow that order: what each
 * request carries, which requests are left out after a failure, and whether the dialog stays open.
 * cleanup clears both endpoints before deleting the fakes.
 */
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

#include "foundation/setting.h"
#include "http_fake.h"
#include "online/object_uploader.h"
#include "online/zov_api.h"
#include "support/answering_file_chooser.h"
#include "ui/dialogs/ui_feedback_dialog.h"
#include "ui/kit/image_selector.h"
#include "ui/kit/modal_answerer.h"
#include "ui/kit/ui.h"

namespace {

// The secret in these credentials must appear in no upload header; only the token is expected, in
// x-zov-security-token.
const QByteArray kCredentials =
    R"({"AccessKeyId":"AKID1","AccessKeySecret":"SECRET-never-sent","SecurityToken":"TOKEN1"})";

// Presses "提交反馈" and returns the text of the message box that follows.
QString submitAndRead(UIFeedbackDialog& dialog) {
    // The answerer is armed before the click because the click opens the box and returns only once
    // the box is answered. The callback copies the text of the label with this object name, and
    // the box is answered with ok within 8000 ms; an empty string comes back if no such label was
    // seen.
    ModalAnswerer box;
    QString text;
    box.arm(QStringLiteral("ok"), 8000, [&text](QWidget* w) {
        for (QLabel* label : w->findChildren<QLabel*>()) {
            if (label->objectName() == QLatin1String("lb-14-4-2"))
                text = label->text();
        }
    });
    dialog.okButton()->click();
    return text;
}

// The darkest grey of what `editor` shows.
int darkest(QWidget* editor) {
    // Renders the widget as it is now and takes the smallest qGray over every pixel, so text
    // darker than the background lowers the result; an empty grab gives 255.
    const QImage shown = editor->grab().toImage();
    int least = 255;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            least = qMin(least, qGray(shown.pixel(x, y)));
        }
    }
    return least;
}

// The feedback POST body is read as a URL-encoded form.
QUrlQuery form(const HttpFake::Request& r) {
    return QUrlQuery(QString::fromUtf8(r.body));
}

}  // namespace

class TestFeedbackDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void emptyDescriptionRefused();
    void noServiceSaysSo();
    void pictureUploadedAndFeedbackSent();
    void withoutPicture();
    void escapeDuringUploadKeepsUploading();
    void failures_data();
    void failures();
    void placeholdersReadAsEmpty();

private:
    // One directory serves the whole class for the config home and the test pictures, while the
    // fakes are new for each test.
    QTemporaryDir dir_;
    HttpFake* service_ = nullptr;
    HttpFake* storage_ = nullptr;
};

void TestFeedbackDialog::init() {
    // The requests carry the device id, kept in the registry file.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.filePath(QStringLiteral("config"))));
    // This id goes out as the form's userId.
    Setting::instance()->user.id = 42;
    service_ = new HttpFake();
    storage_ = new HttpFake();
    ZovApi::setServiceBase(service_->base());
    ObjectStoreUploader::setEndpoint(storage_->base());
    // Default answers: usable credentials, a feedback status of 1, and an empty 200 for any key
    // under /pc/.
    service_->answer("/index.php/api/sts/getAccessId", 200, kCredentials);
    service_->answer("/index.php/api/faq/feedback", 200, R"({"status":1})");
    storage_->answer("/pc/*", 200, QByteArray());
}

void TestFeedbackDialog::cleanup() {
    // Endpoints are cleared before the fakes are deleted, so nothing later is pointed at a server
    // that no longer exists.
    ZovApi::setServiceBase(QString());
    ObjectStoreUploader::setEndpoint(QString());
    delete service_;
    delete storage_;
}

void TestFeedbackDialog::emptyDescriptionRefused() {
    UIFeedbackDialog dialog;
    dialog.show();
    // A refused description sends nothing and leaves the dialog open.
    QCOMPARE(submitAndRead(dialog), QStringLiteral("详细描述不能为空！"));
    QVERIFY(dialog.isVisible());
    QVERIFY(service_->requests().isEmpty());
}

void TestFeedbackDialog::noServiceSaysSo() {
    // An empty service base makes the dialog report noServiceText instead of sending.
    ZovApi::setServiceBase(QString());
    UIFeedbackDialog dialog;
    dialog.show();
    dialog.findChild<QTextEdit*>("desc")->setPlainText(QStringLiteral("画笔卡顿"));
    QCOMPARE(submitAndRead(dialog), ZovApi::noServiceText());
    QVERIFY(dialog.isVisible());
}

void TestFeedbackDialog::pictureUploadedAndFeedbackSent() {
    const QString png = dir_.filePath("shot.png");
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(png));
    QFile pngFile(png);
    QVERIFY(pngFile.open(QIODevice::ReadOnly));
    const QByteArray pngBytes = pngFile.readAll();

    UIFeedbackDialog dialog;
    dialog.show();
    const QList<QPushButton*> types = dialog.findChildren<QPushButton*>("feed-type");
    QCOMPARE(types.size(), 2);
    // The second type button gives feedbackType 2, which is sent as type "2".
    types[1]->click();
    QCOMPARE(dialog.feedbackType(), 2);
    // 501 characters are typed; the form carries only the first 500.
    dialog.findChild<QTextEdit*>("desc")->setPlainText(QString(501, QLatin1Char('x')));
    {
        // The chooser answers only while it exists, so it is scoped to the one click that opens
        // the picker.
        AnsweringFileChooser chooser({png});
        dialog.imageSelectors().first()->plusButton()->click();
    }
    QCOMPARE(dialog.imageSelectors().size(), 1);  // never a second picker
    QCOMPARE(dialog.imageSelectors().first()->imagePath(), png);

    QCOMPARE(submitAndRead(dialog), QStringLiteral("反馈内容已经提交，感谢您的支持！"));
    QVERIFY(!dialog.isVisible());

    QCOMPARE(storage_->requests().size(), 1);
    const HttpFake::Request put = storage_->requests().first();
    QCOMPARE(put.method, QByteArray("PUT"));
    // The object key is /pc/, then the date, then 32 hex digits with a .jpg ending even though a
    // PNG was picked; the stored bytes are the file's own.
    const QRegularExpression keyShape(
        QStringLiteral(R"(^/pc/\d{4}/\d{2}/\d{2}/[0-9a-f]{32}\.jpg$)"));
    QVERIFY2(keyShape.match(QString::fromUtf8(put.target)).hasMatch(), put.target.constData());
    QVERIFY(put.target.contains(QDate::currentDate().toString("yyyy/MM/dd/").toUtf8()));
    QCOMPARE(put.body, pngBytes);
    QCOMPARE(put.headers.value("x-zov-security-token"), QByteArray("TOKEN1"));
    for (const QByteArray& value : put.headers)
        QVERIFY(!value.contains("SECRET"));

    // Credentials come first, as a GET with a query string, and the form second, as a POST.
    QCOMPARE(service_->requests().size(), 2);
    QVERIFY(service_->requests()[0].target.startsWith("/index.php/api/sts/getAccessId?"));
    const QUrlQuery sent = form(service_->requests()[1]);
    QCOMPARE(service_->requests()[1].method, QByteArray("POST"));
    QCOMPARE(sent.queryItemValue("type"), QStringLiteral("2"));
    QCOMPARE(sent.queryItemValue("userId"), QStringLiteral("42"));
    QCOMPARE(sent.queryItemValue("desc", QUrl::FullyDecoded), QString(500, QLatin1Char('x')));
    // The img field is the uploaded key without its leading slash.
    QCOMPARE("/" + sent.queryItemValue("img", QUrl::FullyDecoded).toUtf8(), put.target);
}

void TestFeedbackDialog::withoutPicture() {
    UIFeedbackDialog dialog;
    dialog.show();
    dialog.findChild<QTextEdit*>("desc")->setPlainText(QStringLiteral("  "));  // blanks count
    QCOMPARE(submitAndRead(dialog), QStringLiteral("反馈内容已经提交，感谢您的支持！"));
    QVERIFY(storage_->requests().isEmpty());
    QCOMPARE(service_->requests().size(), 2);  // credentials are still asked for
    const QUrlQuery sent = form(service_->requests()[1]);
    // With no picture the img field is empty and the default type is 1.
    QCOMPARE(sent.queryItemValue("img"), QString());
    QCOMPARE(sent.queryItemValue("type"), QStringLiteral("1"));
}

void TestFeedbackDialog::escapeDuringUploadKeepsUploading() {
    const QString png = dir_.filePath("esc.png");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QVERIFY(image.save(png));
    // Holding makes the storage keep the PUT unanswered until release().
    storage_->hold(true);
    UIFeedbackDialog dialog;
    dialog.show();
    dialog.findChild<QTextEdit*>("desc")->setPlainText(QStringLiteral("图层错位"));
    {
        AnsweringFileChooser chooser({png});
        dialog.imageSelectors().first()->plusButton()->click();
    }
    // While the upload waits on the storage, Escape reaches the busy box;
    // it must neither close it nor take the uploader down. Then the storage
    // answers and the submission completes.
    QTimer::singleShot(0, this, [this] {
        // Waits until the PUT is being held, so the busy box is up before Escape is sent.
        QTRY_COMPARE_WITH_TIMEOUT(storage_->held(), 1, 5000);
        QWidget* busy = QApplication::activeModalWidget();
        QVERIFY(busy);
        QTest::keyClick(busy, Qt::Key_Escape);
        // Gives the key event time to be handled before checking that the same box is still the
        // active modal.
        QTest::qWait(100);
        QCOMPARE(QApplication::activeModalWidget(), busy);
        // After release the upload finishes, the form is posted and the success box reaches
        // submitAndRead's answerer.
        storage_->release();
    });
    QCOMPARE(submitAndRead(dialog), QStringLiteral("反馈内容已经提交，感谢您的支持！"));
    QCOMPARE(storage_->requests().size(), 1);
    QCOMPARE(service_->requests().size(), 2);
}

// serviceRequests is 1 when the failure comes at upload, since the form is then never posted. It
// is 2 when the form is posted and its answer is refused, either by a status of 0 or by an HTTP
// 500. An empty SecurityToken counts as an upload failure.
void TestFeedbackDialog::failures_data() {
    QTest::addColumn<QByteArray>("credentials");
    QTest::addColumn<int>("storageStatus");
    QTest::addColumn<int>("feedbackStatus");
    QTest::addColumn<QByteArray>("feedbackBody");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("serviceRequests");
    QTest::newRow("missing token")
        << QByteArray(R"({"AccessKeyId":"A","AccessKeySecret":"S","SecurityToken":""})") << 200
        << 200 << QByteArray(R"({"status":1})") << "上传失败！" << 1;
    QTest::newRow("upload refused")
        << kCredentials << 403 << 200 << QByteArray(R"({"status":1})") << "上传失败！" << 1;
    QTest::newRow("service reports an error")
        << kCredentials << 200 << 200 << QByteArray(R"({"status":0,"message":"no"})")
        << "提交失败！" << 2;
    QTest::newRow("server error") << kCredentials << 200 << 500 << QByteArray() << "提交失败！"
                                  << 2;
}

void TestFeedbackDialog::failures() {
    QFETCH(QByteArray, credentials);
    QFETCH(int, storageStatus);
    QFETCH(int, feedbackStatus);
    QFETCH(QByteArray, feedbackBody);
    QFETCH(QString, message);
    QFETCH(int, serviceRequests);
    // Answering the same paths again replaces the successful defaults set in init.
    service_->answer("/index.php/api/sts/getAccessId", 200, credentials);
    service_->answer("/index.php/api/faq/feedback", feedbackStatus, feedbackBody);
    storage_->answer("/pc/*", storageStatus, QByteArray());
    const QString png = dir_.filePath("f.png");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QVERIFY(image.save(png));

    UIFeedbackDialog dialog;
    dialog.show();
    dialog.findChild<QTextEdit*>("desc")->setPlainText(QStringLiteral("崩溃"));
    {
        AnsweringFileChooser chooser({png});
        dialog.imageSelectors().first()->plusButton()->click();
    }
    QCOMPARE(submitAndRead(dialog), message);
    // Unlike the refusals before sending, a failed submission closes the dialog.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(service_->requests().size(), serviceRequests);
}

// QTEST_MAIN needs only the class declaration, so the slot defined below it still runs.
QTEST_MAIN(TestFeedbackDialog)
// In the program's style sheet the empty fields show their hints fainter
// than typed text (the sheet's text colour would otherwise go to the hints
// too, and an empty field would read as filled in).
void TestFeedbackDialog::placeholdersReadAsEmpty() {
    // Sets the program's style sheet, whose hint colour is what this test measures.
    UI::applyAppStyle();
    UIFeedbackDialog dialog;
    dialog.show();
    // The grabs below need the window on screen and painted.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* desc = dialog.findChild<QTextEdit*>("desc");
    auto* contact = dialog.findChild<QLineEdit*>();
    QVERIFY(desc && contact);
    QVERIFY(!desc->placeholderText().isEmpty() && !contact->placeholderText().isEmpty());
    const int descHint = darkest(desc->viewport());
    const int contactHint = darkest(contact);
    // Typing the placeholder itself puts the same glyphs in each field, so only their colour can
    // change the darkest grey.
    desc->setPlainText(desc->placeholderText());
    contact->setText(contact->placeholderText());
    const int descTyped = darkest(desc->viewport());
    const int contactTyped = darkest(contact);
    // The style sheet is cleared before the checks, so a failing check does not leave it on the
    // application for later tests.
    qApp->setStyleSheet(QString());
    // Hints must be more than 40 grey levels lighter than typed text.
    QVERIFY2(descHint > descTyped + 40,
             qPrintable(QStringLiteral("hint %1, typed %2").arg(descHint).arg(descTyped)));
    QVERIFY2(contactHint > contactTyped + 40,
             qPrintable(QStringLiteral("hint %1, typed %2").arg(contactHint).arg(contactTyped)));
}

#include "tst_feedback_dialog.moc"
