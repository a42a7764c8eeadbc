#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The decisions of the room chat's messaging that need no library: what the
// library is given and what counts as its success.
namespace tim_rules {

// The library's file in the program folder.
QString libraryPath(const QString& programFolder);
// The chat relay's address that follows from the room server's base
// ("http://host:port" gives "ws://host:port/chat/1", https gives wss); empty
// for anything else.
QString relayUrl(const QString& roomBase);
// {"set_config_log_level": 0, "set_config_callback_log_level": 0,
//  "set_config_is_log_output_console": false}, indented.
QByteArray configJson();
// {"message_elem_array": [{"elem_type": 0, "text_elem_content": text}]}, indented, UTF-8.
QByteArray messageJson(const QString& text);
// The "tim.signature" values of a dictionary reply, in order.
QStringList signatures(const QJsonObject& reply);
// 0, 10013 (already in the group) and 10025 count as joined.
bool joinSucceeded(int code);

}  // namespace tim_rules
