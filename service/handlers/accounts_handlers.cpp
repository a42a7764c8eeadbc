// Sign-up, sign-in, codes, the person and wallet records.
#include "service/decode/request_values.h"
#include "service/handlers/caller.h"
#include "service/handlers/code_sender.h"
#include "service/handlers/crypto.h"
#include "service/handlers/router.h"
#include "service/handlers/service_context.h"
#include "service/handlers/service_log.h"
#include "service/storage/storage.h"

#include <QJsonObject>

namespace zov::service {

namespace {

using Method = ServiceRequest::Method;

// Hashes phone and code together, so a stored hash matches only the code sent to that same phone.
std::string codeHash(const std::string& phone, const std::string& code) {
    return sha256Hex(phone + ":" + code);
}

// The "phone:" and "address:" prefixes keep the two kinds of key apart inside the shared counters.
std::string phoneKey(const std::string& phone) {
    return "phone:" + phone;
}

// Used only when peer is non-empty; with an empty peer every caller would share this one key.
std::string addressKey(const ServiceRequest& r) {
    return "address:" + r.peer;
}

// Refuses a sign-in attempt (password or code) for a phone or an address that
// failed too often lately: neither the password nor the six digits of a code
// can be walked through, from one address or spread over many.
std::optional<Reply> signInLimited(ServiceContext& ctx, const ServiceRequest& r,
                                   const std::string& phone) {
    // One time value serves both checks, and the address is checked only when the listener
    // recorded a peer.
    const auto now = ctx.now();
    if (ctx.signInFailures.exhausted(phoneKey(phone), ctx.settings.signInFailuresPerPhone, now) ||
        (!r.peer.empty() &&
         ctx.signInFailures.exhausted(addressKey(r), ctx.settings.signInFailuresPerAddress, now)))
        return refusal(status::TooManyAttempts, QStringLiteral("尝试次数过多，请稍后再试"));
    return std::nullopt;
}

// Records under the same keys and settings that signInLimited checks, so each failure counts
// against both the phone and the address.
void countSignInFailure(ServiceContext& ctx, const ServiceRequest& r, const std::string& phone) {
    const auto now = ctx.now();
    ctx.signInFailures.record(phoneKey(phone), ctx.settings.signInFailuresPerPhone, now);
    if (!r.peer.empty())
        ctx.signInFailures.record(addressKey(r), ctx.settings.signInFailuresPerAddress, now);
}

// Checks a sign-in code and uses it up on success. A code dies after a few
// wrong tries, so six digits cannot be walked through.
std::optional<Reply> checkCode(ServiceContext& ctx, const ServiceRequest& r,
                               const std::string& phone, const std::string& code) {
    // The limit is checked before the code, so a blocked phone or address is refused even with the
    // right code, and that refusal is not counted again.
    if (auto limited = signInLimited(ctx, r, phone))
        return limited;
    // Missing, expired, exhausted and wrong codes all get this one reply, so the caller cannot
    // tell them apart.
    const auto wrong = refusal(status::WrongSecret, QStringLiteral("验证码错误或已过期"));
    const auto stored = ctx.storage.code(phone);
    if (!stored || stored->expires <= ctx.now()) {
        countSignInFailure(ctx, r, phone);
        return wrong;
    }
    // Once attempts reach codeAttempts the code is deleted, so even the right digits fail until a
    // new code is sent.
    if (stored->attempts >= ctx.settings.codeAttempts) {
        ctx.storage.deleteCode(phone);
        countSignInFailure(ctx, r, phone);
        return wrong;
    }
    // The hashes are compared in constant time; a miss raises the stored code's attempt count as
    // well as the sign-in failure counts.
    if (!constantTimeEquals(codeHash(phone, code), stored->codeHash)) {
        ctx.storage.countCodeAttempt(phone);
        countSignInFailure(ctx, r, phone);
        return wrong;
    }
    if (!ctx.storage.deleteCode(phone))
        return wrong;  // a concurrent request used it first
    return std::nullopt;
}

// Shared by getPerson and the sign-in reply; signedIn adds the phone and the token details on top.
QJsonObject personFields(const UserRecord& u) {
    QJsonObject o;
    o.insert(QStringLiteral("id"), static_cast<qint64>(u.id));
    o.insert(QStringLiteral("nick"), qs(u.nick));
    o.insert(QStringLiteral("avatar"), qs(u.avatar));
    o.insert(QStringLiteral("vipId"), u.vipId);
    o.insert(QStringLiteral("vipLevel"), u.vipLevel);
    o.insert(QStringLiteral("level"), u.level);
    return o;
}

// Opens a session: 256 random bits as the token, of which only a hash is kept.
Reply signedIn(ServiceContext& ctx, const UserRecord& u, const ServiceRequest& request) {
    // The 32 bytes become 64 hex digits; the reply carries this plain token, while addSession
    // receives only its SHA-256 hex.
    const std::string token = toHex(randomBytes(32));
    SessionRecord s;
    s.userId = u.id;
    s.issued = ctx.now();
    s.expires = s.issued + ctx.settings.tokenLifetimeSeconds;
    // The device text is cut to 64 bytes and is empty when the item is missing.
    s.device = request.text("device").substr(0, 64);
    ctx.storage.addSession(sha256Hex(token), s);

    QJsonObject tokenInfo;
    tokenInfo.insert(QStringLiteral("token"), qs(token));
    tokenInfo.insert(QStringLiteral("time"), static_cast<qint64>(s.issued));
    tokenInfo.insert(QStringLiteral("device"), qs(s.device));
    // overtime is the expiry as text from formatTime, while time carries the issue time as a
    // number.
    tokenInfo.insert(QStringLiteral("overtime"), qs(formatTime(s.expires)));
    QJsonObject user = personFields(u);
    user.insert(QStringLiteral("phone"), qs(u.phone));
    user.insert(QStringLiteral("tokeninfo"), tokenInfo);
    ctx.log.line("signed in user " + std::to_string(u.id));
    return jsonReply(status::AppOk, QJsonObject{{QStringLiteral("user"), user}});
}

Reply sendCode(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::Anyone, caller))
        return *refused;
    const auto value = decodePhone(r);
    if (!value)
        return refusal(status::BadValue, qs(value.error));
    const std::string& phone = value->phone;
    // Each request sends a text message, which costs and can pester the
    // phone's owner: few per phone, and a bound per address.
    const auto now = ctx.now();
    // Both limits are checked before either is recorded, so a refused request adds nothing to the
    // counts.
    if (ctx.codeRequests.exhausted(phoneKey(phone), ctx.settings.codeRequestsPerPhone, now) ||
        (!r.peer.empty() &&
         ctx.codeRequests.exhausted(addressKey(r), ctx.settings.codeRequestsPerAddress, now)))
        return refusal(status::TooManyAttempts, QStringLiteral("获取验证码过于频繁，请稍后再试"));
    // Counted before the code is made and sent, so a request whose send fails still uses up one of
    // the allowed requests.
    ctx.codeRequests.record(phoneKey(phone), ctx.settings.codeRequestsPerPhone, now);
    if (!r.peer.empty())
        ctx.codeRequests.record(addressKey(r), ctx.settings.codeRequestsPerAddress, now);
    // Only the hash of phone and code goes into storage, before sending; the plain code is passed
    // only to the code sender.
    const std::string code = randomDigits(6);
    CodeRecord c;
    c.codeHash = codeHash(phone, code);
    c.expires = ctx.now() + ctx.settings.codeLifetimeSeconds;
    ctx.storage.putCode(phone, c);
    if (!ctx.codes.send(value->zone, phone, code))
        return refusal(status::ServerError, QStringLiteral("验证码发送失败，请稍后再试"));
    return jsonReply(status::AppOk);
}

Reply registerWithPassword(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::Anyone, caller))
        return *refused;
    const auto value = decodeCodeAndPassword(r);
    if (!value)
        return refusal(status::BadValue, qs(value.error));
    const std::string& phone = value->phone;
    // The code is checked and used up before the phone is looked up, so trying to register a taken
    // phone still spends the code.
    if (auto refused = checkCode(ctx, r, phone, value->code))
        return *refused;
    if (ctx.storage.userByPhone(phone))
        return refusal(status::AppPhoneRegistered,
                       QStringLiteral("当前手机号已经注册，请直接登录！"));
    UserRecord u;
    u.zone = value->zone;
    u.phone = phone;
    // The default nick is a fixed prefix plus the phone's last four digits; the five-digit minimum
    // of isPhoneNumber keeps substr in range.
    u.nick = "用户" + phone.substr(phone.size() - 4);
    // The stored hash is made from the client's digest text, not from a plain password.
    u.passwordHash = hashPassword(value->passwordDigest);
    u.createTime = ctx.now();
    // A failed createUser gets the same reply as a phone found by the lookup above.
    if (!ctx.storage.createUser(u))
        return refusal(status::AppPhoneRegistered,
                       QStringLiteral("当前手机号已经注册，请直接登录！"));
    ctx.log.line("registered user " + std::to_string(u.id));
    return jsonReply(status::AppOk);
}

Reply resetPassword(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::Anyone, caller))
        return *refused;
    const auto value = decodeCodeAndPassword(r);
    if (!value)
        return refusal(status::BadValue, qs(value.error));
    // The code is spent before the user lookup, so a reset for an unregistered phone still uses up
    // its code.
    if (auto refused = checkCode(ctx, r, value->phone, value->code))
        return *refused;
    const auto u = ctx.storage.userByPhone(value->phone);
    if (!u)
        return refusal(status::NotFound, QStringLiteral("该手机号尚未注册"));
    ctx.storage.setPasswordHash(u->id, hashPassword(value->passwordDigest));
    ctx.log.line("password reset for user " + std::to_string(u->id));
    return jsonReply(status::AppOk);
}

Reply loginWithCode(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::Anyone, caller))
        return *refused;
    const auto value = decodePhone(r);
    if (!value)
        return refusal(status::BadValue, qs(value.error));
    // The code is read straight from "code", with no format check before checkCode.
    if (auto refused = checkCode(ctx, r, value->phone, r.text("code")))
        return *refused;
    const auto u = ctx.storage.userByPhone(value->phone);
    if (!u)
        return refusal(status::NotFound, QStringLiteral("该手机号尚未注册，请先注册"));
    return signedIn(ctx, *u, r);
}

Reply loginWithPassword(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::Anyone, caller))
        return *refused;
    // Unlike the code paths, the phone is not checked by decodePhone; any text serves as both the
    // counter key and the lookup.
    const std::string phone = r.text("phone");
    if (auto limited = signInLimited(ctx, r, phone))
        return *limited;
    const auto u = ctx.storage.userByPhone(phone);
    const std::string password = r.text("password");
    // An unknown phone and a wrong password share one reply, and both count as failures.
    if (!u || !verifyPassword(password, u->passwordHash)) {
        countSignInFailure(ctx, r, phone);
        return refusal(status::WrongSecret, QStringLiteral("手机号或密码错误"));
    }
    // Only the phone's failure count is cleared on success; the address count stays as it was.
    ctx.signInFailures.clear(phoneKey(phone));
    // A record of the older hash form is replaced while the secret is at hand.
    if (passwordNeedsRehash(u->passwordHash))
        ctx.storage.setPasswordHash(u->id, hashPassword(password));
    return signedIn(ctx, *u, r);
}

Reply getPerson(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::SignedIn, caller))
        return *refused;
    // caller.userId comes from checkCaller with Need::SignedIn; when no user record is found the
    // reply is NotFound.
    const auto u = ctx.storage.userById(caller.userId);
    if (!u)
        return refusal(status::NotFound, QStringLiteral("用户不存在"));
    return jsonReply(status::AppOk, personFields(*u));
}

Reply getUserBalance(ServiceContext& ctx, const ServiceRequest& r, const PathArgs&) {
    Caller caller;
    if (auto refused = checkCaller(ctx, r, Need::SignedIn, caller))
        return *refused;
    const auto u = ctx.storage.userById(caller.userId);
    if (!u)
        return refusal(status::NotFound, QStringLiteral("用户不存在"));
    QJsonObject wallet;
    // The wallet object holds only whether the user's phone is set.
    wallet.insert(QStringLiteral("isPhoneSeted"), u->phoneSet);
    return jsonReply(status::AppOk, QJsonObject{{QStringLiteral("wallet"), wallet}});
}

}  // namespace

void addAccountHandlers(Router& router) {
    // The balance route is registered for GET and the other six for POST.
    router.add(Method::Post, "/index.php/api/login/smsCode", sendCode);
    router.add(Method::Post, "/index.php/api/login/checkCodeAndRegistWithPwd",
               registerWithPassword);
    router.add(Method::Post, "/index.php/api/login/resetPassword", resetPassword);
    router.add(Method::Post, "/index.php/api/login/checkCodeAndLogin", loginWithCode);
    router.add(Method::Post, "/index.php/api/user/phoneLogin", loginWithPassword);
    router.add(Method::Post, "/index.php/api/user/getPerson", getPerson);
    router.add(Method::Get, "/index.php/api/wallet/getUserBalance", getUserBalance);
}

}  // namespace zov::service
