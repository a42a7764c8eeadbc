#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The lines of the room chat: what a received message JSON (the messaging
// library's array of messages) gives, and each line's HTML paragraph. Every
// text in a line comes from a peer, so it is escaped before it enters the HTML.
namespace chat_lines {

struct Line {
    enum class Kind { Text, System, Report };
    Kind kind = Kind::Text;
    QString nick;  // Text only
    QString text;
};

// Messages of conversation kind 2 count only for groupId; kind 3 (system)
// messages count whatever their conversation, and their text elements become
// System lines (no nick). Element kind 0 gives a line with its text, kind 8 a
// Report line with its user data when its group is groupId; other kinds and
// anything that does not parse give nothing.
QList<Line> fromMessages(const QByteArray& json, const QString& groupId);

QString html(const Line& line);
// The chat's first line.
QString welcomeHtml();
// A short notice in the system style (a line that could not be sent).
Line notice(const QString& text);

// The pending list keeps this many lines, the view this many paragraphs.
constexpr int kMaxPending = 2000;
constexpr int kMaxViewLines = 3000;

}  // namespace chat_lines
