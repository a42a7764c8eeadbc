/*
 * Turns the messaging library's message array into chat lines, and each line into an HTML
 * paragraph. fromMessages filters messages by conversation kind and group, then hands each element
 * to addElement, which makes Text, System or Report lines. html later styles a line with one of
 * the three fixed style strings and escapes its nick and text through escaped.
 */
#include "team/chat_lines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace chat_lines {

namespace {

const QString kTextStyle =
    QStringLiteral("font-family:SimSun;font-size:12px;font-weight:400;color:#333333;");
const QString kSystemStyle =
    QStringLiteral("font-family:SimSun;font-size:12px;font-weight:400;color:#666666;");
const QString kReportStyle =
    QStringLiteral("font-family:SimSun;font-size:12px;font-weight:400;color:#6B84AC;");

// Escaped, with its line breaks kept as breaks.
QString escaped(const QString& text) {
    QString s = text.toHtmlEscaped();
    // The pair is replaced before single characters, so "a\r\nb" gives "a<br/>b" with one break;
    // in the other order it would give two breaks.
    s.replace(QLatin1String("\r\n"), QLatin1String("<br/>"));
    s.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    s.replace(QLatin1Char('\r'), QLatin1String("<br/>"));
    return s;
}

void addElement(QList<Line>& out, const QJsonObject& elem, const QString& nick, bool system,
                const QString& groupId) {
    // A missing or non-numeric elem_type reads as 0, so such an element is taken as text with
    // whatever content it has.
    switch (elem.value(QStringLiteral("elem_type")).toInt()) {
        case 0: {
            Line l;
            l.kind = system ? Line::Kind::System : Line::Kind::Text;
            l.nick = system ? QString() : nick;
            l.text = elem.value(QStringLiteral("text_elem_content")).toString();
            out.append(l);
            break;
        }
        case 8:
            // Report elements of any other group are dropped, even inside a message that passed
            // the group check.
            if (elem.value(QStringLiteral("group_report_elem_group_id")).toString() == groupId) {
                Line l;
                l.kind = Line::Kind::Report;
                l.text = elem.value(QStringLiteral("group_report_elem_user_data")).toString();
                out.append(l);
            }
            break;
        default:
            break;
    }
}

}  // namespace

QList<Line> fromMessages(const QByteArray& json, const QString& groupId) {
    QList<Line> out;
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    // JSON that fails to parse, or is not an array, gives an empty array here and so no lines.
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject m = v.toObject();
        QString nick;
        // A sender without a profile object, or without a nick key, keeps an empty nick.
        const QJsonValue profile = m.value(QStringLiteral("message_sender_profile"));
        if (profile.isObject() &&
            profile.toObject().contains(QStringLiteral("user_profile_nick_name")))
            nick = profile.toObject().value(QStringLiteral("user_profile_nick_name")).toString();
        const int kind = m.value(QStringLiteral("message_conv_type")).toInt();
        // Only kind 2 is checked against groupId; kind 3 passes whatever its conversation id.
        if (kind == 2 && m.value(QStringLiteral("message_conv_id")).toString() != groupId)
            continue;
        if (kind != 2 && kind != 3)
            continue;
        for (const QJsonValue& e : m.value(QStringLiteral("message_elem_array")).toArray())
            addElement(out, e.toObject(), nick, kind == 3, groupId);
    }
    return out;
}

QString html(const Line& line) {
    switch (line.kind) {
        case Line::Kind::Text:
            // Nick and text are both escaped; the nick sits in an anchor styled in the report
            // colour, followed by a full-width colon.
            return QStringLiteral("<p style=\"%1\"><a style=\"color:#6B84AC;\">%2：</a>%3</p>")
                .arg(kTextStyle, escaped(line.nick), escaped(line.text));
        case Line::Kind::System:
            return QStringLiteral("<p style=\"%1\">%2</p>").arg(kSystemStyle, escaped(line.text));
        case Line::Kind::Report:
            return QStringLiteral("<p style=\"%1\">%2</p>").arg(kReportStyle, escaped(line.text));
    }
    return {};
}

QString welcomeHtml() {
    return QStringLiteral(
               "<p style=\"%1\"><br/>欢迎来到合画！<br/>"
               "我们努力营造积极健康的绘画氛围，禁止创作淫秽色情，或其他违禁内容，"
               "违者将被进行封号处理。</p>")
        .arg(kSystemStyle);
}

// Built like a system line from fromMessages, so html escapes its text the same way.
Line notice(const QString& text) {
    Line l;
    l.kind = Line::Kind::System;
    l.text = text;
    return l;
}

}  // namespace chat_lines
