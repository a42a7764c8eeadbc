#include "service/storage/sqlite_storage.h"

#include <sqlite3.h>

#include <string>

namespace zov::service {

// A cached prepared statement in use: binds values in order, steps, reads
// columns, and resets itself (and clears its bindings) when it goes away.
class SqliteStorage::Statement {
public:
    // Wraps a handle owned by cache_; it never finalizes it, so the handle can be reused by the
    // next prepare() of the same SQL.
    Statement(sqlite3* db, sqlite3_stmt* st) : db_(db), st_(st) {}
    Statement(const Statement&) = delete;
    // Nulls the source handle so only one of the two objects resets and clears the shared
    // statement.
    Statement(Statement&& o) noexcept : db_(o.db_), st_(o.st_), next_(o.next_) { o.st_ = nullptr; }
    // Resetting here makes the cached statement ready for its next user. Two live Statement
    // objects for the same SQL would share one handle, which is why callers keep each use in its
    // own block.
    ~Statement() {
        if (st_) {
            sqlite3_reset(st_);
            sqlite3_clear_bindings(st_);
        }
    }

    // Parameters are numbered from 1 in SQLite, so the pre-increment gives the first bind index 1,
    // the second index 2, and so on, following the order of the ? marks.
    Statement& bind(std::int64_t v) {
        check(sqlite3_bind_int64(st_, ++next_, v));
        return *this;
    }
    Statement& bind(int v) { return bind(static_cast<std::int64_t>(v)); }
    // Booleans are stored as the integers 1 and 0; the room queries compare them with "? = 0".
    Statement& bind(bool v) { return bind(static_cast<std::int64_t>(v ? 1 : 0)); }
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may be destroyed before the
    // statement is stepped.
    Statement& bind(const std::string& v) {
        check(sqlite3_bind_text(st_, ++next_, v.data(), static_cast<int>(v.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    // Same as the text bind, but the value keeps BLOB type; used for room message bodies and
    // history keys.
    Statement& bindBlob(const std::string& v) {
        check(sqlite3_bind_blob(st_, ++next_, v.data(), static_cast<int>(v.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }

    // True while a row is ready.
    bool step() {
        // Any result other than a row or the end of the rows becomes a StorageError, so callers
        // only see true or false.
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw StorageError(std::string("database step failed: ") + sqlite3_errmsg(db_));
    }
    // Runs a statement that returns no rows; false on a constraint violation.
    bool run() {
        // A row result also counts as success, so a statement that happens to return rows can
        // still be run.
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_DONE || rc == SQLITE_ROW)
            return true;
        // Masking to the low byte turns extended codes such as a UNIQUE or PRIMARY KEY failure
        // into the primary constraint code. That lets callers treat a duplicate as a plain false,
        // for example a second user with the same phone.
        if ((rc & 0xff) == SQLITE_CONSTRAINT)
            return false;
        throw StorageError(std::string("database write failed: ") + sqlite3_errmsg(db_));
    }

    std::int64_t i64(int col) const { return sqlite3_column_int64(st_, col); }
    int i32(int col) const { return sqlite3_column_int(st_, col); }
    // Reads the raw bytes of the column, so TEXT and BLOB columns both come back whole, embedded
    // zero bytes included. A NULL column gives an empty string.
    std::string text(int col) const {
        const auto* p = sqlite3_column_blob(st_, col);
        const int n = sqlite3_column_bytes(st_, col);
        return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n))
                 : std::string();
    }

private:
    // Turns a failed bind, for example an index past the number of ? marks, into a StorageError.
    void check(int rc) {
        if (rc != SQLITE_OK)
            throw StorageError(std::string("database bind failed: ") + sqlite3_errmsg(db_));
    }

    sqlite3* db_;
    sqlite3_stmt* st_;
    // Index of the last bound parameter; every new Statement starts at 0.
    int next_ = 0;
};

namespace {

// Numbered schema steps; user_version holds how many have run. Never edit a
// step once released: add a new one.
const char* const kMigrations[] = {
    // 1: first schema.
    R"sql(
CREATE TABLE users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    zone TEXT NOT NULL, phone TEXT NOT NULL UNIQUE, nick TEXT NOT NULL, avatar TEXT NOT NULL,
    vip_id INTEGER NOT NULL, vip_level INTEGER NOT NULL, level INTEGER NOT NULL,
    phone_set INTEGER NOT NULL, password_hash TEXT NOT NULL, create_time INTEGER NOT NULL);
CREATE TABLE sessions (
    token_hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL REFERENCES users(id),
    issued INTEGER NOT NULL, expires INTEGER NOT NULL, device TEXT NOT NULL);
CREATE TABLE codes (
    phone TEXT PRIMARY KEY, code_hash TEXT NOT NULL, expires INTEGER NOT NULL,
    attempts INTEGER NOT NULL);
CREATE TABLE drafts (
    id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL REFERENCES users(id),
    uuid TEXT NOT NULL, name TEXT NOT NULL, file_url TEXT NOT NULL, cover_url TEXT NOT NULL,
    cover_width INTEGER NOT NULL, cover_height INTEGER NOT NULL, update_time INTEGER NOT NULL,
    UNIQUE (user_id, uuid));
CREATE TABLE draft_versions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    draft_id INTEGER NOT NULL REFERENCES drafts(id) ON DELETE CASCADE,
    file_url TEXT NOT NULL, cover_url TEXT NOT NULL, create_time INTEGER NOT NULL);
CREATE INDEX draft_versions_by_draft ON draft_versions (draft_id);
CREATE TABLE works (
    id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL REFERENCES users(id),
    title TEXT NOT NULL, img_path TEXT NOT NULL, file_path TEXT NOT NULL, video_path TEXT NOT NULL,
    width INTEGER NOT NULL, height INTEGER NOT NULL, status INTEGER NOT NULL,
    items_json TEXT NOT NULL, create_time INTEGER NOT NULL);
CREATE TABLE submissions (
    id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, user_id INTEGER NOT NULL,
    items_json TEXT NOT NULL, create_time INTEGER NOT NULL);
CREATE TABLE sts_credentials (
    access_key_id TEXT PRIMARY KEY, user_id INTEGER NOT NULL, secret_hash TEXT NOT NULL,
    token_hash TEXT NOT NULL, expires INTEGER NOT NULL);
CREATE TABLE seed_factions (ord INTEGER PRIMARY KEY, id INTEGER NOT NULL, name TEXT NOT NULL,
    text1 TEXT NOT NULL, count INTEGER NOT NULL);
CREATE TABLE seed_recommend_types (ord INTEGER PRIMARY KEY, id INTEGER NOT NULL,
    name TEXT NOT NULL, text1 TEXT NOT NULL, count INTEGER NOT NULL);
CREATE TABLE seed_topics (ord INTEGER PRIMARY KEY, id INTEGER NOT NULL, name TEXT NOT NULL,
    text1 TEXT NOT NULL, count INTEGER NOT NULL);
CREATE TABLE seed_activities (ord INTEGER PRIMARY KEY, id INTEGER NOT NULL, name TEXT NOT NULL,
    text1 TEXT NOT NULL, count INTEGER NOT NULL);
CREATE TABLE seed_albums (ord INTEGER PRIMARY KEY, id INTEGER NOT NULL, name TEXT NOT NULL,
    text1 TEXT NOT NULL, count INTEGER NOT NULL);
CREATE TABLE seed_dictionary (ord INTEGER PRIMARY KEY, key TEXT NOT NULL, vals TEXT NOT NULL);
CREATE TABLE seed_update (platform TEXT PRIMARY KEY, ver_code TEXT NOT NULL,
    ver_name TEXT NOT NULL, content TEXT NOT NULL, url TEXT NOT NULL, force INTEGER NOT NULL,
    show_ignore INTEGER NOT NULL);
CREATE TABLE rooms (
    id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, creator_id INTEGER NOT NULL,
    owner_id INTEGER NOT NULL, group_id TEXT NOT NULL, descr TEXT NOT NULL, type INTEGER NOT NULL,
    password_hash TEXT NOT NULL, user_limit INTEGER NOT NULL, vip_only INTEGER NOT NULL,
    allow_watch INTEGER NOT NULL, paint_version INTEGER NOT NULL, create_time INTEGER NOT NULL,
    expire_time INTEGER NOT NULL, destroyed INTEGER NOT NULL);
CREATE TABLE room_members (
    room_id INTEGER NOT NULL REFERENCES rooms(id), user_id INTEGER NOT NULL,
    layer_id INTEGER NOT NULL, join_time INTEGER NOT NULL,
    PRIMARY KEY (room_id, user_id), UNIQUE (room_id, layer_id));
CREATE INDEX room_members_by_user ON room_members (user_id);
CREATE TABLE room_controls (
    id INTEGER PRIMARY KEY AUTOINCREMENT, room_id INTEGER NOT NULL REFERENCES rooms(id),
    layer_id INTEGER NOT NULL, applicant_id INTEGER NOT NULL, target_user_id INTEGER NOT NULL,
    state INTEGER NOT NULL, create_time INTEGER NOT NULL);
CREATE TABLE room_messages (
    room_id INTEGER NOT NULL REFERENCES rooms(id), seq INTEGER NOT NULL, type INTEGER NOT NULL,
    user_id INTEGER NOT NULL, msg BLOB NOT NULL, PRIMARY KEY (room_id, seq));
)sql",
};

// Number of schema steps, which is also the user_version of a fully migrated database.
constexpr int kMigrationCount = static_cast<int>(sizeof(kMigrations) / sizeof(kMigrations[0]));

// Opens with BEGIN IMMEDIATE, which takes the write lock at once. A read-then-write sequence
// inside it therefore cannot be interleaved with another connection's write. The destructor rolls
// back unless commit() succeeded, so an exception or an early return discards every change made so
// far.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db) { execOrThrow("BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (!done_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        // done_ is set only after COMMIT succeeds. If the commit throws, the destructor still
        // issues ROLLBACK.
        execOrThrow("COMMIT");
        done_ = true;
    }

private:
    void execOrThrow(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw StorageError(std::string("database transaction failed: ") + sqlite3_errmsg(db_));
    }
    sqlite3* db_;
    bool done_ = false;
};

// The column order must match the indexes read in readUser: id at 0 through create_time at 10.
const char* const kUserColumns =
    "id, zone, phone, nick, avatar, vip_id, vip_level, level, "
    "phone_set, password_hash, create_time";

// Fills a UserRecord from the current row of a statement that selected kUserColumns. phone_set is
// stored as an integer, so any non-zero value becomes true.
UserRecord readUser(const SqliteStorage::Statement& st) {
    UserRecord u;
    u.id = st.i64(0);
    u.zone = st.text(1);
    u.phone = st.text(2);
    u.nick = st.text(3);
    u.avatar = st.text(4);
    u.vipId = st.i32(5);
    u.vipLevel = st.i32(6);
    u.level = st.i32(7);
    u.phoneSet = st.i32(8) != 0;
    u.passwordHash = st.text(9);
    u.createTime = st.i64(10);
    return u;
}

// Room columns with the owner's nick and the seated count, for listings.
#define ROOM_SELECT                                                                            \
    "SELECT r.id, r.name, r.creator_id, r.owner_id, r.group_id, r.descr, r.type, "             \
    "r.password_hash, "                                                                        \
    "r.user_limit, r.vip_only, r.allow_watch, r.paint_version, r.create_time, r.expire_time, " \
    "r.destroyed, COALESCE(u.nick, ''), "                                                      \
    "(SELECT COUNT(*) FROM room_members m WHERE m.room_id = r.id) "                            \
    "FROM rooms r LEFT JOIN users u ON u.id = r.owner_id "

// Column indexes follow ROOM_SELECT. 15 is the owner's nick, which is empty when no user row
// matches because of the LEFT JOIN and COALESCE. 16 is the number of member rows of the room.
RoomRecord readRoom(const SqliteStorage::Statement& st) {
    RoomRecord r;
    r.id = st.i64(0);
    r.name = st.text(1);
    r.creatorId = st.i64(2);
    r.ownerId = st.i64(3);
    r.groupId = st.text(4);
    r.desc = st.text(5);
    r.type = st.i32(6);
    r.passwordHash = st.text(7);
    r.userLimit = st.i32(8);
    r.vipOnly = st.i32(9);
    r.allowWatch = st.i32(10);
    r.paintVersion = st.i32(11);
    r.createTime = st.i64(12);
    r.expireTime = st.i64(13);
    r.destroyed = st.i32(14) != 0;
    r.ownerNick = st.text(15);
    r.joinedUserCount = st.i32(16);
    return r;
}

// Expects the seven room_controls columns in table order, as selected by control() and
// controlInForce().
ControlRecord readControl(const SqliteStorage::Statement& st) {
    ControlRecord c;
    c.id = st.i64(0);
    c.roomId = st.i64(1);
    c.layerId = st.i32(2);
    c.applicantId = st.i64(3);
    c.targetUserId = st.i64(4);
    c.state = st.i32(5);
    c.createTime = st.i64(6);
    return c;
}

}  // namespace

// SQLITE_OPEN_NOMUTEX drops SQLite's own locking on this connection, so mutex_ is what keeps calls
// from different threads apart.
SqliteStorage::SqliteStorage(const std::string& path) {
    const int rc =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even on failure, so the message is taken from it
        // and the handle is closed. A null handle means SQLite could not allocate one.
        const std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StorageError("cannot open database " + path + ": " + msg);
    }
    // Another connection holding a lock makes calls here wait up to 5000 ms before they fail as
    // busy.
    sqlite3_busy_timeout(db_, 5000);
    try {
        // WAL lets readers continue during a write, and synchronous=FULL syncs at each commit.
        // foreign_keys must be switched on per connection; the ON DELETE CASCADE from drafts to
        // draft_versions depends on it.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        exec("PRAGMA foreign_keys=ON");
        migrate();
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

SqliteStorage::~SqliteStorage() {
    // Every cached statement is finalized before the close, since sqlite3_close refuses to close a
    // connection that still has unfinalized statements.
    for (auto& [sql, st] : cache_)
        sqlite3_finalize(st);
    if (db_)
        sqlite3_close(db_);
}

int SqliteStorage::schemaVersion() {
    return kMigrationCount;
}

// sqlite3_exec runs every statement in the text one after another. The migration script and the
// DELETE list in replaceSeed rely on this. The error text is allocated by SQLite and must be
// released with sqlite3_free.
void SqliteStorage::exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw StorageError("database statement failed: " + msg);
    }
}

// The first call for a given SQL prepares it and stores the handle in cache_. Later calls wrap the
// same handle, so the text is parsed only once for the life of the connection.
SqliteStorage::Statement SqliteStorage::prepare(const char* sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK)
            throw StorageError(std::string("database prepare failed: ") + sqlite3_errmsg(db_));
        it = cache_.emplace(sql, st).first;
    }
    return Statement(db_, it->second);
}

void SqliteStorage::migrate() {
    int version = 0;
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &st, nullptr);
        if (st && sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    if (version > kMigrationCount)
        throw StorageError("database schema " + std::to_string(version) +
                           " is newer than this program knows (" + std::to_string(kMigrationCount) +
                           ")");
    // Each step and its user_version bump commit together. A failure part way leaves the last
    // fully applied version recorded, and the next start resumes from there.
    for (int v = version; v < kMigrationCount; ++v) {
        Transaction t(db_);
        exec(kMigrations[v]);
        // PRAGMA takes no bound values; the number is ours, not input.
        exec(("PRAGMA user_version=" + std::to_string(v + 1)).c_str());
        t.commit();
    }
}

std::optional<UserRecord> SqliteStorage::userById(std::int64_t id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Built once into a function-local static, so the same text lives for the whole run and is not
    // concatenated again on each call.
    static const std::string sql =
        std::string("SELECT ") + kUserColumns + " FROM users WHERE id = ?";
    auto st = prepare(sql.c_str());
    st.bind(id);
    if (!st.step())
        return std::nullopt;
    return readUser(st);
}

std::optional<UserRecord> SqliteStorage::userByPhone(const std::string& phone) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    static const std::string sql =
        std::string("SELECT ") + kUserColumns + " FROM users WHERE phone = ?";
    auto st = prepare(sql.c_str());
    st.bind(phone);
    if (!st.step())
        return std::nullopt;
    return readUser(st);
}

// Returns false when an insert constraint fails, such as a phone that already has a user. u.id is
// set to the new row id only on success.
bool SqliteStorage::createUser(UserRecord& u) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare(
        "INSERT INTO users (zone, phone, nick, avatar, vip_id, vip_level, level, "
        "phone_set, password_hash, create_time) VALUES (?,?,?,?,?,?,?,?,?,?)");
    st.bind(u.zone).bind(u.phone).bind(u.nick).bind(u.avatar).bind(u.vipId).bind(u.vipLevel);
    st.bind(u.level).bind(u.phoneSet).bind(u.passwordHash).bind(u.createTime);
    if (!st.run())
        return false;
    u.id = sqlite3_last_insert_rowid(db_);
    return true;
}

// Returns whether a row changed, so an unknown user id gives false. The same holds for the other
// UPDATE and DELETE methods that read sqlite3_changes.
bool SqliteStorage::setPasswordHash(std::int64_t userId, const std::string& hash) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare("UPDATE users SET password_hash = ? WHERE id = ?");
    st.bind(hash).bind(userId);
    st.run();
    return sqlite3_changes(db_) > 0;
}

bool SqliteStorage::setMembership(const std::string& phone, int vipId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare("UPDATE users SET vip_id = ?, vip_level = ? WHERE phone = ?");
    // vip_level is derived from vipId: 3 gives level 1, while 0 or a negative id gives level 0.
    st.bind(vipId).bind(vipId > 0 ? 1 : 0).bind(phone);
    st.run();
    return sqlite3_changes(db_) > 0;
}

// token_hash is the primary key, so storing the same hash twice fails the constraint and throws
// here instead of returning false.
void SqliteStorage::addSession(const std::string& tokenHash, const SessionRecord& s) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare(
        "INSERT INTO sessions (token_hash, user_id, issued, expires, device) VALUES (?,?,?,?,?)");
    st.bind(tokenHash).bind(s.userId).bind(s.issued).bind(s.expires).bind(s.device);
    if (!st.run())
        throw StorageError("session could not be stored");
}

std::optional<SessionRecord> SqliteStorage::session(const std::string& tokenHash) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare("SELECT user_id, issued, expires, device FROM sessions WHERE token_hash = ?");
    st.bind(tokenHash);
    if (!st.step())
        return std::nullopt;
    SessionRecord s;
    s.userId = st.i64(0);
    s.issued = st.i64(1);
    s.expires = st.i64(2);
    s.device = st.text(3);
    return s;
}

// INSERT OR REPLACE keeps at most one code per phone. A new code replaces the old one, together
// with its expiry and attempt count.
void SqliteStorage::putCode(const std::string& phone, const CodeRecord& c) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare(
        "INSERT OR REPLACE INTO codes (phone, code_hash, expires, attempts) VALUES (?,?,?,?)");
    st.bind(phone).bind(c.codeHash).bind(c.expires).bind(c.attempts);
    st.run();
}

std::optional<CodeRecord> SqliteStorage::code(const std::string& phone) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare("SELECT code_hash, expires, attempts FROM codes WHERE phone = ?");
    st.bind(phone);
    if (!st.step())
        return std::nullopt;
    CodeRecord c;
    c.codeHash = st.text(0);
    c.expires = st.i64(1);
    c.attempts = st.i32(2);
    return c;
}

// Has no effect when the phone has no stored code.
void SqliteStorage::countCodeAttempt(const std::string& phone) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare("UPDATE codes SET attempts = attempts + 1 WHERE phone = ?");
    st.bind(phone);
    st.run();
}

bool SqliteStorage::deleteCode(const std::string& phone) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare("DELETE FROM codes WHERE phone = ?");
    st.bind(phone);
    st.run();
    return sqlite3_changes(db_) > 0;
}

// Inserts the draft, or updates it when this user already has one with the same uuid. The row id
// is then read back with a SELECT, since the update path does not produce a new insert row id.
// Every sync also appends a draft_versions row, so a draft synced three times has three versions.
// The one transaction keeps the draft and its latest version in step.
std::int64_t SqliteStorage::syncDraft(DraftRecord& d) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Transaction t(db_);
    {
        auto st = prepare(
            "INSERT INTO drafts (user_id, uuid, name, file_url, cover_url, cover_width, "
            "cover_height, update_time) VALUES (?,?,?,?,?,?,?,?) "
            "ON CONFLICT (user_id, uuid) DO UPDATE SET name = excluded.name, "
            "file_url = excluded.file_url, cover_url = excluded.cover_url, "
            "cover_width = excluded.cover_width, cover_height = excluded.cover_height, "
            "update_time = excluded.update_time");
        st.bind(d.userId).bind(d.uuid).bind(d.name).bind(d.fileUrl).bind(d.coverUrl);
        st.bind(d.coverWidth).bind(d.coverHeight).bind(d.updateTime);
        if (!st.run())
            throw StorageError("draft could not be stored");
    }
    {
        auto st = prepare("SELECT id FROM drafts WHERE user_id = ? AND uuid = ?");
        st.bind(d.userId).bind(d.uuid);
        if (!st.step())
            throw StorageError("draft vanished");
        d.id = st.i64(0);
    }
    {
        auto st = prepare(
            "INSERT INTO draft_versions (draft_id, file_url, cover_url, create_time) "
            "VALUES (?,?,?,?)");
        st.bind(d.id).bind(d.fileUrl).bind(d.coverUrl).bind(d.updateTime);
        if (!st.run())
            throw StorageError("draft version could not be stored");
    }
    t.commit();
    return d.id;
}

// Most recently updated first; drafts with the same update_time come out with the higher id first.
std::vector<DraftRecord> SqliteStorage::drafts(std::int64_t userId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare(
        "SELECT id, user_id, uuid, name, file_url, cover_url, cover_width, "
        "cover_height, update_time FROM drafts WHERE user_id = ? "
        "ORDER BY update_time DESC, id DESC");
    st.bind(userId);
    std::vector<DraftRecord> out;
    while (st.step()) {
        DraftRecord d;
        d.id = st.i64(0);
        d.userId = st.i64(1);
        d.uuid = st.text(2);
        d.name = st.text(3);
        d.fileUrl = st.text(4);
        d.coverUrl = st.text(5);
        d.coverWidth = st.i32(6);
        d.coverHeight = st.i32(7);
        d.updateTime = st.i64(8);
        out.push_back(std::move(d));
    }
    return out;
}

// nullopt means the draft does not exist or belongs to another user. An empty vector means the
// draft is the user's but has no versions yet.
std::optional<std::vector<DraftVersionRecord>> SqliteStorage::draftVersions(std::int64_t userId,
                                                                            std::int64_t draftId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    {
        // Scoped so this statement is reset before the second query is prepared.
        auto st = prepare("SELECT 1 FROM drafts WHERE id = ? AND user_id = ?");
        st.bind(draftId).bind(userId);
        if (!st.step())
            return std::nullopt;
    }
    auto st = prepare(
        "SELECT id, draft_id, file_url, cover_url, create_time FROM draft_versions "
        "WHERE draft_id = ? ORDER BY id DESC");
    st.bind(draftId);
    std::vector<DraftVersionRecord> out;
    while (st.step()) {
        DraftVersionRecord v;
        v.id = st.i64(0);
        v.draftId = st.i64(1);
        v.fileUrl = st.text(2);
        v.coverUrl = st.text(3);
        v.createTime = st.i64(4);
        out.push_back(std::move(v));
    }
    return out;
}

// The user_id condition means ids that belong to other users delete nothing. The return value
// counts rows actually removed: ids {5, 5, 9}, where 9 belongs to someone else, give 1. Their
// versions go with them through ON DELETE CASCADE.
int SqliteStorage::deleteDrafts(std::int64_t userId, const std::vector<std::int64_t>& ids) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Transaction t(db_);
    int n = 0;
    for (const std::int64_t id : ids) {
        auto st = prepare("DELETE FROM drafts WHERE id = ? AND user_id = ?");
        st.bind(id).bind(userId);
        st.run();
        n += sqlite3_changes(db_);
    }
    t.commit();
    return n;
}

std::int64_t SqliteStorage::addWork(const WorkRecord& w) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare(
        "INSERT INTO works (user_id, title, img_path, file_path, video_path, width, "
        "height, status, items_json, create_time) VALUES (?,?,?,?,?,?,?,?,?,?)");
    st.bind(w.userId).bind(w.title).bind(w.imgPath).bind(w.filePath).bind(w.videoPath);
    st.bind(w.width).bind(w.height).bind(w.status).bind(w.itemsJson).bind(w.createTime);
    if (!st.run())
        throw StorageError("work could not be stored");
    return sqlite3_last_insert_rowid(db_);
}

void SqliteStorage::addSubmission(const SubmissionRecord& s) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare(
        "INSERT INTO submissions (kind, user_id, items_json, create_time) VALUES (?,?,?,?)");
    st.bind(s.kind).bind(s.userId).bind(s.itemsJson).bind(s.createTime);
    if (!st.run())
        throw StorageError("submission could not be stored");
}

void SqliteStorage::addStsCredentials(const StsRecord& r) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare(
        "INSERT INTO sts_credentials (access_key_id, user_id, secret_hash, "
        "token_hash, expires) VALUES (?,?,?,?,?)");
    st.bind(r.accessKeyId).bind(r.userId).bind(r.secretHash).bind(r.tokenHash).bind(r.expires);
    if (!st.run())
        throw StorageError("credentials could not be stored");
}

std::optional<StsRecord> SqliteStorage::stsCredentials(const std::string& accessKeyId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare(
        "SELECT access_key_id, user_id, secret_hash, token_hash, expires FROM sts_credentials "
        "WHERE access_key_id = ?");
    st.bind(accessKeyId);
    if (!st.step())
        return std::nullopt;
    StsRecord r;
    r.accessKeyId = st.text(0);
    r.userId = st.i64(1);
    r.secretHash = st.text(2);
    r.tokenHash = st.text(3);
    r.expires = st.i64(4);
    return r;
}

// Empties all seven seed tables and refills them in one transaction, so readers see either the old
// lists or the new ones, never a mix.
void SqliteStorage::replaceSeed(const SeedData& seed) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Transaction t(db_);
    exec(
        "DELETE FROM seed_factions; DELETE FROM seed_recommend_types; DELETE FROM seed_topics; "
        "DELETE FROM seed_activities; DELETE FROM seed_albums; DELETE FROM seed_dictionary; "
        "DELETE FROM seed_update;");
    // ord is each entry's position in its list, counted from 0 and restarted for every list. It is
    // the primary key and the sort key the readers use, so entries come back in file order.
    const auto fill = [this](const char* sql, const std::vector<NamedEntry>& list) {
        int ord = 0;
        for (const auto& e : list) {
            // Prepared again on each pass. The previous iteration's Statement has already reset
            // the handle and cleared its bindings, and its bind count restarts at 1.
            auto st = prepare(sql);
            st.bind(ord++).bind(e.id).bind(e.name).bind(e.text1).bind(e.count);
            st.run();
        }
    };
    fill("INSERT INTO seed_factions VALUES (?,?,?,?,?)", seed.factions);
    fill("INSERT INTO seed_recommend_types VALUES (?,?,?,?,?)", seed.recommendTypes);
    fill("INSERT INTO seed_topics VALUES (?,?,?,?,?)", seed.topics);
    fill("INSERT INTO seed_activities VALUES (?,?,?,?,?)", seed.activities);
    fill("INSERT INTO seed_albums VALUES (?,?,?,?,?)", seed.albums);
    int ord = 0;
    for (const auto& e : seed.dictionary) {
        auto st = prepare("INSERT INTO seed_dictionary VALUES (?,?,?)");
        st.bind(ord++).bind(e.key).bind(e.values);
        st.run();
    }
    // seed_update holds at most one row. Without an update entry the table stays empty, and
    // update() then returns nullopt for every platform.
    if (seed.update) {
        const auto& u = *seed.update;
        auto st = prepare("INSERT INTO seed_update VALUES (?,?,?,?,?,?,?)");
        st.bind(u.platform).bind(u.verCode).bind(u.verName).bind(u.content).bind(u.url);
        st.bind(u.force).bind(u.showIgnore);
        st.run();
    }
    t.commit();
}

// Shared by the list readers. The SQL must select id, name, text1 and count in that order.
std::vector<NamedEntry> SqliteStorage::namedList(const char* sql) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare(sql);
    std::vector<NamedEntry> out;
    while (st.step())
        out.push_back({st.i64(0), st.text(1), st.text(2), st.i64(3)});
    return out;
}

std::vector<NamedEntry> SqliteStorage::factions() {
    return namedList("SELECT id, name, text1, count FROM seed_factions ORDER BY ord");
}

std::vector<NamedEntry> SqliteStorage::recommendTypes() {
    return namedList("SELECT id, name, text1, count FROM seed_recommend_types ORDER BY ord");
}

std::vector<NamedEntry> SqliteStorage::albums() {
    return namedList("SELECT id, name, text1, count FROM seed_albums ORDER BY ord");
}

// Matches entries whose name contains the keyword, using instr, a plain substring test. When total
// is given it receives the number of all matches, ignoring paging. The page comes in ord order:
// offset 20 with limit 10 returns matches 21 to 30.
std::vector<NamedEntry> SqliteStorage::topics(const std::string& keyword, int offset, int limit,
                                              int* total) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (total) {
        auto st = prepare("SELECT COUNT(*) FROM seed_topics WHERE instr(name, ?) > 0");
        st.bind(keyword);
        *total = st.step() ? st.i32(0) : 0;
    }
    auto st = prepare(
        "SELECT id, name, text1, count FROM seed_topics WHERE instr(name, ?) > 0 "
        "ORDER BY ord LIMIT ? OFFSET ?");
    // The bind order follows the marks in the SQL, which puts LIMIT before OFFSET.
    st.bind(keyword).bind(limit).bind(offset);
    std::vector<NamedEntry> out;
    while (st.step())
        out.push_back({st.i64(0), st.text(1), st.text(2), st.i64(3)});
    return out;
}

// Same substring match as topics, but only the first limit matches in ord order, with no offset
// and no total.
std::vector<NamedEntry> SqliteStorage::activities(const std::string& keyword, int limit) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare(
        "SELECT id, name, text1, count FROM seed_activities "
        "WHERE instr(name, ?) > 0 ORDER BY ord LIMIT ?");
    st.bind(keyword).bind(limit);
    std::vector<NamedEntry> out;
    while (st.step())
        out.push_back({st.i64(0), st.text(1), st.text(2), st.i64(3)});
    return out;
}

std::vector<DictionaryEntry> SqliteStorage::dictionary() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare("SELECT key, vals FROM seed_dictionary ORDER BY ord");
    std::vector<DictionaryEntry> out;
    while (st.step())
        out.push_back({st.text(0), st.text(1)});
    return out;
}

std::optional<UpdateRecord> SqliteStorage::update(const std::string& platform) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare(
        "SELECT platform, ver_code, ver_name, content, url, force, show_ignore "
        "FROM seed_update WHERE platform = ?");
    st.bind(platform);
    if (!st.step())
        return std::nullopt;
    UpdateRecord u;
    u.platform = st.text(0);
    u.verCode = st.text(1);
    u.verName = st.text(2);
    u.content = st.text(3);
    u.url = st.text(4);
    u.force = st.i32(5) != 0;
    u.showIgnore = st.i32(6) != 0;
    return u;
}

// All three steps share one transaction, so a room never exists without its generated group id or
// without its creator seated at layer 1.
std::int64_t SqliteStorage::createRoom(RoomRecord& r) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Transaction t(db_);
    {
        auto st = prepare(
            "INSERT INTO rooms (name, creator_id, owner_id, group_id, descr, type, "
            "password_hash, user_limit, vip_only, allow_watch, paint_version, "
            "create_time, expire_time, destroyed) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,0)");
        st.bind(r.name).bind(r.creatorId).bind(r.ownerId).bind(r.groupId).bind(r.desc);
        st.bind(r.type).bind(r.passwordHash).bind(r.userLimit).bind(r.vipOnly).bind(r.allowWatch);
        st.bind(r.paintVersion).bind(r.createTime).bind(r.expireTime);
        if (!st.run())
            throw StorageError("room could not be stored");
        // The id is needed for the default group name below, which is why the name is set in a
        // separate UPDATE after the insert.
        r.id = sqlite3_last_insert_rowid(db_);
    }
    if (r.groupId.empty()) {
        // The chat group of a room is named after it unless the client chose one.
        r.groupId = "room_" + std::to_string(r.id);
        auto st = prepare("UPDATE rooms SET group_id = ? WHERE id = ?");
        st.bind(r.groupId).bind(r.id);
        st.run();
    }
    {
        auto st = prepare(
            "INSERT INTO room_members (room_id, user_id, layer_id, join_time) VALUES (?,?,1,?)");
        st.bind(r.id).bind(r.creatorId).bind(r.createTime);
        if (!st.run())
            throw StorageError("room member could not be stored");
    }
    t.commit();
    return r.id;
}

std::optional<RoomRecord> SqliteStorage::room(std::int64_t id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // ROOM_SELECT ends in a space, so appending WHERE or JOIN text gives valid SQL. Destroyed
    // rooms are still returned here, with destroyed set.
    auto st = prepare(ROOM_SELECT "WHERE r.id = ?");
    st.bind(id);
    if (!st.step())
        return std::nullopt;
    return readRoom(st);
}

// Steps a statement built on ROOM_SELECT and maps every row with readRoom.
std::vector<RoomRecord> SqliteStorage::roomList(Statement& st) {
    std::vector<RoomRecord> out;
    while (st.step())
        out.push_back(readRoom(st));
    return out;
}

std::vector<RoomRecord> SqliteStorage::searchRooms(const std::string& keyword, bool openOnly,
                                                   std::int64_t now, int offset, int limit) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Lists rooms that are not destroyed, expire after now, and have the keyword in their name,
    // newest id first. With openOnly true, rooms of type 2 are left out. With false, the "? = 0"
    // test passes for every room.
    auto st = prepare(ROOM_SELECT
                      "WHERE r.destroyed = 0 AND r.expire_time > ? "
                      "AND instr(r.name, ?) > 0 AND (? = 0 OR r.type <> 2) "
                      "ORDER BY r.id DESC LIMIT ? OFFSET ?");
    st.bind(now).bind(keyword).bind(openOnly).bind(limit).bind(offset);
    return roomList(st);
}

std::vector<RoomRecord> SqliteStorage::joinedRooms(std::int64_t userId, bool activeOnly,
                                                   std::int64_t now, int offset, int limit) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The inner join on room_members keeps only rooms where the user holds a seat. activeOnly
    // false also lists destroyed or expired rooms. The latest joined room comes first.
    auto st = prepare(ROOM_SELECT
                      "JOIN room_members j ON j.room_id = r.id AND j.user_id = ? "
                      "WHERE (? = 0 OR (r.destroyed = 0 AND r.expire_time > ?)) "
                      "ORDER BY j.join_time DESC, r.id DESC LIMIT ? OFFSET ?");
    st.bind(userId).bind(activeOnly).bind(now).bind(limit).bind(offset);
    return roomList(st);
}

std::vector<RoomMemberRecord> SqliteStorage::members(std::int64_t roomId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare(
        "SELECT room_id, user_id, layer_id, join_time FROM room_members "
        "WHERE room_id = ? ORDER BY layer_id");
    st.bind(roomId);
    std::vector<RoomMemberRecord> out;
    while (st.step())
        out.push_back({st.i64(0), st.i64(1), st.i32(2), st.i64(3)});
    return out;
}

// Returns the user's layer in the room, or 0 when the room is full. A user already seated gets
// their existing layer back, and the transaction rolls back with nothing written. Otherwise the
// lowest free layer is taken.
int SqliteStorage::seatMember(std::int64_t roomId, std::int64_t userId, int limit,
                              std::int64_t now) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Transaction t(db_);
    {
        auto st = prepare("SELECT layer_id FROM room_members WHERE room_id = ? AND user_id = ?");
        st.bind(roomId).bind(userId);
        if (st.step())
            return st.i32(0);
    }
    int floor = 0;
    {
        // Walks the layers in ascending order until the first gap. Layers 1, 2, 4 stop at expect
        // 3, so the new member gets 3. Layers 1, 2, 3 run to the end and give 4.
        auto st = prepare("SELECT layer_id FROM room_members WHERE room_id = ? ORDER BY layer_id");
        st.bind(roomId);
        int expect = 1;
        while (st.step()) {
            if (st.i32(0) != expect)
                break;
            ++expect;
        }
        floor = expect;
    }
    // With limit 3 and layers 1 to 3 taken, floor is 4 and the call returns 0. A limit of 0 or
    // less turns away every new member.
    if (floor > limit)
        return 0;
    {
        auto st = prepare(
            "INSERT INTO room_members (room_id, user_id, layer_id, join_time) VALUES (?,?,?,?)");
        st.bind(roomId).bind(userId).bind(floor).bind(now);
        if (!st.run())
            throw StorageError("room member could not be stored");
    }
    t.commit();
    return floor;
}

bool SqliteStorage::removeMember(std::int64_t roomId, std::int64_t userId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare("DELETE FROM room_members WHERE room_id = ? AND user_id = ?");
    st.bind(roomId).bind(userId);
    st.run();
    return sqlite3_changes(db_) > 0;
}

bool SqliteStorage::setRoomOwner(std::int64_t roomId, std::int64_t userId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare("UPDATE rooms SET owner_id = ? WHERE id = ?");
    st.bind(userId).bind(roomId);
    st.run();
    return sqlite3_changes(db_) > 0;
}

// Adds seconds to the stored expire_time and returns the new value: 1000 plus 600 returns 1600. An
// unknown room returns 0 and rolls back.
std::int64_t SqliteStorage::extendRoom(std::int64_t roomId, std::int64_t seconds) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Transaction t(db_);
    {
        auto st = prepare("UPDATE rooms SET expire_time = expire_time + ? WHERE id = ?");
        st.bind(seconds).bind(roomId);
        st.run();
    }
    auto st = prepare("SELECT expire_time FROM rooms WHERE id = ?");
    st.bind(roomId);
    if (!st.step())
        return 0;
    const std::int64_t end = st.i64(0);
    t.commit();
    return end;
}

// Only marks the room. Its row, members and messages stay, and the listing queries filter on the
// flag.
bool SqliteStorage::destroyRoom(std::int64_t roomId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare("UPDATE rooms SET destroyed = 1 WHERE id = ?");
    st.bind(roomId);
    st.run();
    return sqlite3_changes(db_) > 0;
}

std::int64_t SqliteStorage::addControl(const ControlRecord& c) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare(
        "INSERT INTO room_controls (room_id, layer_id, applicant_id, target_user_id, "
        "state, create_time) VALUES (?,?,?,?,?,?)");
    st.bind(c.roomId).bind(c.layerId).bind(c.applicantId).bind(c.targetUserId).bind(c.state);
    st.bind(c.createTime);
    if (!st.run())
        throw StorageError("control request could not be stored");
    return sqlite3_last_insert_rowid(db_);
}

std::optional<ControlRecord> SqliteStorage::control(std::int64_t id) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare(
        "SELECT id, room_id, layer_id, applicant_id, target_user_id, state, "
        "create_time FROM room_controls WHERE id = ?");
    st.bind(id);
    if (!st.step())
        return std::nullopt;
    return readControl(st);
}

// The newest request for this room and layer whose state is 1. nullopt when there is none.
std::optional<ControlRecord> SqliteStorage::controlInForce(std::int64_t roomId, int layerId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare(
        "SELECT id, room_id, layer_id, applicant_id, target_user_id, state, "
        "create_time FROM room_controls WHERE room_id = ? AND layer_id = ? "
        "AND state = 1 ORDER BY id DESC LIMIT 1");
    st.bind(roomId).bind(layerId);
    if (!st.step())
        return std::nullopt;
    return readControl(st);
}

bool SqliteStorage::setControlState(std::int64_t id, int state) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare("UPDATE room_controls SET state = ? WHERE id = ?");
    st.bind(state).bind(id);
    st.run();
    return sqlite3_changes(db_) > 0;
}

std::vector<RoomMessageRecord> SqliteStorage::roomMessages(std::int64_t roomId,
                                                           std::int64_t startSeq, int limit) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare(
        "SELECT room_id, seq, type, user_id, msg FROM room_messages "
        "WHERE room_id = ? AND seq >= ? ORDER BY seq LIMIT ?");
    // A limit of 0 or less is bound as -1, which SQLite treats as no limit, so every message from
    // startSeq on is returned.
    st.bind(roomId).bind(startSeq).bind(limit > 0 ? limit : -1);
    std::vector<RoomMessageRecord> out;
    while (st.step())
        out.push_back({st.i64(0), st.i64(1), st.i32(2), st.i64(3), st.text(4)});
    return out;
}

// The next sequence number is the room's highest seq plus 1, or 1 for a room with no messages. The
// read and the insert share one IMMEDIATE transaction, so two appends cannot pick the same number.
// The key (room_id, seq) would reject a duplicate in any case.
std::int64_t SqliteStorage::appendRoomMessage(RoomMessageRecord& m) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Transaction t(db_);
    {
        auto st = prepare("SELECT COALESCE(MAX(seq), 0) + 1 FROM room_messages WHERE room_id = ?");
        st.bind(m.roomId);
        st.step();
        m.seq = st.i64(0);
    }
    {
        auto st = prepare(
            "INSERT INTO room_messages (room_id, seq, type, user_id, msg) VALUES (?,?,?,?,?)");
        st.bind(m.roomId).bind(m.seq).bind(m.type).bind(m.userId).bindBlob(m.msg);
        if (!st.run())
            throw StorageError("room message could not be stored");
    }
    t.commit();
    return m.seq;
}

// 0 when the room has no messages, the same base that appendRoomMessage adds 1 to.
std::int64_t SqliteStorage::lastRoomMessageSeq(std::int64_t roomId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare("SELECT COALESCE(MAX(seq), 0) FROM room_messages WHERE room_id = ?");
    st.bind(roomId);
    st.step();
    return st.i64(0);
}

// Counts only type-2 rows, the kind that replaceWithHistoryFile later folds into a single type-1
// entry.
std::int64_t SqliteStorage::inlineRoomMessageCount(std::int64_t roomId) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare("SELECT COUNT(*) FROM room_messages WHERE room_id = ? AND type = 2");
    st.bind(roomId);
    st.step();
    return st.i64(0);
}

// The type-2 rows with the lowest seq, ascending. A limit of 0 or less returns all of them.
std::vector<RoomMessageRecord> SqliteStorage::oldestInlineRoomMessages(std::int64_t roomId,
                                                                       int limit) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto st = prepare(
        "SELECT room_id, seq, type, user_id, msg FROM room_messages "
        "WHERE room_id = ? AND type = 2 ORDER BY seq LIMIT ?");
    st.bind(roomId).bind(limit > 0 ? limit : -1);
    std::vector<RoomMessageRecord> out;
    while (st.step())
        out.push_back({st.i64(0), st.i64(1), st.i32(2), st.i64(3), st.text(4)});
    return out;
}

// Deletes the type-2 messages with seq from firstSeq to lastSeq, then inserts one type-1 row at
// lastSeq with user 0 and the key as its body. Seqs 3 to 7 become a single row at seq 7, so
// readers of roomMessages meet the key where the range ended. If the row at lastSeq is not type 2,
// it survives the delete, the insert hits the primary key, and the whole change rolls back.
void SqliteStorage::replaceWithHistoryFile(std::int64_t roomId, std::int64_t firstSeq,
                                           std::int64_t lastSeq, const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Transaction t(db_);
    {
        auto st = prepare(
            "DELETE FROM room_messages WHERE room_id = ? AND type = 2 AND seq >= ? AND seq <= ?");
        st.bind(roomId).bind(firstSeq).bind(lastSeq);
        if (!st.run())
            throw StorageError("archived room messages could not be removed");
    }
    {
        auto st = prepare(
            "INSERT INTO room_messages (room_id, seq, type, user_id, msg) VALUES (?,?,1,0,?)");
        st.bind(roomId).bind(lastSeq).bindBlob(key);
        if (!st.run())
            throw StorageError("history file entry could not be stored");
    }
    t.commit();
}

}  // namespace zov::service
