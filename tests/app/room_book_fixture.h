#pragma once

// Entering a room of the real service through the program's own work book,
// as the room tests and the room benchmark do: the member signed in, the
// room's address set as the lobby would set it, the book's canvas shown and
// its history caught up.

#include <QJsonObject>
#include <QString>
#include <QtTest>
#include <memory>

#include "app/zov_work_book.h"
#include "engine/api/work/engine_work.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "foundation/setting.h"
#include "support/service_process.h"

namespace room_book {

// Makes `user` (a sign-in reply of the service) the program's signed-in user.
inline void signIn(const QJsonObject& user) {
    Setting* s = Setting::instance();
    s->user.id = int(ServiceProcess::idOf(user));
    s->user.token = ServiceProcess::tokenOf(user);
    s->user.nick = user.value(QStringLiteral("nick")).toString();
}

// A work book of `room` for `user`, shown as window number `place` of a row;
// null when it does not enter and catch up within 20 s.
inline std::unique_ptr<ZovWorkBook> enter(const QJsonObject& user, qint64 room,
                                          const QString& serverAddress, int place) {
    signIn(user);
    setting::Team& team = Setting::instance()->team;
    team.roomId = int(room);
    team.inTeamMode = true;
    team.wsUrl = QStringLiteral("ws://%1/room/1/%2/%3")
                     .arg(serverAddress)
                     .arg(room)
                     .arg(ServiceProcess::idOf(user));
    auto book = std::make_unique<ZovWorkBook>();
    if (!book->connectTeam(int(room))) {
        return nullptr;
    }
    // Side by side: in the program only one work shows at a time, and
    // top-level canvases stacked on one another do not draw alike on the
    // virtual display.
    book->resize(620, 700);
    book->move(640 * place, 0);
    book->show();
    CoreFunctionWidget* c = book->work()->canvasWidget();
    if (!QTest::qWaitFor([c] { return c->canvasReady() && c->roomLiveReady(); }, 20000)) {
        return nullptr;
    }
    return book;
}

}  // namespace room_book
