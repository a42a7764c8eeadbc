// A second painter's messaging for the chat tests: one Tim in a process of
// its own (the messaging library is one per process, like the program).
// Arguments: service base, user id, token, nick, group id. Reads "send <text>"
// lines on its input; prints "ready", "recv <message JSON>", "error <text>",
// "sent <text>" and "senderror <text>" lines.
#include "foundation/setting.h"
#include "online/zov_api.h"
#include "team/tim.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <iostream>
#include <string>

namespace {
void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6)
        return 2;
    ZovApi::setServiceBase(args.at(1));
    auto& user = Setting::instance()->user;
    user.id = args.at(2).toInt();
    user.token = args.at(3);
    user.nick = args.at(4);
    Setting::instance()->team.groupId = args.at(5);

    Tim tim;
    QObject::connect(&tim, &Tim::newMessage, &app, [](const QByteArray& json) {
        say("recv " + QByteArray(json).replace('\n', ' '));
    });
    QObject::connect(&tim, &Tim::timError, &app,
                     [](const QString& text) { say("error " + text.toUtf8()); });
    QObject::connect(&tim, &Tim::sendSuccess, &app,
                     [](const QString& text) { say("sent " + text.toUtf8()); });
    QObject::connect(&tim, &Tim::sendError, &app,
                     [](const QString& text) { say("senderror " + text.toUtf8()); });

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            app.quit();
            return;
        }
        const QString text = QString::fromStdString(line);
        if (text.startsWith(QLatin1String("send ")))
            tim.sendMsg(text.mid(5));
        else if (text == QLatin1String("quit"))
            app.quit();
    });
    say("ready");
    return app.exec();
}
