#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>

#include "online/zov_net_base.h"

// What the sign-in, registration and reset dialogs share: the phone number
// rule, the copy of a sign-in reply into the user settings, their notices and
// the replies' readings.
namespace account {

// The phone field's text read as a decimal number: accepted from 10000000001
// to 19999999998 (eleven digits beginning with 1, leading zeros allowed).
// Only the number is tested; requests carry the text as typed.
bool phoneAccepted(const QString& text);
inline constexpr const char* kPhoneRefused = "请输入11位手机号码！";

// Copies a sign-in reply's "user" record into the signed-in user's settings,
// runs `closing` (the dialog closes or accepts itself), then announces the
// change (userInfoChanged) and saves the record.
void storeSignedInUser(const QJsonObject& user, const std::function<void()>& closing);

// A modal notice titled "提示" with only "确定".
void notice(const QString& text);

// ok, and "status" present and reading `value`.
bool statusIs(bool ok, const QJsonObject& reply, int value);
QString msgOf(const QJsonObject& reply);

// The callback of a form's request. A network error does not leave the form
// disabled: `onNetError` enables it again, and the program's network notice
// is raised as for every other request. Everything else reaches `onReply`.
ZovNetCallBack formCallback(std::function<void(bool, const QJsonObject&)> onReply,
                            std::function<void()> onNetError);

}  // namespace account
