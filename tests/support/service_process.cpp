/*
 * Runs the service binary as a child process for a test and talks to it over HTTP on loopback.
 * start() launches it with a port-0 listener and scans its merged output for the listening line to
 * learn the base URL, which every request needs. drain() appends all output to one log string;
 * start, stop, killHard, log, codeFor and request each call it, and the log is never cleared, so
 * it keeps growing across restarts of the same object. registerAndSignIn chains three POSTs and
 * reads the one-time code back out of that log between the first and the second.
 */
#include "support/service_process.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslError>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

// An empty dataDir means a throw-away folder: the QTemporaryDir is held for the object's lifetime,
// and the service is pointed at a "data" path inside it, which is not created here.
ServiceProcess::ServiceProcess(const QString& dataDir) : dataDir_(dataDir) {
    if (dataDir_.isEmpty()) {
        tempDir_ = std::make_unique<QTemporaryDir>();
        dataDir_ = tempDir_->path() + QStringLiteral("/data");
    }
}

// Stops the child the same way stop() does: terminate first, then kill after 10 s.
ServiceProcess::~ServiceProcess() {
    stop();
}

bool ServiceProcess::start(QString* error, const QStringList& extraArgs) {
    // Every failure message carries the whole log gathered so far, so a test's error shows what
    // the service printed before it went wrong.
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text + QStringLiteral("\n") + log();
        return false;
    };
    // Calling start on a running service reports success and does nothing else; baseUrl_ keeps its
    // earlier value.
    if (isRunning())
        return true;
    // The environment variable overrides the default location, which is the test binary's own
    // folder.
    QString program = qEnvironmentVariable("ZOV_SERVICE_BIN");
    if (program.isEmpty())
        program = QCoreApplication::applicationDirPath() + QStringLiteral("/zov-service");
    // A fresh QProcess for each start. MergedChannels puts standard error into the same read
    // stream, so both the listening line and the log include it.
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system pick a free port; the real port is only known from the line the
    // service prints.
    QStringList args{QStringLiteral("--data"), dataDir_, QStringLiteral("--listen"),
                     QStringLiteral("127.0.0.1:0")};
    args += extraArgs;
    process_->start(program, args);
    if (!process_->waitForStarted(10000))
        return fail(QStringLiteral("cannot start ") + program);
    static const QRegularExpression line(
        QStringLiteral("^zov-service listening on (https?://127\\.0\\.0\\.1:\\d+)$"),
        QRegularExpression::MultilineOption);
    drain();
    const int from = log_.size();
    // A loaded machine (a whole test suite in parallel) can take seconds to
    // start the service and flush its first line.
    QDeadlineTimer deadline(30000);
    // Polls in 100 ms steps: drain, search from this start's offset, then wait for more output.
    while (!deadline.hasExpired()) {
        drain();
        // Only this start's output: after a restart the log also holds the old line.
        const auto m = line.match(log_, from);
        if (m.hasMatch()) {
            baseUrl_ = m.captured(1);
            return true;
        }
        // A process that has already exited can print nothing more, so this fails at once instead
        // of waiting out the 30 s.
        if (process_->state() == QProcess::NotRunning)
            return fail(QStringLiteral("zov-service ended before listening"));
        process_->waitForReadyRead(100);
    }
    return fail(QStringLiteral("zov-service did not report listening within 30 s"));
}

// False before the first start, after stop() or killHard() reset the process, and once the child
// has exited on its own.
bool ServiceProcess::isRunning() const {
    return process_ && process_->state() != QProcess::NotRunning;
}

QString ServiceProcess::baseUrl() const {
    return baseUrl_;
}

QString ServiceProcess::dataDir() const {
    return dataDir_;
}

// terminate asks the service to exit; after 10 s without an exit it is killed and given 5 s more.
// stoppedCleanly_ is only updated when a running process was stopped, so a second stop() keeps the
// first result, and a killed process never counts as clean.
void ServiceProcess::stop() {
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(10000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
        stoppedCleanly_ =
            process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
    }
    // Drain before the reset so output printed while shutting down stays in log_ after the
    // QProcess is gone.
    drain();
    process_.reset();
}

// Kills without asking first, so the service gets no chance to shut down; stoppedCleanly_ is left
// as it was.
void ServiceProcess::killHard() {
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(5000);
    }
    drain();
    process_.reset();
}

// Const so that log() and codeFor can pull in new output; log_ is mutable for that.
void ServiceProcess::drain() const {
    if (!process_)
        return;
    // QProcess only reads the pipe from its event loop; a caller that waits
    // without one would otherwise miss lines the service already printed.
    if (process_->state() == QProcess::Running) {
        // A zero timeout returns at once when nothing is waiting, so the loop ends as soon as the
        // pipe is empty.
        while (process_->waitForReadyRead(0)) {
        }
    }
    // Also runs after the process has ended, so what was buffered before exit still reaches the
    // log.
    log_ += QString::fromUtf8(process_->readAll());
}

QString ServiceProcess::log() const {
    drain();
    return log_;
}

// Scans the whole log on each pass and keeps the last match, so a later code for the same phone
// wins over an earlier one. The phone is escaped, so a '+' in it is matched literally. Polls every
// 50 ms for up to 5 s.
QString ServiceProcess::codeFor(const QString& phone) const {
    const QRegularExpression re(
        QStringLiteral("code for %1: (\\d+)").arg(QRegularExpression::escape(phone)));
    QDeadlineTimer deadline(5000);
    do {
        drain();
        QString last;
        auto it = re.globalMatch(log_);
        while (it.hasNext())
            last = it.next().captured(1);
        if (!last.isEmpty())
            return last;
        if (process_)
            process_->waitForReadyRead(50);
    } while (!deadline.hasExpired());
    return {};
}

namespace {

// Joins items as k=v pairs with '&', percent-encoding both sides; repeated keys stay as separate
// pairs in order. Example: ("a b", "1+1") gives "a%20b=1%2B1"; no items give an empty body.
QByteArray formBody(const ServiceItems& items) {
    QByteArray body;
    for (const auto& [k, v] : items) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(k) + '=' + QUrl::toPercentEncoding(v);
    }
    return body;
}

}  // namespace

// Builds the URL from baseUrl_, so it only works after a successful start(). GET moves the form
// into the query string and sends no body; POST sends rawBody when given, otherwise the encoded
// items. Blocks in a local event loop until the reply finishes or 30 s pass.
QJsonObject ServiceProcess::request(const QByteArray& verb, const QString& path,
                                    const ServiceItems& items, const QByteArray* rawBody,
                                    int* httpStatus) const {
    QUrl url(baseUrl_ + path);
    QByteArray body = rawBody ? *rawBody : formBody(items);
    if (verb == "GET") {
        // The query text is already percent-encoded by formBody, so it is set in StrictMode rather
        // than reinterpreted.
        url.setQuery(QString::fromLatin1(formBody(items)), QUrl::StrictMode);
        body.clear();
    }
    QNetworkAccessManager manager;
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader,
                  QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = verb == "GET" ? manager.get(req) : manager.post(req, body);
    // A test's https service has a throw-away certificate on loopback.
    if (url.scheme() == QLatin1String("https"))
        QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                         [reply](const QList<QSslError>&) { reply->ignoreSslErrors(); });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The timer bounds the wait: on timeout the loop quits with the reply unfinished, it is
    // aborted below, and the status attribute reads as 0.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    // A reply that finished before exec would never emit finished again, so the loop is skipped
    // then.
    if (!reply->isFinished())
        loop.exec();
    if (httpStatus)
        *httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A body that is not JSON, or is a JSON array, gives an empty object.
    const QJsonObject object = QJsonDocument::fromJson(reply->readAll()).object();
    if (!reply->isFinished())
        reply->abort();
    delete reply;
    // Drain afterwards so the log includes what the service printed while handling the request.
    drain();
    return object;
}

QJsonObject ServiceProcess::get(const QString& path, const ServiceItems& items,
                                int* httpStatus) const {
    return request("GET", path, items, nullptr, httpStatus);
}

QJsonObject ServiceProcess::post(const QString& path, const ServiceItems& items,
                                 int* httpStatus) const {
    return request("POST", path, items, nullptr, httpStatus);
}

QJsonObject ServiceProcess::postRaw(const QString& path, const QByteArray& body,
                                    int* httpStatus) const {
    return request("POST", path, {}, &body, httpStatus);
}

// Appends after the caller's items, so those keep their order. The eight fixed fields always go
// in; cur_user_id and token only with a user whose id is positive, so the default empty object
// adds just the eight.
void ServiceProcess::addCommonFields(ServiceItems& items, const QJsonObject& user) {
    items << qMakePair(QStringLiteral("platform"), QStringLiteral("PC"))
          << qMakePair(QStringLiteral("os_version"), QSysInfo::prettyProductName())
          << qMakePair(QStringLiteral("version_code"), QStringLiteral("0"))
          << qMakePair(QStringLiteral("appVer"), QString())
          << qMakePair(QStringLiteral("channel"), QStringLiteral("windows"))
          << qMakePair(QStringLiteral("deviceId"), QStringLiteral("test-device"))
          << qMakePair(QStringLiteral("device_model"), QStringLiteral("PC"))
          << qMakePair(QStringLiteral("device_brand"), QStringLiteral("windows"));
    if (idOf(user) > 0) {
        items << qMakePair(QStringLiteral("cur_user_id"), QString::number(idOf(user)))
              << qMakePair(QStringLiteral("token"), tokenOf(user));
    }
}

QString ServiceProcess::tokenOf(const QJsonObject& user) {
    return user.value(QStringLiteral("tokeninfo"))
        .toObject()
        .value(QStringLiteral("token"))
        .toString();
}

// The id is read as a JSON number through double, so a missing or non-numeric "id" gives 0.
qint64 ServiceProcess::idOf(const QJsonObject& user) {
    return static_cast<qint64>(user.value(QStringLiteral("id")).toDouble());
}

// Three steps, each stopping at the first reply whose status is not 1: ask for a code, register
// with that code and the password hash, then sign in. The hash is the lowercase hex MD5 of the
// password's UTF-8 bytes, 32 characters.
QJsonObject ServiceProcess::registerAndSignIn(const QString& phone, const QString& password,
                                              QString* error) const {
    const auto fail = [&](const QString& step, const QJsonObject& reply) {
        if (error)
            *error = step + QStringLiteral(": ") +
                     QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
        return QJsonObject();
    };
    const QString md5 = QString::fromLatin1(
        QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
    ServiceItems items{{QStringLiteral("phone"), phone},
                       {QStringLiteral("zone"), QStringLiteral("86")}};
    addCommonFields(items);
    QJsonObject reply = post(QStringLiteral("/index.php/api/login/smsCode"), items);
    if (reply.value(QStringLiteral("status")).toInt() != 1)
        return fail(QStringLiteral("smsCode"), reply);
    // The code is not in the reply; the service prints it to its own log, where codeFor waits for
    // it.
    const QString code = codeFor(phone);
    if (code.isEmpty())
        return fail(QStringLiteral("no code in the service log"), {});
    items = {{QStringLiteral("zone"), QStringLiteral("86")},
             {QStringLiteral("phone"), phone},
             {QStringLiteral("code"), code},
             {QStringLiteral("password"), md5}};
    addCommonFields(items);
    reply = post(QStringLiteral("/index.php/api/login/checkCodeAndRegistWithPwd"), items);
    if (reply.value(QStringLiteral("status")).toInt() != 1)
        return fail(QStringLiteral("register"), reply);
    items = {{QStringLiteral("phone"), phone},
             {QStringLiteral("password"), md5},
             {QStringLiteral("appVer"), QStringLiteral("1.0")},
             {QStringLiteral("device"), QStringLiteral("pc")},
             {QStringLiteral("channel"), QStringLiteral("main")}};
    addCommonFields(items);
    reply = post(QStringLiteral("/index.php/api/user/phoneLogin"), items);
    // A status of 1 still fails unless the user object has a positive id and a non-empty token,
    // since later calls need both.
    const QJsonObject user = reply.value(QStringLiteral("user")).toObject();
    if (reply.value(QStringLiteral("status")).toInt() != 1 || idOf(user) <= 0 ||
        tokenOf(user).isEmpty())
        return fail(QStringLiteral("phoneLogin"), reply);
    return user;
}
