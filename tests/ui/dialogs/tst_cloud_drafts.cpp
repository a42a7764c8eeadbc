// The cloud drafts dialog against the real service: the list and its count,
// manage mode (select all, unselect one, delete only the selected), a card's
// history loaded once, downloads (a cancelled save sends nothing, a target
// that cannot be written says so) and the upload of a ".zov" package.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/history/draft_package.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "foundation/file_utils.h"
#include "foundation/setting.h"
#include "online/object_uploader.h"
#include "online/zov_api.h"
#include "support/answering_file_chooser.h"
#include "support/service_process.h"
#include "ui/dialogs/cloud/cloud_draft.h"
#include "ui/dialogs/cloud/cloud_draft_log.h"
#include "ui/dialogs/cloud/cloud_drafts_dialog.h"
#include "ui/kit/modal_answerer.h"
#include "ui/kit/ui.h"

namespace {

// Returns the first push button whose dynamic "role" property equals role, or nullptr if there is
// none.
QPushButton* button(QWidget* dialog, const char* role) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
        if (b->property("role").toString() == QLatin1String(role))
            return b;
    }
    return nullptr;
}

// Joins the text of every label under w with '|', so a message box's wording can be checked with
// contains().
QString texts(QWidget* w) {
    QStringList out;
    for (QLabel* l : w->findChildren<QLabel*>())
        out << l->text();
    return out.join('|');
}

// A ".zov" package of one draft: its index and a cover.
bool writePackage(const QString& path, const QString& folderName, const QString& scratch) {
    QImage cover(24, 16, QImage::Format_RGB32);
    cover.fill(Qt::darkCyan);
    const QString coverFile = scratch + "/cover";
    if (!cover.save(coverFile, "JPG"))
        return false;
    ExportDraftInfo info;
    info.set_foldername(folderName.toStdString());
    info.set_coverwidth(24);
    info.set_coverheight(16);
    QList<PackageMember> members;
    if (!addPackageMember("/cover", QFileInfo(coverFile), &members))
        return false;
    return writePackageFile(path, info, members);
}

// Returns an empty array if the file cannot be opened.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// One service process and one signed-in user serve every slot, and slots run in the order they are
// declared. The single draft that manageAndDelete keeps is the card that historyOnceAndDownloads
// opens.
class TestCloudDrafts : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    ServiceProcess* service_ = nullptr;
    QJsonObject user_;

    // Asks the service for the user's drafts directly, not through the dialog. Returns an empty
    // array if the reply has no "data" array.
    QJsonArray serviceDrafts() {
        ServiceItems items;
        ServiceProcess::addCommonFields(items, user_);
        return service_->get("/index.php/api/draft/getDraft", items).value("data").toArray();
    }
    // Records a draft on the service through the sync call. Its file and cover URLs name objects
    // that are never stored, so fetching them fails.
    void addDraft(const QString& uuid, const QString& name) {
        ServiceItems items{{"uuid", uuid},
                           {"name", name},
                           {"fileUrl", "draft/2026/01/02/" + uuid + ".zov"},
                           {"coverUrl", "draft/2026/01/02/" + uuid + ".jpg"},
                           {"coverWidth", "10"},
                           {"coverHeight", "10"}};
        ServiceProcess::addCommonFields(items, user_);
        QCOMPARE(service_->post("/index.php/api/draft/syncDraft", items).value("status").toInt(),
                 1);
    }
    // Counts how often what appears in the service's request log. Tests compare counts taken
    // before and after an action.
    int logCount(const QString& what) { return service_->log().count(what); }

private Q_SLOTS:
    // The XDG folders are redirected into the temporary home, so settings, cache and data stay
    // inside it. The user's id and token are stored in the settings, and the API points at the
    // local service, so the dialog's requests reach it signed in.
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath("config")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home_.filePath("cache")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home_.filePath("data")));
        service_ = new ServiceProcess(home_.filePath("service"));
        QString error;
        QVERIFY2(service_->start(&error), qPrintable(error));
        user_ = service_->registerAndSignIn("13500000001", "cloud-pw", &error);
        QVERIFY2(!user_.isEmpty(), qPrintable(error));
        Setting::instance()->user.id = int(ServiceProcess::idOf(user_));
        Setting::instance()->user.token = ServiceProcess::tokenOf(user_);
        ZovApi::setServiceBase(service_->baseUrl());
    }
    // Runs before each slot and each upload row, undoing the vipId and the cleared endpoint that
    // an earlier row may have set.
    void init() {
        Setting::instance()->user.vipId = 1;
        ObjectStoreUploader::setEndpoint(service_->baseUrl() + "/store");
    }
    void cleanupTestCase() { delete service_; }

    void emptyList() {
        CloudDraftsDialog dialog(nullptr);
        // QTRY waits because the list arrives asynchronously; the title shows the count once it
        // has loaded.
        QTRY_COMPARE(dialog.titleLabel()->text(), QStringLiteral("我的草稿（0）"));
        QVERIFY(dialog.cards().isEmpty());
    }

    void manageAndDelete() {
        addDraft("a1", "一");
        // The second draft has an empty name; it is the one card the unnamed count below must
        // find.
        addDraft("a2", "");
        addDraft("a3", "三");
        CloudDraftsDialog dialog(nullptr);
        dialog.show();
        QTRY_COMPARE(dialog.cards().size(), 3);
        QCOMPARE(dialog.titleLabel()->text(), QStringLiteral("我的草稿（3）"));
        if (qEnvironmentVariableIsSet("ZOV_SHOT_DIR")) {
            // With the application style sheet, for a look at the dialog.
            UI::applyAppStyle();
            QTest::qWait(300);
            dialog.grab().save(qEnvironmentVariable("ZOV_SHOT_DIR") + "/cloud-drafts.png");
        }
        // A card without a name has no name label.
        int unnamed = 0;
        // A card counts as unnamed when it has no QLabel among its direct children.
        for (CloudDraft* c : dialog.cards())
            unnamed +=
                c->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly).isEmpty() ? 1 : 0;
        QCOMPARE(unnamed, 1);

        // Nothing selected.
        button(&dialog, "manage")->click();
        // The answerer is armed before the click because the click opens a modal box. The callback
        // copies the box's text before "ok" is pressed.
        ModalAnswerer none;
        QString said;
        none.arm("ok", 5000, [&said](QWidget* w) { said = texts(w); });
        button(&dialog, "delete")->click();
        QVERIFY(said.contains(QStringLiteral("您未选中草稿！")));

        // All, then one unselected by a click: only the other two go.
        dialog.checkAll()->click();
        for (CloudDraft* c : dialog.cards())
            QVERIFY(c->isSelected());
        CloudDraft* kept = dialog.cards().at(1);
        // In manage mode a click at (80, 190) inside the card toggles its selection.
        QTest::mouseClick(kept, Qt::LeftButton, {}, QPoint(80, 190));
        QVERIFY(!kept->isSelected());
        // Unselecting one card leaves the check-all box checked.
        QVERIFY(dialog.checkAll()->isChecked());
        const int keptId = kept->property("id").toInt();
        ModalAnswerer confirm;
        confirm.arm("ok", 5000);
        button(&dialog, "delete")->click();
        // QTRY waits for the asynchronous delete. The card that survives must be the same object,
        // not one built again.
        QTRY_COMPARE(dialog.cards().size(), 1);
        QCOMPARE(dialog.cards().first(), kept);
        QCOMPARE(dialog.titleLabel()->text(), QStringLiteral("我的草稿（1）"));
        QVERIFY(button(&dialog, "delete")->isVisible());  // still managing
        const QJsonArray left = serviceDrafts();
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().toObject().value("id").toInt(), keptId);

        // In normal mode a click selects nothing.
        button(&dialog, "cancel")->click();
        // The same click after cancel, in normal mode, must leave the card unselected.
        QTest::mouseClick(kept, Qt::LeftButton, {}, QPoint(80, 190));
        QVERIFY(!kept->isSelected());
    }

    void historyOnceAndDownloads() {
        CloudDraftsDialog dialog(nullptr);
        dialog.show();
        QTRY_VERIFY(!dialog.cards().isEmpty());
        CloudDraft* card = dialog.cards().first();
        // The date button's menu is the card's history log.
        auto* log = qobject_cast<CloudDraftLog*>(card->dateButton()->menu());
        QVERIFY(log);
        const int before = logCount("GET /index.php/api/draft/getLog");
        // Clicking the button opens the menu modally, so each click first schedules a timer that
        // closes it after 400 ms. Opening twice must load the history only once.
        for (int i = 0; i < 2; ++i) {
            QTimer::singleShot(400, log, &QMenu::close);
            card->dateButton()->click();
        }
        QTRY_COMPARE(log->content()->findChildren<QPushButton*>("cloud-log-download").size(), 1);
        QCOMPARE(logCount("GET /index.php/api/draft/getLog") - before, 1);

        // Confirmed, then the save dialog cancelled: nothing is fetched.
        QPushButton* download = log->content()->findChild<QPushButton*>("cloud-log-download");
        const int fetches = logCount("GET /index.php/api/draft/object");
        {
            // The chooser answers the save dialog with an empty path, which counts as cancelled.
            // It must be asked exactly once, and no object fetch may follow.
            AnsweringFileChooser chooser({QString()});
            ModalAnswerer confirm;
            confirm.arm("ok", 5000);
            download->click();
            QVERIFY(confirm.answered());
            QCOMPARE(chooser.asked, 1);
        }
        QTest::qWait(300);
        QCOMPARE(logCount("GET /index.php/api/draft/object"), fetches);

        // A target that cannot be written: "下载失败！", never "完成！". (The
        // object of this listed draft was never stored: the fetch fails too.)
        {
            // A path inside a folder that does not exist cannot be written.
            AnsweringFileChooser chooser({home_.filePath("no-such-folder/x.zov")});
            ModalAnswerer confirm;
            confirm.arm("ok", 5000);
            ModalAnswerer failed;
            QString said;
            // The failure answerer is armed from a timer, 200 ms in, after confirm has been armed,
            // so confirm answers the first question and this one the notice that follows.
            QTimer::singleShot(200, this, [&] {
                failed.arm("ok", 8000, [&said](QWidget* w) { said = texts(w); });
            });
            download->click();
            QTRY_VERIFY_WITH_TIMEOUT(failed.answered(), 10000);
            QVERIFY2(said.contains(QStringLiteral("下载失败！")), qPrintable(said));
            QVERIFY(!said.contains(QStringLiteral("完成")));
        }
    }

    // Each row gives the membership level, whether an upload endpoint is set, the package's folder
    // name, the file name picked, and the notice expected.
    void upload_data() {
        QTest::addColumn<int>("vipId");
        QTest::addColumn<bool>("adapter");
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("message");  // empty: uploaded
        // This row checks name and id handling: "画.zov.zov" must be listed as "画", since every
        // ".zov" is removed, and "0a1b-2c3d-4e5f" must become the uuid "0a1b2c3d4e5f".
        QTest::newRow("member, hyphens") << 1 << true << "0a1b-2c3d-4e5f"
                                         << "画.zov.zov" << QString();
        // The package reader refuses a draft without a folder name.
        QTest::newRow("no folder name") << 2 << true << ""
                                        << "空.zov" << QStringLiteral("读取作品文件失败！");
        QTest::newRow("not a member") << 0 << true << "x-y"
                                      << "a.zov" << QStringLiteral("云草稿暂时仅对会员开放");
        QTest::newRow("adapter missing") << 1 << false << "x-y"
                                         << "a.zov" << QStringLiteral("上传作品文件失败！");
    }

    void upload() {
        QFETCH(int, vipId);
        QFETCH(bool, adapter);
        QFETCH(QString, folderName);
        QFETCH(QString, fileName);
        QFETCH(QString, message);
        Setting::instance()->user.vipId = vipId;
        // An empty endpoint makes the object upload fail after the package has been read.
        if (!adapter)
            ObjectStoreUploader::setEndpoint(QString());
        QTemporaryDir scratch;
        const QString package = scratch.filePath(fileName);
        QVERIFY(writePackage(package, folderName, scratch.path()));

        CloudDraftsDialog dialog(nullptr);
        dialog.show();
        // Waits until the title shows its count, that is, until the list has loaded.
        QTRY_VERIFY(dialog.titleLabel()->text().contains(QStringLiteral("（")));
        const int cardsBefore = dialog.cards().size();
        const int credentials = logCount("GET /index.php/api/sts/getAccessId");
        AnsweringFileChooser chooser({package});
        ModalAnswerer notice;
        QString said;
        // The notice answerer is armed 100 ms after the click begins, while the file chooser has
        // already answered.
        QTimer::singleShot(
            100, this, [&] { notice.arm("ok", 15000, [&said](QWidget* w) { said = texts(w); }); });
        button(&dialog, "upload")->click();
        if (!message.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(notice.answered(), 15000);
            QVERIFY2(said.contains(message), qPrintable(said));
            QCOMPARE(dialog.cards().size(), cardsBefore);
            // A non-member is refused before any upload credentials are asked for.
            if (vipId < 1)
                QCOMPARE(logCount("GET /index.php/api/sts/getAccessId"), credentials);
            return;
        }
        // said is shown in the failure message in case a notice appeared instead of the new card.
        QTRY_VERIFY2_WITH_TIMEOUT(dialog.cards().size() == cardsBefore + 1, qPrintable(said),
                                  15000);
        // The newest draft is listed first.
        const QJsonObject newest = serviceDrafts().first().toObject();
        const QString uuid = newest.value("uuid").toString();
        QCOMPARE(uuid, QString(folderName).remove('-'));
        QCOMPARE(newest.value("name").toString(), QString(fileName).remove(".zov"));
        // Both objects are in the user's store, the package byte for byte.
        const QString objects = service_->dataDir() + "/objects/u" +
                                QString::number(ServiceProcess::idOf(user_)) + "/draft/" +
                                QDate::currentDate().toString("yyyy/MM/dd/");
        QCOMPARE(readAll(objects + uuid + ".zov"), readAll(package));
        QVERIFY(QFile::exists(objects + uuid + ".jpg"));
        // The imported copy is gone.
        QCOMPARE(QDir(exportDraftTempDir()).entryList({"cloud-*"}, QDir::Dirs), QStringList());

        // And the cloud copy downloads into a file that opens as the same package.
        CloudDraft* card = dialog.cards().first();
        auto* log = qobject_cast<CloudDraftLog*>(card->dateButton()->menu());
        // The timer closes the history menu that the click below opens modally.
        QTimer::singleShot(400, log, &QMenu::close);
        card->dateButton()->click();
        QTRY_VERIFY(log->content()->findChild<QPushButton*>("cloud-log-download"));
        const QString target = scratch.filePath("back.zov");
        AnsweringFileChooser save({target});
        ModalAnswerer confirm;
        confirm.arm("ok", 5000);
        log->content()->findChild<QPushButton*>("cloud-log-download")->click();
        // Waits up to 10 s for the downloaded file to match the uploaded package byte for byte.
        QTRY_COMPARE_WITH_TIMEOUT(readAll(target), readAll(package), 10000);
    }
};

QTEST_MAIN(TestCloudDrafts)
#include "tst_cloud_drafts.moc"
