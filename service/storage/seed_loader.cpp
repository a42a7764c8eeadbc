/*
 * Turns a seed JSON document into SeedData, checking each field's type and stopping at the first
 * problem with a message that names where it is, such as "topics[2]: \"id\" must be a whole
 * number". Reader holds the caller's optional error pointer. Each of its helpers returns false
 * only after fail() has written that message, so the calls can be chained with || and &&.
 * parseSeed resets the output first and fills it only after the whole document has passed, so a
 * failed parse leaves an empty SeedData.
 */
#include "service/storage/seed_loader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zov::service {

namespace {

// The error pointer may be null. In that case fail() still returns false but records no message.
struct Reader {
    QString* error;

    bool fail(const QString& text) {
        if (error)
            *error = text;
        return false;
    }

    // When an optional key is missing, out keeps whatever it already held, for example the 0 of a
    // new NamedEntry.
    bool integer(const QJsonObject& o, const char* key, const QString& where, std::int64_t& out,
                 bool required) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) {
            if (required)
                return fail(where + QStringLiteral(": \"%1\" is missing").arg(key));
            return true;
        }
        // A non-number becomes 0.5, and the round-trip test rejects any fraction. So 3 and 3.0 are
        // accepted as 3, while 3.5, "3", true and null all fail.
        const double d = v.toDouble(0.5);
        if (!v.isDouble() || d != static_cast<double>(static_cast<std::int64_t>(d)))
            return fail(where + QStringLiteral(": \"%1\" must be a whole number").arg(key));
        out = static_cast<std::int64_t>(d);
        return true;
    }

    // Only JSON strings pass. A number such as 5 is rejected rather than turned into "5".
    bool text(const QJsonObject& o, const char* key, const QString& where, std::string& out,
              bool required) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined()) {
            if (required)
                return fail(where + QStringLiteral(": \"%1\" is missing").arg(key));
            return true;
        }
        if (!v.isString())
            return fail(where + QStringLiteral(": \"%1\" must be text").arg(key));
        out = v.toString().toStdString();
        return true;
    }

    // Booleans are always optional. A missing key leaves the field's default unchanged.
    bool boolean(const QJsonObject& o, const char* key, const QString& where, bool& out) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return true;
        if (!v.isBool())
            return fail(where + QStringLiteral(": \"%1\" must be true or false").arg(key));
        out = v.toBool();
        return true;
    }

    // name: the key of the list; textKey/countKey: the list's second text and count field.
    bool list(const QJsonObject& root, const char* name, const char* nameKey, const char* textKey,
              const char* countKey, std::vector<NamedEntry>& out) {
        const QJsonValue v = root.value(QLatin1String(name));
        // An absent list is allowed and leaves out empty. A present list that is not an array
        // fails.
        if (v.isUndefined())
            return true;
        if (!v.isArray())
            return fail(QStringLiteral("\"%1\" must be an array").arg(name));
        const QJsonArray a = v.toArray();
        // The length is checked before any entry is read, so an oversized list is rejected as a
        // whole.
        if (a.size() > kMaxSeedEntries)
            return fail(
                QStringLiteral("\"%1\" has more than %2 entries").arg(name).arg(kMaxSeedEntries));
        for (int i = 0; i < a.size(); ++i) {
            const QString where = QStringLiteral("%1[%2]").arg(name).arg(i);
            if (!a[i].isObject())
                return fail(where + QStringLiteral(" must be an object"));
            const QJsonObject o = a[i].toObject();
            NamedEntry e;
            // Every entry needs an integer "id" and a text name under nameKey, which is
            // "albumName" for albums and "name" for the other lists.
            if (!integer(o, "id", where, e.id, true) || !text(o, nameKey, where, e.name, true))
                return false;
            // A null textKey or countKey means the list has no such field and the check is
            // skipped.
            if (textKey && !text(o, textKey, where, e.text1, false))
                return false;
            if (countKey && !integer(o, countKey, where, e.count, false))
                return false;
            out.push_back(std::move(e));
        }
        return true;
    }
};

}  // namespace

bool parseSeed(const QByteArray& json, SeedData& out, QString* error) {
    Reader r{error};
    // The output is reset first, so every early return leaves out as an empty SeedData.
    out = SeedData();
    // The byte size is checked before the JSON is parsed, so an oversized file is never parsed.
    if (json.size() > kMaxSeedBytes)
        return r.fail(QStringLiteral("the seed file is too large"));
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError)
        return r.fail(
            QStringLiteral("not JSON at offset %1: %2").arg(pe.offset).arg(pe.errorString()));
    if (!doc.isObject())
        return r.fail(QStringLiteral("the top level must be an object"));
    const QJsonObject root = doc.object();

    // The five lists are read in this order, and the first one that fails ends the parse.
    SeedData seed;
    if (!r.list(root, "factions", "name", "description", nullptr, seed.factions) ||
        !r.list(root, "recommendTypes", "name", "difficultStart", nullptr, seed.recommendTypes) ||
        !r.list(root, "topics", "name", "coverUrl", "memberCount", seed.topics) ||
        !r.list(root, "activities", "name", "coverUrl", "memberCount", seed.activities) ||
        !r.list(root, "albums", "albumName", "picUrl", nullptr, seed.albums))
        return false;

    const QJsonValue dict = root.value(QLatin1String("dictionary"));
    if (!dict.isUndefined()) {
        if (!dict.isArray())
            return r.fail(QStringLiteral("\"dictionary\" must be an array"));
        const QJsonArray a = dict.toArray();
        if (a.size() > kMaxSeedEntries)
            return r.fail(QStringLiteral("\"dictionary\" is too long"));
        for (int i = 0; i < a.size(); ++i) {
            const QString where = QStringLiteral("dictionary[%1]").arg(i);
            if (!a[i].isObject())
                return r.fail(where + QStringLiteral(" must be an object"));
            const QJsonObject o = a[i].toObject();
            DictionaryEntry e;
            if (!r.text(o, "key", where, e.key, true))
                return false;
            // "values" is text as the client reads it; an object or array is
            // accepted for convenience and stored as its compact JSON text.
            const QJsonValue v = o.value(QLatin1String("values"));
            // "values" is required in practice: a missing key, a number, a boolean or null all
            // fail. {"a":1} is stored as the text {"a":1}, and ["x"] as ["x"].
            if (v.isString())
                e.values = v.toString().toStdString();
            else if (v.isObject())
                e.values = QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact).toStdString();
            else if (v.isArray())
                e.values = QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact).toStdString();
            else
                return r.fail(where +
                              QStringLiteral(": \"values\" must be text, an object or an array"));
            seed.dictionary.push_back(std::move(e));
        }
    }

    const QJsonValue upd = root.value(QLatin1String("update"));
    // A null "update" counts the same as a missing one and leaves seed.update empty.
    if (!upd.isUndefined() && !upd.isNull()) {
        if (!upd.isObject())
            return r.fail(QStringLiteral("\"update\" must be an object"));
        const QJsonObject o = upd.toObject();
        UpdateRecord u;
        const QString where = QStringLiteral("update");
        // "platform" is optional and keeps "PC" when absent. The version code, version name and
        // url are required.
        if (!r.text(o, "platform", where, u.platform, false) ||
            !r.text(o, "update_ver_code", where, u.verCode, true) ||
            !r.text(o, "update_ver_name", where, u.verName, true) ||
            !r.text(o, "update_content", where, u.content, false) ||
            !r.text(o, "update_url", where, u.url, true) ||
            !r.boolean(o, "update_force", where, u.force) ||
            !r.boolean(o, "update_show_ignore", where, u.showIgnore))
            return false;
        // The version code must be 1 to 10 decimal digits: "1024" passes, while "", "1.0.2" and
        // "12345678901" fail.
        bool digits = !u.verCode.empty() && u.verCode.size() <= 10;
        for (const char c : u.verCode)
            digits = digits && c >= '0' && c <= '9';
        if (!digits)
            return r.fail(
                QStringLiteral("update: \"update_ver_code\" must be decimal digits as text"));
        seed.update = u;
    }
    // The output is replaced only here, after every check has passed.
    out = std::move(seed);
    return true;
}

}  // namespace zov::service
