// Painters in one room as people meet it: the real service and three real
// zov processes (each with its own user folders and stored sign-in) on one
// display of the test's own (Xvfb with openbox), driven with xdotool. A opens
// the lobby from the start page's "合画" and creates a room, B finds it in
// the lobby and enters with "进入", each paints a stroke on its own floor, and
// once the traffic has settled both canvases show the same pixels, each
// holding both strokes; a third painter who enters later catches up from the
// room's history to the same picture. Then, through the programs' own menus,
// panels and dialogs: the PSD each exports holds the same layers, the service
// stored each stroke once, a stroke a fourth member sends for A's floor
// changes nothing, A and B chat, A takes control of B's floor and B cannot
// paint there, and A removes B, who keeps the painting as a private draft.
// Every wait polls with a generous bound; screenshots of failures land in the
// test's working folder.

#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "engine/protobuf/DrawModel.pb.h"
#include "service/room_client.h"
#include "support/e2e_room_records.h"
#include "support/e2e_screen.h"
#include "support/own_display.h"
#include "support/service_process.h"
#include "support/stored_sign_in.h"

namespace {

// One painter: a zov process in user folders of its own.
struct Painter {
    QString tag;
    QProcessEnvironment env;
    std::unique_ptr<QProcess> process;
    QString log;
    QString window;
    QJsonObject user;              // the service's card of the signed-in user
    QMap<QString, QImage> layers;  // the layers of the room's work it saved last
};

constexpr QRgb kCreateBlue = qRgb(0x37, 0x7B, 0xF6);
constexpr QRgb kSelectedRow = qRgb(0x29, 0x7C, 0xFF);  // the member list's selected row
constexpr int kRowPitch = 38;                          // rows 36 high, 2 apart
constexpr int kFloors = 8;                             // the create form's default size

bool near(QRgb p, QRgb q, int tolerance) {
    return qAbs(qRed(p) - qRed(q)) <= tolerance && qAbs(qGreen(p) - qGreen(q)) <= tolerance &&
           qAbs(qBlue(p) - qBlue(q)) <= tolerance;
}

// The bounding box of the pixels of area near colour (empty when none).
QRect colourBox(const QImage& shot, const QRect& area, QRgb colour, int tolerance = 6) {
    QRect box;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (near(shot.pixel(x, y), colour, tolerance)) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

// The canvas on the screen: the widest white run of rows across the screen's
// middle, then the tallest white run of columns within it (taller than the
// dialogs' text boxes). A near-white pixel (a tile drawn a moment late, a
// peer's pointer) cuts a single row or column only; the outermost row and
// column are blended with the surround.
QRect canvasRect(const QImage& shot) {
    if (shot.isNull()) {
        return {};
    }
    auto white = [&shot](int x, int y) { return shot.pixel(x, y) == qRgb(255, 255, 255); };
    int bestLeft = -1;
    int bestLength = 0;
    for (int y = shot.height() / 4; y < shot.height() * 3 / 4; y += 23) {
        int x = 0;
        while (x < shot.width()) {
            if (!white(x, y)) {
                ++x;
                continue;
            }
            const int left = x;
            while (x < shot.width() && white(x, y))
                ++x;
            if (x - left > bestLength) {
                bestLength = x - left;
                bestLeft = left;
            }
        }
    }
    if (bestLength < 200) {
        return {};
    }
    int bestTop = -1;
    int bestHeight = 0;
    for (int x = bestLeft + 2; x < bestLeft + bestLength - 2; x += 23) {
        int y = 0;
        while (y < shot.height()) {
            if (!white(x, y)) {
                ++y;
                continue;
            }
            const int top = y;
            while (y < shot.height() && white(x, y))
                ++y;
            if (y - top > bestHeight) {
                bestHeight = y - top;
                bestTop = top;
            }
        }
    }
    if (bestHeight < 500) {
        return {};
    }
    return QRect(bestLeft, bestTop, bestLength, bestHeight);
}

// The lowest patch of colour in area: its pixels within 26 rows above the
// lowest one (a dialog's button row lies below its other blue).
QRect lowestColourBox(const QImage& shot, const QRect& area, QRgb colour) {
    const QRect all = colourBox(shot, area, colour);
    if (all.isEmpty()) {
        return all;
    }
    return colourBox(shot, QRect(all.left(), all.bottom() - 26, all.width(), 27), colour);
}

int inkPixels(const QImage& image, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 200)
                ++n;
        }
    }
    return n;
}

int differingPixels(const QImage& a, const QImage& b, int tolerance) {
    if (a.size() != b.size()) {
        return -1;
    }
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            n += near(a.pixel(x, y), b.pixel(x, y), tolerance) ? 0 : 1;
        }
    }
    return n;
}

}  // namespace

class TestE2eRoomSession : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    QString display_name_;
    QProcessEnvironment env_;
    OwnDisplay display_;
    ServiceProcess* service_ = nullptr;
    Painter a_{"a"}, b_{"b"}, c_{"c"};
    QRect canvas_;   // the room's canvas on the screen (the same in every window)
    QImage both_;    // the canvas holding both strokes
    QRect strokeA_;  // where A's and B's first strokes lie on the screen
    QRect strokeB_;
    QMap<QString, QImage> firstLayers_;  // the layers A saved after the first strokes
    QRect row1_;  // the first row of the room panel's member list on the screen

    QString run(const QString& program, const QStringList& args, int timeoutMs = 30000) {
        return runTool(env_, program, args, timeoutMs);
    }
    void xdo(const QStringList& args) { run("xdotool", args); }

    QImage screenshot() { return grabScreen(env_, home_.filePath("shot.png")); }
    void keepShot(const QString& name) {
        screenshot().save(QDir::current().filePath("e2e_room_session_" + name + ".png"));
    }
    QString logs() {
        for (Painter* p : {&a_, &b_, &c_}) {
            if (p->process) {
                p->log += QString::fromUtf8(p->process->readAll());
            }
        }
        return "--- service:\n" + service_->log().right(2500) + "\n--- a:\n" + a_.log.right(2500) +
               "\n--- b:\n" + b_.log.right(2500) + "\n--- c:\n" + c_.log.right(2500);
    }

    // A shown window of painter p whose title matches titleRegex.
    QString windowOf(Painter& p, const QString& titleRegex, int ms = 30000) {
        QString id;
        if (!p.process) {
            return id;  // that painter never started
        }
        waitFor(
            [&] {
                id = run("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                     QString::number(p.process->processId()), "--name", titleRegex})
                         .split('\n')
                         .value(0);
                return !id.isEmpty();
            },
            ms);
        return id;
    }
    QRect geometry(const QString& id) {
        return parseWindowGeometry(run("xdotool", {"getwindowgeometry", "--shell", id}));
    }
    void click(const QPoint& at) {
        xdo({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
        xdo({"click", "1"});
    }

    // Signs the phone's user in for painter p (a stored sign-in) and starts
    // zov; its main window is shown and active.
    bool start(Painter& p, const QString& phone) {
        QString error;
        const QJsonObject user = service_->registerAndSignIn(phone, "room-pw", &error);
        if (user.isEmpty()) {
            qWarning() << "sign-in failed:" << error;
            return false;
        }
        p.user = user;
        const QString home = home_.filePath("home-" + p.tag);
        p.env = userFoldersEnvironment(home, display_name_);
        p.env.insert("ZOV_SERVICE_URL", service_->baseUrl());
        if (!storeSignIn(home, user)) {
            return false;
        }
        p.process = std::make_unique<QProcess>();
        p.process->setProcessEnvironment(p.env);
        p.process->setProcessChannelMode(QProcess::MergedChannels);
        p.process->start(QCoreApplication::applicationDirPath() + "/zov", QStringList());
        if (!p.process->waitForStarted(20000)) {
            return false;
        }
        if (!waitFor(
                [&] {
                    p.log += QString::fromUtf8(p.process->readAll());
                    return p.log.contains("startup: first frame");
                },
                90000)) {
            return false;
        }
        p.window = windowOf(p, "墨图岛");
        if (p.window.isEmpty()) {
            return false;
        }
        activate(p);
        return true;
    }

    // Painter p's window in front: the others' are minimised (openbox does
    // not raise one maximised main window over another on activation alone).
    void activate(Painter& p) {
        for (Painter* other : {&a_, &b_, &c_}) {
            if (other != &p && !other->window.isEmpty()) {
                xdo({"windowminimize", "--sync", other->window});
            }
        }
        xdo({"windowmap", "--sync", p.window});
        xdo({"windowactivate", "--sync", p.window});
        xdo({"windowraise", p.window});
        QTest::qWait(300);
    }

    // "合画" on the start page: the third of the command buttons (160 x 50,
    // 12 apart) below the page's top.
    QString openLobby(Painter& p) {
        activate(p);
        const QRect g = geometry(p.window);
        click(g.topLeft() + QPoint(kTeamButton));
        const QString lobby = windowOf(p, "^合画房间$");
        if (lobby.isEmpty()) {
            keepShot(p.tag + "_no_lobby");
        }
        return lobby;
    }

    // The lobby's "创建房间" (the blue button at the right of its top row).
    QRect createButton(const QString& lobby) {
        const QRect g = geometry(lobby);
        QRect box;
        waitFor(
            [&] {
                box =
                    colourBox(screenshot(), QRect(g.left(), g.top(), g.width(), 160), kCreateBlue);
                return box.width() > 60 && box.height() > 20;
            },
            20000, 500);
        return box;
    }

    // Waits for the canvas of the room's work with painter p's window in
    // front; its rectangle on the screen.
    QRect waitForCanvas(Painter& p) {
        // The pointer off the canvas: the brush cursor would cut its white.
        xdo({"mousemove", "5", "5"});
        QRect r;
        QRect last;
        QImage shot;
        waitFor(
            [&] {
                shot = screenshot();
                const QRect now = canvasRect(shot);
                const bool steady = now.isValid() && now == last;
                last = now;
                r = steady ? now : QRect();
                return steady;
            },
            90000, 500);
        if (!r.isValid()) {
            shot.save(QDir::current().filePath("e2e_room_session_" + p.tag + "_no_canvas.png"));
        }
        return r;
    }

    // The canvas of painter p once it stands still: two screenshots alike,
    // with at least minInk dark pixels.
    QImage settledCanvas(Painter& p, int minInk, int ms = 60000) {
        activate(p);
        xdo({"mousemove", "5", "5"});
        QImage last;
        QImage now;
        waitFor(
            [&] {
                now = screenshot().copy(canvas_);
                const bool same =
                    !last.isNull() && now == last && inkPixels(now, now.rect()) >= minInk;
                last = now;
                return same;
            },
            ms, 1000);
        return now;
    }

    // A stroke with the mouse across the canvas, from `from` by steps.
    void stroke(Painter& p, const QPoint& from, const QPoint& step) {
        activate(p);
        xdo({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())});
        xdo({"mousedown", "1"});
        for (int i = 1; i <= 25; ++i) {
            const QPoint at = from + step * i;
            xdo({"mousemove", QString::number(at.x()), QString::number(at.y())});
        }
        xdo({"mouseup", "1"});
        xdo({"mousemove", "5", "5"});
    }

    // The layer of the saved layers that holds paint inside the screen
    // rectangle area of the canvas (empty when none or several do).
    QString layerPaintedIn(const QMap<QString, QImage>& layers, const QRect& area) {
        QString found;
        for (auto it = layers.begin(); it != layers.end(); ++it) {
            if (it.key() == QStringLiteral("背景") || it.key() == QStringLiteral("(composite)")) {
                continue;  // painted all over
            }
            const QImage& layer = it.value();
            // The canvas shows the document at 100 % or fitted: scale the area.
            const double sx = double(layer.width()) / canvas_.width();
            const double sy = double(layer.height()) / canvas_.height();
            const QRect inLayer(int((area.left() - canvas_.left()) * sx),
                                int((area.top() - canvas_.top()) * sy), int(area.width() * sx),
                                int(area.height() * sy));
            if (e2e_room::paintedPixels(layer.copy(inLayer)) > 50) {
                if (!found.isEmpty()) {
                    return QString();
                }
                found = it.key();
            }
        }
        return found;
    }

    // The room panel's member list, found from A's own row (the first floor,
    // selected when the room opens): the row of a floor, the buttons of the
    // bottom bar below the last row, the chat's input and view above the list.
    QRect memberRow(int floor) const { return row1_.translated(0, (floor - 1) * kRowPitch); }
    QPoint bottomBarButton(int offset) const {
        return QPoint(row1_.left() + offset, row1_.top() + kFloors * kRowPitch - 2 + 8 + 17);
    }
    QPoint controlButton() const { return bottomBarButton(36); }
    QPoint removeButton() const { return bottomBarButton(99); }
    QPoint chatInput() const { return QPoint(row1_.left() + 71, row1_.top() - 105); }
    // Near the bottom right of the chat view, below its lines: 150 above the
    // list (the view ends 104 above the chat's bottom, the list's separator).
    QPoint chatViewEnd() const { return QPoint(row1_.left() + 195, row1_.top() - 150); }

    QRect findFirstRow() {
        activate(a_);
        xdo({"mousemove", "5", "5"});
        QRect row;
        waitFor(
            [&] {
                const QImage shot = screenshot();
                const QRect half(shot.width() / 2, 0, shot.width() / 2, shot.height());
                const QRect all = colourBox(shot, half, kSelectedRow, 2);
                if (all.isEmpty()) {
                    return false;
                }
                // The lowest blue band: the layer panel's current layer lies higher.
                row = colourBox(shot, QRect(half.left(), all.bottom() - 40, half.width(), 41),
                                kSelectedRow, 2);
                return row.width() > 190 && row.width() < 210 && row.height() == 36;
            },
            20000, 500);
        return row;
    }

    // The text of painter p's chat view, selected with the mouse as a painter
    // would (from below the last line up past the view's top) and read from
    // the display's selection.
    QString chatText(Painter& p) {
        activate(p);
        const QPoint end = chatViewEnd();
        xdo({"mousemove", "--sync", QString::number(end.x()), QString::number(end.y())});
        xdo({"mousedown", "1"});
        for (int i = 1; i <= 10; ++i) {
            xdo({"mousemove", QString::number(end.x() - 19 * i),
                 QString::number(end.y() - 45 * i)});
        }
        xdo({"mouseup", "1"});
        QTest::qWait(200);
        QProcess reader;
        reader.setProcessEnvironment(env_);
        reader.start(QCoreApplication::applicationFilePath(), {"--print-clipboard"});
        if (!reader.waitForFinished(20000)) {
            reader.kill();
            reader.waitForFinished();
        }
        const QString errors = QString::fromUtf8(reader.readAllStandardError());
        if (!errors.isEmpty()) {
            qWarning() << "clipboard reader:" << errors;
        }
        return QString::fromUtf8(reader.readAllStandardOutput());
    }

    // Types a line into painter p's chat input and sends it with Enter.
    void say(Painter& p, const QString& line) {
        activate(p);
        click(chatInput());
        xdo({"type", "--delay", "30", line});
        xdo({"key", "Return"});
    }

    // Answers the dialog of painter p titled title with Return (its ok).
    bool answer(Painter& p, const QString& title, const QString& shotName) {
        const QString dialog = windowOf(p, title);
        if (dialog.isEmpty()) {
            keepShot(shotName);
            return false;
        }
        xdo({"windowactivate", "--sync", dialog});
        QTest::qWait(300);
        keepShot(shotName);
        xdo({"key", "Return"});
        return waitFor([&] { return windowOf(p, title, 1) != dialog; }, 20000);
    }

    // Exports the room's work of painter p as PSD the way a painter does
    // ("文件", "导出", "PSD", the path typed into the save dialog) and reads
    // its layers back with ImageMagick into p.layers.
    bool exportRoomWork(Painter& p, const QString& name) {
        activate(p);
        const QString document = home_.filePath(name + ".psd");
        QFile::remove(document);
        // "导出" follows "保存为私人草稿" after a separator: the fifth row for
        // the owner, the fourth for a member; its rows PNG, JPG, PSD open at
        // its right, 30 apart.
        click(QPoint(69, 13));
        const int exportY = &p == &a_ ? 140 : 110;
        QTest::qWait(800);
        click(QPoint(116, exportY));
        QTest::qWait(800);
        click(QPoint(330, exportY + 60));
        const QString dialog = windowOf(p, "^导出为psd$");
        if (dialog.isEmpty()) {
            keepShot(name + "_no_export_dialog");
            return false;
        }
        xdo({"windowactivate", "--sync", dialog});
        xdo({"key", "ctrl+a"});
        xdo({"type", "--delay", "20", document});
        xdo({"key", "Return"});
        QString error;
        const bool read = waitFor(
            [&] {
                if (QFileInfo(document).size() <= 0) {
                    return false;
                }
                error.clear();
                p.layers = psdLayers(document, home_.filePath("read-" + name), &error);
                return error.isEmpty() && !p.layers.isEmpty();
            },
            60000, 1000);
        // The waiting box closes by itself once the file is written.
        waitFor([&] { return windowOf(p, "^导出为psd$", 1).isEmpty(); }, 20000);
        if (!read) {
            keepShot(name + "_not_exported");
            qWarning() << "the exported room work was not read:" << error;
        }
        return read;
    }

    // The layers of a PSD file by name (a repeated name gets "#n"), each
    // placed on the canvas, premultiplied; ImageMagick reads them.
    QMap<QString, QImage> psdLayers(const QString& psd, const QString& work, QString* error) {
        QDir(work).removeRecursively();
        QDir().mkpath(work);
        // The first image is the composite; the layers follow, bottom first.
        QMap<int, QString> names;
        for (const QString& line : run("identify", {"-format", "%p:%l\\n", psd}).split('\n')) {
            const int colon = line.indexOf(':');
            if (colon > 0) {
                const int index = line.left(colon).toInt();
                names.insert(index,
                             index == 0 ? QStringLiteral("(composite)") : line.mid(colon + 1));
            }
        }
        if (names.size() < 2) {
            *error = QStringLiteral("%1: no layers").arg(psd);
            return {};
        }
        QMap<QString, QImage> out;
        for (const int i : names.keys()) {
            const QString png = QStringLiteral("%1/layer%2.png").arg(work).arg(i);
            run("convert", {QStringLiteral("%1[%2]").arg(psd).arg(i), "-background", "none",
                            "-layers", "flatten", "PNG32:" + png});
            const QImage layer = QImage(png).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
            if (layer.isNull()) {
                *error = QStringLiteral("%1: layer %2 not read").arg(psd).arg(i);
                return {};
            }
            QString key = names.value(i);
            while (out.contains(key)) {
                key += "#";
            }
            out.insert(key, layer);
        }
        return out;
    }

    // Painter p's exported layers, kept in the working folder for a failure.
    void keepLayers(Painter& p, const QString& step) {
        for (auto it = p.layers.begin(); it != p.layers.end(); ++it) {
            it.value().save(QDir::current().filePath(
                QStringLiteral("e2e_room_session_%1_%2_layer_%3.png").arg(step, p.tag, it.key())));
        }
    }

    // The drafts in painter p's data folder (each a folder with records).
    int draftsOf(Painter& p) const {
        int n = 0;
        QDirIterator it(home_.filePath("home-" + p.tag + "/data"), {"paint_as.dat"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++n;
        }
        return n;
    }

    // Each layer's name, size and painted box, for failure messages.
    QString describe(const QMap<QString, QImage>& layers) const {
        QStringList out;
        for (auto it = layers.begin(); it != layers.end(); ++it) {
            const QRect box = e2e_room::paintedBox(it.value());
            out << QStringLiteral("%1 %2x%3 painted %4,%5 %6x%7")
                       .arg(it.key())
                       .arg(it.value().width())
                       .arg(it.value().height())
                       .arg(box.x())
                       .arg(box.y())
                       .arg(box.width())
                       .arg(box.height());
        }
        return QStringLiteral("canvas %1,%2 %3x%4; stroke A %5,%6; B %7,%8; layers:\n")
                   .arg(canvas_.x())
                   .arg(canvas_.y())
                   .arg(canvas_.width())
                   .arg(canvas_.height())
                   .arg(strokeA_.x())
                   .arg(strokeA_.y())
                   .arg(strokeB_.x())
                   .arg(strokeB_.y()) +
               out.join('\n');
    }

    qint64 roomId() {
        return run("sqlite3", {"-readonly", service_->dataDir() + "/service.db",
                               "SELECT id FROM rooms ORDER BY id DESC LIMIT 1"})
            .toLongLong();
    }

    // The paint entries the service stored for the room, read as A (a member).
    QList<e2e_room::StoredEntry> stored(QString* error) {
        return e2e_room::storedEntries(roomtest::messageList(*service_, roomId(), a_.user), error);
    }

    // The stroke entries of the stored ones, by sender.
    static QMap<qint64, QList<e2e_room::StoredEntry>> strokesBySender(
        const QList<e2e_room::StoredEntry>& entries) {
        QMap<qint64, QList<e2e_room::StoredEntry>> out;
        for (const auto& e : entries) {
            if (e.entry.type == RecordType::DrawLine) {
                out[e.senderId].append(e);
            }
        }
        return out;
    }

    static constexpr QPoint kTeamButton{512, 170};

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "import"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(tool)));
        }
        service_ = new ServiceProcess(home_.filePath("service"));
        QString error;
        QVERIFY2(service_->start(&error), qPrintable(error));
        display_name_ = display_.startServer();
        QVERIFY(!display_name_.isEmpty());
        env_ = userFoldersEnvironment(home_.filePath("tools"), display_name_);
        QVERIFY(display_.startWindowManager(env_));
    }

    void cleanupTestCase() {
        for (Painter* p : {&a_, &b_, &c_}) {
            if (p->process && p->process->state() != QProcess::NotRunning) {
                p->process->kill();
                p->process->waitForFinished(10000);
            }
        }
        display_.stop();
        delete service_;
    }

    void twoPaintersOneRoom() {
        QVERIFY2(start(a_, "13300000051"), qPrintable(logs()));
        QVERIFY2(start(b_, "13300000052"), qPrintable(logs()));

        // A creates a room from the lobby: the room's work opens.
        const QString lobbyA = openLobby(a_);
        QVERIFY2(!lobbyA.isEmpty(), qPrintable(logs()));
        const QRect create = createButton(lobbyA);
        if (create.isEmpty())
            keepShot("a_no_create_button");
        QVERIFY(!create.isEmpty());
        click(create.center());
        const QString form = windowOf(a_, "^创建房间$");
        if (form.isEmpty())
            keepShot("a_no_create_form");
        QVERIFY(!form.isEmpty());
        xdo({"windowactivate", "--sync", form});
        xdo({"type", "--delay", "20", "e2e-room"});
        QTest::qWait(300);
        keepShot("a_create_form");
        const QRect f = geometry(form);
        const QRect ok =
            lowestColourBox(screenshot(), f.isValid() ? f : QRect(0, 0, 1920, 1080), kCreateBlue);
        QVERIFY2(!ok.isEmpty(), "no create button on the form");
        click(ok.center());
        canvas_ = waitForCanvas(a_);
        QVERIFY2(canvas_.isValid(), qPrintable(logs()));
        keepShot("a_in_room");

        // B finds the room in its lobby and enters: its row comes first (B
        // has joined no room before); "进入" stands in the row's last cell.
        const QString lobbyB = openLobby(b_);
        QVERIFY2(!lobbyB.isEmpty(), qPrintable(logs()));
        const QRect createB = createButton(lobbyB);
        if (createB.isEmpty())
            keepShot("b_no_create_button");
        QVERIFY2(!createB.isEmpty(), qPrintable(lobbyB));
        QTest::qWait(1500);
        keepShot("b_lobby");
        click(QPoint(createB.right() - 84, createB.center().y() + 116));
        const QRect canvasB = waitForCanvas(b_);
        keepShot("b_in_room");
        QCOMPARE(canvasB, canvas_);

        // Each paints a stroke on its own floor: A in the canvas's left half,
        // B in its right half.
        const QPoint stepDown(4, 6);
        const QRect left(canvas_.left(), canvas_.top(), canvas_.width() / 2, canvas_.height());
        const QRect right = left.translated(canvas_.width() / 2, 0);
        stroke(a_, left.center() - QPoint(50, 75), stepDown);
        stroke(b_, right.center() - QPoint(50, 75), stepDown);
        strokeA_ = QRect(left.center() - QPoint(50, 75), QSize(100, 150));
        strokeB_ = strokeA_.translated(canvas_.width() / 2, 0);

        // Once the traffic has settled, both windows show the same canvas,
        // holding both strokes.
        const QRect leftInCanvas = left.translated(-canvas_.topLeft());
        const QRect rightInCanvas = right.translated(-canvas_.topLeft());
        QImage onA;
        QImage onB;
        const bool same = waitFor(
            [&] {
                onA = settledCanvas(a_, 400);
                onB = settledCanvas(b_, 400);
                return inkPixels(onA, leftInCanvas) > 200 && inkPixels(onA, rightInCanvas) > 200 &&
                       differingPixels(onA, onB, 3) == 0;
            },
            120000, 1000);
        if (!same) {
            onA.save(QDir::current().filePath("e2e_room_session_canvas_a.png"));
            onB.save(QDir::current().filePath("e2e_room_session_canvas_b.png"));
        }
        QVERIFY2(same, qPrintable(QStringLiteral("A: %1 + %2 ink, B: %3 + %4 ink, %5 differ\n")
                                      .arg(inkPixels(onA, leftInCanvas))
                                      .arg(inkPixels(onA, rightInCanvas))
                                      .arg(inkPixels(onB, leftInCanvas))
                                      .arg(inkPixels(onB, rightInCanvas))
                                      .arg(differingPixels(onA, onB, 3)) +
                                  logs()));
        both_ = onA;
    }

    void lateJoinerCatchesUp() {
        QVERIFY(!both_.isNull());
        QVERIFY2(start(c_, "13300000053"), qPrintable(logs()));
        const QString lobby = openLobby(c_);
        QVERIFY2(!lobby.isEmpty(), qPrintable(logs()));
        const QRect create = createButton(lobby);
        QVERIFY(!create.isEmpty());
        QTest::qWait(1500);
        click(QPoint(create.right() - 84, create.center().y() + 116));
        QCOMPARE(waitForCanvas(c_), canvas_);
        QImage onC;
        const bool caughtUp = waitFor(
            [&] {
                onC = settledCanvas(c_, 400);
                return differingPixels(onC, both_, 3) == 0;
            },
            120000, 1000);
        keepShot("c_in_room");
        if (!caughtUp) {
            onC.save(QDir::current().filePath("e2e_room_session_canvas_c.png"));
            both_.save(QDir::current().filePath("e2e_room_session_canvas_ab.png"));
        }
        QVERIFY2(caughtUp, qPrintable(QStringLiteral("%1 pixels differ, %2 ink on C\n")
                                          .arg(differingPixels(onC, both_, 3))
                                          .arg(inkPixels(onC, onC.rect())) +
                                      logs()));
    }

    // Each painter exports the room's work as PSD from the file menu: every
    // file holds the same layers with the same pixels (within 3), A's stroke
    // on one layer and B's on another.
    void savedDocumentsAgree() {
        QVERIFY(!both_.isNull());
        for (Painter* p : {&a_, &b_, &c_}) {
            QVERIFY2(exportRoomWork(*p, "room-" + p->tag), qPrintable(logs()));
        }
        firstLayers_ = a_.layers;
        const QString floorA = layerPaintedIn(a_.layers, strokeA_);
        const QString floorB = layerPaintedIn(a_.layers, strokeB_);
        QVERIFY2(!floorA.isEmpty() && !floorB.isEmpty() && floorA != floorB,
                 qPrintable(describe(a_.layers)));
        for (Painter* p : {&b_, &c_}) {
            const QString why = e2e_room::layersDisagree(a_.layers, p->layers, 3);
            if (!why.isEmpty()) {
                keepLayers(a_, "first");
                keepLayers(*p, "first");
            }
            QVERIFY2(why.isEmpty(), qPrintable(p->tag + ": " + why));
        }
    }

    // The service stored each painter's stroke exactly once, under the
    // painter who sent it, in one order.
    void eachStrokeStoredOnce() {
        QString error;
        const auto entries = stored(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QSet<QPair<qint64, int>> numbers;
        for (const auto& e : entries) {
            QVERIFY2(
                !numbers.contains({e.senderId, e.number}),
                qPrintable(
                    QStringLiteral("entry %1 of %2 stored twice").arg(e.number).arg(e.senderId)));
            numbers.insert({e.senderId, e.number});
        }
        const auto strokes = strokesBySender(entries);
        const qint64 a = ServiceProcess::idOf(a_.user);
        const qint64 b = ServiceProcess::idOf(b_.user);
        QCOMPARE(strokes.value(a).size(), 1);
        QCOMPARE(strokes.value(b).size(), 1);
        QCOMPARE(strokes.keys(), (QList<qint64>{qMin(a, b), qMax(a, b)}));
        QVERIFY(strokes.value(a).front().entry.key != strokes.value(b).front().entry.key);
    }

    // A member who sends a stroke for a floor that is not its own changes
    // nothing: D, a fourth member speaking the room protocol from here, sends
    // A's stroke moved down, for A's floor and in A's name.
    void strokeForAnotherFloorChangesNothing() {
        QVERIFY(!both_.isNull());
        QString error;
        const auto entries = stored(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const auto strokes = strokesBySender(entries);
        const qint64 a = ServiceProcess::idOf(a_.user);
        QVERIFY(strokes.value(a).size() == 1);
        const e2e_room::StoredEntry original = strokes.value(a).front();
        DrawLine line;
        QVERIFY(original.entry.record.UnpackTo(&line));
        for (DrawPoint& point : *line.mutable_points()) {
            point.set_y(point.y() + 250);
        }
        const google::protobuf::Any record =
            wrapRecord(line, int(a), original.entry.key, original.entry.frameId);
        const PaintFrames frames = makePaintMsgFrames(original.brushes, {record}, 1, 1);
        QVERIFY(!frames.isEmpty());

        QString signInError;
        const QJsonObject d = service_->registerAndSignIn("13300000054", "room-pw", &signInError);
        QVERIFY2(!d.isEmpty(), qPrintable(signInError));
        const QJsonObject joined = roomtest::joinRoom(*service_, roomId(), d);
        QCOMPARE(roomtest::num(joined, "status"), qint64(0));
        roomtest::RoomClient forger;
        QVERIFY(forger.open(roomtest::data(joined).value("serverAddress").toString(), roomId(),
                            ServiceProcess::idOf(d), ServiceProcess::tokenOf(d), 20000));
        for (const QByteArray& frame : frames) {
            forger.send(roomtest::decodeFrame(frame));
        }
        // Stored and relayed: the service numbers it before it answers.
        QVERIFY(!forger
                     .waitFor(
                         "paint.broadcast",
                         [](const QJsonObject& e) { return e.value("msgType") == "response"; },
                         20000)
                     .isEmpty());
        for (Painter* p : {&a_, &b_}) {
            const QImage now = settledCanvas(*p, 400);
            const int differ = differingPixels(now, both_, 3);
            if (differ != 0) {
                now.save(QDir::current().filePath("e2e_room_session_forged_" + p->tag + ".png"));
            }
            QVERIFY2(differ == 0,
                     qPrintable(QStringLiteral("%1: %2 pixels changed\n").arg(p->tag).arg(differ) +
                                logs()));
        }
    }

    // A and B talk in the room chat: each sees both lines with the sender's
    // nick, and markup in a line shows as the characters typed.
    void chatLinesReachBothWithTheirNicks() {
        row1_ = findFirstRow();
        if (!row1_.isValid()) {
            keepShot("no_member_row");
        }
        QVERIFY(row1_.isValid());
        const QString nickA = a_.user.value("nick").toString();
        const QString nickB = b_.user.value("nick").toString();
        QVERIFY(!nickA.isEmpty() && !nickB.isEmpty());
        const QString lineA = nickA + QStringLiteral("：hello from a");
        const QString lineB = nickB + QStringLiteral("：<b>x</b> & y");
        say(a_, "hello from a");
        say(b_, "<b>x</b> & y");
        for (Painter* p : {&a_, &b_}) {
            QString text;
            const bool both = waitFor(
                [&] {
                    text = chatText(*p);
                    return text.contains(lineA) && text.contains(lineB);
                },
                30000, 500);
            keepShot("chat_" + p->tag);
            QVERIFY2(both, qPrintable(p->tag + " shows:\n" + text));
        }
    }

    // The owner asks for control of B's floor from the member list and B
    // grants it: the control is in force at the service, and B's floor is no
    // longer B's to paint on: B's stroke there changes neither canvas nor
    // either exported document (nor A's floor, the forged stroke included).
    void grantedControlTakesTheFloorFromItsPainter() {
        QVERIFY(row1_.isValid());
        activate(a_);
        click(memberRow(2).center() + QPoint(40, 0));
        QTest::qWait(500);
        click(controlButton());
        QVERIFY2(answer(a_, "^控制$", "a_apply_control"), qPrintable(logs()));
        activate(b_);
        QVERIFY2(answer(b_, "^控制$", "b_grant_control"), qPrintable(logs()));
        const QString inForce = QStringLiteral(
                                    "SELECT count(*) FROM room_controls WHERE room_id = %1 AND "
                                    "applicant_id = %2 AND target_user_id = %3 AND state = 1")
                                    .arg(roomId())
                                    .arg(ServiceProcess::idOf(a_.user))
                                    .arg(ServiceProcess::idOf(b_.user));
        QVERIFY(waitFor(
            [&] {
                return run("sqlite3",
                           {"-readonly", service_->dataDir() + "/service.db", inForce}) == "1";
            },
            30000));
        activate(a_);
        QTest::qWait(1000);
        keepShot("a_controls_b");

        stroke(b_, strokeB_.topLeft() + QPoint(0, 250), QPoint(4, 6));
        for (Painter* p : {&a_, &b_}) {
            const QImage now = settledCanvas(*p, 400);
            const int differ = differingPixels(now, both_, 3);
            if (differ != 0) {
                now.save(
                    QDir::current().filePath("e2e_room_session_controlled_" + p->tag + ".png"));
            }
            QVERIFY2(differ == 0,
                     qPrintable(QStringLiteral("%1: %2 pixels changed\n").arg(p->tag).arg(differ) +
                                logs()));
        }
        for (Painter* p : {&a_, &b_}) {
            QVERIFY2(exportRoomWork(*p, "controlled-" + p->tag), qPrintable(logs()));
            const QString why = e2e_room::layersDisagree(firstLayers_, p->layers, 3);
            if (!why.isEmpty()) {
                keepLayers(*p, "controlled");
            }
            QVERIFY2(why.isEmpty(), qPrintable(p->tag + ": " + why));
        }
    }

    // The owner removes B from the member list: B is told, leaves the room
    // and keeps the painting as a private draft.
    void removedMemberKeepsAPrivateDraft() {
        QVERIFY(row1_.isValid());
        activate(a_);
        click(memberRow(2).center() + QPoint(40, 0));
        QTest::qWait(500);
        click(removeButton());
        const int draftsBefore = draftsOf(b_);
        QVERIFY2(answer(a_, "^提示$", "a_remove"), qPrintable(logs()));
        activate(b_);
        QVERIFY2(answer(b_, "^合画$", "b_removed"), qPrintable(logs()));
        QVERIFY2(answer(b_, "^合画$", "b_keep_question"), qPrintable(logs()));
        const QString dialog = windowOf(b_, "^保存为私人草稿$");
        if (dialog.isEmpty()) {
            keepShot("b_no_save_dialog");
        }
        QVERIFY(!dialog.isEmpty());
        const QString document = home_.filePath("removed-b.zov");
        xdo({"windowactivate", "--sync", dialog});
        xdo({"key", "ctrl+a"});
        xdo({"type", "--delay", "20", document});
        xdo({"key", "Return"});
        // The document holds B's floor: B's one stroke.
        QString error;
        int strokes = -1;
        QVERIFY2(waitFor(
                     [&] {
                         strokes = e2e_room::documentStrokes(
                             document, home_.filePath("read-removed-b"), &error);
                         return strokes >= 0;
                     },
                     60000, 500),
                 qPrintable(error));
        if (strokes != 1) {
            QFile::copy(document, QDir::current().filePath("e2e_room_session_removed-b.zov"));
        }
        QCOMPARE(strokes, 1);
        // and the private draft beside it in B's folders.
        QVERIFY2(waitFor([&] { return draftsOf(b_) == draftsBefore + 1; }, 20000),
                 qPrintable(QString::number(draftsOf(b_))));
        // B is out of the room: its window shows no canvas any more.
        activate(b_);
        QVERIFY(waitFor([&] { return !canvasRect(screenshot()).isValid(); }, 30000));
        keepShot("b_left");
    }
};

// "--print-clipboard": prints the text of the clipboard of $DISPLAY (the
// test reads the programs' copied text through it); otherwise the tests.
int main(int argc, char** argv) {
    if (argc == 2 && qstrcmp(argv[1], "--print-clipboard") == 0) {
        QGuiApplication app(argc, argv);
        QTextStream(stdout) << QGuiApplication::clipboard()->text(QClipboard::Selection);
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestE2eRoomSession test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_e2e_room_session.moc"
