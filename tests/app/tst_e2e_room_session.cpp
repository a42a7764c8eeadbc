// Two painters in one room as people meet it: the real service and two real
// zov processes (each with its own user folders and stored sign-in) on one
// display of the test's own (Xvfb with openbox), driven with xdotool. A opens
// the lobby from the start page's "合画" and creates a room, B finds it in
// the lobby and enters with "进入", each paints a stroke on its own floor, and
// once the traffic has settled both canvases show the same pixels, each
// holding both strokes; a third painter who enters later catches up from the
// room's history to the same picture. Every wait polls with a generous bound;
// screenshots of failures land in the test's working folder.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "support/own_display.h"
#include "support/service_process.h"

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// One painter: a zov process in user folders of its own.
struct Painter {
    QString tag;
    QProcessEnvironment env;
    std::unique_ptr<QProcess> process;
    QString log;
    QString window;
};

constexpr QRgb kCreateBlue = qRgb(0x37, 0x7B, 0xF6);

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
    QRect canvas_;  // the room's canvas on the screen (the same in every window)
    QImage both_;   // the canvas holding both strokes

    QString run(const QString& program, const QStringList& args, int timeoutMs = 30000) {
        return runTool(env_, program, args, timeoutMs);
    }
    void xdo(const QStringList& args) { run("xdotool", args); }

    QImage screenshot() {
        const QString path = home_.filePath("shot.png");
        QFile::remove(path);
        run("import", {"-window", "root", path});
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }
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
        QRect r;
        for (const QString& line :
             run("xdotool", {"getwindowgeometry", "--shell", id}).split('\n')) {
            if (line.startsWith("X="))
                r.moveLeft(line.mid(2).toInt());
            if (line.startsWith("Y="))
                r.moveTop(line.mid(2).toInt());
            if (line.startsWith("WIDTH="))
                r.setWidth(line.mid(6).toInt());
            if (line.startsWith("HEIGHT="))
                r.setHeight(line.mid(7).toInt());
        }
        return r;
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
        const QString home = home_.filePath("home-" + p.tag);
        p.env = userFoldersEnvironment(home, display_name_);
        p.env.insert("ZOV_SERVICE_URL", service_->baseUrl());
        const QJsonObject tokenInfo{
            {"t", "0"}, {"token", ServiceProcess::tokenOf(user)}, {"overTime", ""}};
        const QJsonObject stored{{"setting.User", QJsonObject{{"id", ServiceProcess::idOf(user)},
                                                              {"tokenInfo", tokenInfo}}}};
        if (!writeFile(home + "/data/Korvanest/s.dat", qCompress(QJsonDocument(stored).toJson()))) {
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
};

QTEST_GUILESS_MAIN(TestE2eRoomSession)
#include "tst_e2e_room_session.moc"
