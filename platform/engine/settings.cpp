#include "platform/engine/settings.h"

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <pwd.h>
#include <system_error>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <variant>

#include "platform/engine/log.h"
#include "platform/engine/user_dirs.h"

// Journal choice: WAL with synchronous=FULL.
//  - A commit is one append of checksummed frames to settings.db-wal plus one fsync; a frame torn
//    by a kill or power cut fails its checksum and is dropped on the next open, so the store
//    comes back with the last whole commit. The rollback journal gives the same guarantee but
//    costs three fsyncs and a directory sync per commit, and every Set is a commit here.
//  - FULL (not NORMAL) because in WAL mode NORMAL may lose the last commits on power loss, and a
//    Set that returned must survive.
//  - The companion files (-wal, -shm) travel with the main file when a broken store is moved
//    aside, so the player's last commits stay with it.

namespace eng {
namespace {

constexpr int kSchemaVersion = 1;
constexpr int kAppId = 0x43525654;  // "CRVT": marks the file as this game's store
constexpr int kBusyTimeoutMs = 2000;

enum class Type : int { Int = 1, Float = 2, String = 3 };

struct Value {
    Type type = Type::Int;
    int i = 0;
    float f = 0.f;
    std::string s;
};

enum class Mode { Closed, Db, Memory };

struct State {
    Mode mode = Mode::Closed;
    bool dirResolved = false;
    std::string dir;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* del = nullptr;
    sqlite3_stmt* delAll = nullptr;
    // Full copy of the store: reads never touch the database, and a store found broken later
    // can be rebuilt from it.
    std::map<std::string, Value, std::less<>> values;
    // An open Transaction: nesting depth, whether a write inside it failed, and the values the
    // touched keys had before it began (absent: the key did not exist).
    int txDepth = 0;
    bool txFailed = false;
    std::map<std::string, std::optional<Value>, std::less<>> txBefore;
};

State& S() {
    static State s;
    return s;
}

void ResolveDir(State& s) {
    if (s.dirResolved) return;
    // The data folder of the player's folders (user_dirs.h): the single folder when one is given.
    s.dir = UserDirs::Data();
    s.dirResolved = true;
}

// "" when the folder exists or was made, else why not.
std::string MakeDir(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return ec ? ec.message() : std::string();
}

void FinalizeAll(State& s) {
    sqlite3_finalize(s.upsert);
    sqlite3_finalize(s.del);
    sqlite3_finalize(s.delAll);
    s.upsert = s.del = s.delAll = nullptr;
}

// Closes without checkpointing, so a store being given up is left exactly as found.
void CloseDb(State& s, bool keepAsIs) {
    FinalizeAll(s);
    if (s.db) {
        if (keepAsIs) sqlite3_db_config(s.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(s.db);
    }
    s.db = nullptr;
}

bool Exec(sqlite3* db, const char* sql, std::string& problem) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        problem = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        return false;
    }
    return true;
}

// Runs a one-row query and returns its first column as text ("" when no row).
bool QueryText(sqlite3* db, const char* sql, std::string& out, std::string& problem) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        problem = sqlite3_errmsg(db);
        return false;
    }
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        out = t ? reinterpret_cast<const char*>(t) : "";
    } else if (rc == SQLITE_DONE) {
        out.clear();
    } else {
        problem = sqlite3_errmsg(db);
        sqlite3_finalize(st);
        return false;
    }
    sqlite3_finalize(st);
    return true;
}

enum class OpenResult { Ok, Broken, Transient };

// Failures that say nothing about the file itself (locked by another copy of the game, disk
// full, I/O trouble): the store is left where it is and this session runs from memory.
bool IsTransient(int rc) {
    int prim = rc & 0xff;
    return prim == SQLITE_BUSY || prim == SQLITE_LOCKED || prim == SQLITE_NOMEM || prim == SQLITE_INTERRUPT ||
           prim == SQLITE_FULL || prim == SQLITE_IOERR || prim == SQLITE_PROTOCOL;
}

// Opens `path`, checks it is this game's store (creating the table in a new file) and loads every
// row into s.values. On failure the connection is closed and `problem` says why.
OpenResult TryOpen(State& s, const std::string& path, std::string& problem) {
    s.values.clear();
    int rc = sqlite3_open_v2(path.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](int code) {
        if (problem.empty()) problem = s.db ? sqlite3_errmsg(s.db) : sqlite3_errstr(code);
        CloseDb(s, true);
        s.values.clear();
        return IsTransient(code) ? OpenResult::Transient : OpenResult::Broken;
    };
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_extended_result_codes(s.db, 1);
    sqlite3_busy_timeout(s.db, kBusyTimeoutMs);
    if (sqlite3_db_readonly(s.db, "main") == 1) {
        problem = "no permission to write it";
        return fail(SQLITE_READONLY);
    }

    std::string text;
    // Everything up to the layout check only reads, so a file that turns out not to be ours is
    // moved aside exactly as it was found.
    // The store is a handful of rows: a full structure check at open is cheap and catches damage
    // that a plain read of the table would miss (a broken key index). A file that is not a
    // database fails here, on the first read of its header.
    if (!QueryText(s.db, "PRAGMA quick_check", text, problem)) return fail(sqlite3_extended_errcode(s.db));
    if (text != "ok") {
        for (char& ch : text)
            if (ch == '\n') ch = ' ';
        if (text.size() > 160) text = text.substr(0, 160) + "...";
        problem = "damaged database (" + text + ")";
        return fail(SQLITE_CORRUPT);
    }
    std::string appId, version, tables;
    if (!QueryText(s.db, "PRAGMA application_id", appId, problem) ||
        !QueryText(s.db, "PRAGMA user_version", version, problem) ||
        !QueryText(s.db, "SELECT count(*) FROM sqlite_schema", tables, problem))
        return fail(sqlite3_extended_errcode(s.db));
    const bool fresh = tables == "0";
    if (!fresh && std::atoi(appId.c_str()) != kAppId) {
        problem = "not a settings store (application id " + appId + ")";
        return fail(SQLITE_NOTADB);
    }
    if (!fresh && std::atoi(version.c_str()) != kSchemaVersion) {
        problem = "unknown store version " + version;
        return fail(SQLITE_NOTADB);
    }
    auto checkLayout = [&](sqlite3_stmt** out) {
        if (sqlite3_prepare_v2(s.db, "SELECT key, type, value FROM settings", -1, out, nullptr) == SQLITE_OK) return true;
        problem = std::string("wrong layout (") + sqlite3_errmsg(s.db) + ")";
        return false;
    };
    sqlite3_stmt* st = nullptr;
    if (!fresh) {
        if (!checkLayout(&st)) return fail(SQLITE_NOTADB);
        sqlite3_finalize(st);
        st = nullptr;
    }

    if (!QueryText(s.db, "PRAGMA journal_mode=WAL", text, problem)) return fail(sqlite3_extended_errcode(s.db));
    if (text != "wal") {
        problem = "cannot use a write-ahead log (journal mode " + text + ")";
        return fail(SQLITE_CANTOPEN);
    }
    if (!Exec(s.db, "PRAGMA synchronous=FULL", problem)) return fail(sqlite3_extended_errcode(s.db));
    if (fresh) {
        // A new (or empty) file: lay out the schema in one transaction.
        char sql[512];
        std::snprintf(sql, sizeof sql,
                      "BEGIN IMMEDIATE;"
                      "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL,"
                      " type INTEGER NOT NULL CHECK(type IN (1,2,3)), value NOT NULL) WITHOUT ROWID;"
                      "PRAGMA application_id=%d; PRAGMA user_version=%d; COMMIT;",
                      kAppId, kSchemaVersion);
        if (!Exec(s.db, sql, problem)) {
            int code = sqlite3_extended_errcode(s.db);
            Exec(s.db, "ROLLBACK", text);
            return fail(code);
        }
    }

    if (!checkLayout(&st)) return fail(SQLITE_NOTADB);
    int skipped = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), size_t(sqlite3_column_bytes(st, 0)));
        int type = sqlite3_column_int(st, 1);
        int vt = sqlite3_column_type(st, 2);
        Value v;
        if (type == int(Type::Int) && vt == SQLITE_INTEGER) {
            sqlite3_int64 i = sqlite3_column_int64(st, 2);
            if (i < INT32_MIN || i > INT32_MAX) { ++skipped; continue; }
            v.type = Type::Int;
            v.i = int(i);
        } else if (type == int(Type::Float) && (vt == SQLITE_FLOAT || vt == SQLITE_INTEGER)) {
            v.type = Type::Float;
            v.f = float(sqlite3_column_double(st, 2));
        } else if (type == int(Type::String) && vt == SQLITE_TEXT) {
            v.type = Type::String;
            v.s.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), size_t(sqlite3_column_bytes(st, 2)));
        } else {
            ++skipped;
            continue;
        }
        s.values.insert_or_assign(std::move(key), std::move(v));
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return fail(sqlite3_extended_errcode(s.db));
    if (skipped)
        Log::Warningf("Stored settings: %s: %d row(s) with a value that does not match its type were ignored",
                      path.c_str(), skipped);

    if (sqlite3_prepare_v3(s.db,
                           "INSERT INTO settings(key, type, value) VALUES(?1, ?2, ?3)"
                           " ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                           -1, SQLITE_PREPARE_PERSISTENT, &s.upsert, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(s.db, "DELETE FROM settings WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT, &s.del,
                           nullptr) != SQLITE_OK ||
        sqlite3_prepare_v3(s.db, "DELETE FROM settings", -1, SQLITE_PREPARE_PERSISTENT, &s.delAll, nullptr) !=
            SQLITE_OK) {
        problem = std::string("wrong layout (") + sqlite3_errmsg(s.db) + ")";
        return fail(SQLITE_NOTADB);
    }
    return OpenResult::Ok;
}

bool Exists(const std::string& p) {
    std::error_code ec;
    return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found;
}

// Renames the store and its companion files to settings.db.broken-<unix time>[-n], the companions
// first: a kill between two renames then leaves at worst a main file without its log (which
// opens as an older store, the log kept beside the broken name) rather than a log beside a store
// it does not belong to, which SQLite would throw away on the next open. Never overwrites an
// earlier broken store. Returns the new name, or "" when the main file could not be moved.
std::string MoveAside(const std::string& path) {
    std::string base = path + ".broken-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string target = base;
    auto taken = [](const std::string& t) {
        return Exists(t) || Exists(t + "-wal") || Exists(t + "-shm") || Exists(t + "-journal");
    };
    for (int n = 2; taken(target); ++n) target = base + "-" + std::to_string(n);
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::string from = path + suffix;
        if (Exists(from) && std::rename(from.c_str(), (target + suffix).c_str()) != 0)
            Log::Errorf("Stored settings: cannot move %s aside (%s)", from.c_str(), std::strerror(errno));
    }
    if (std::rename(path.c_str(), target.c_str()) != 0) {
        Log::Errorf("Stored settings: cannot move %s aside to %s (%s)", path.c_str(), target.c_str(),
                    std::strerror(errno));
        return "";
    }
    return target;
}

// Rows in a store file opened read-only; -1 when it cannot be read.
long long CountRows(const std::string& path) {
    if (!Exists(path)) return -1;
    sqlite3* db = nullptr;
    long long n = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        std::string text, problem;
        if (QueryText(db, "SELECT count(*) FROM settings", text, problem)) n = std::atoll(text.c_str());
    }
    sqlite3_close_v2(db);
    return n;
}

// Copies `from` into `to` with SQLite's backup API (a consistent snapshot page by page).
bool BackupInto(sqlite3* from, sqlite3* to, std::string& problem) {
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    if (!b) {
        problem = sqlite3_errmsg(to);
        return false;
    }
    int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        problem = sqlite3_errstr(rc);
        return false;
    }
    return true;
}

// Writes the backup of the open store: into a temporary file, synced, then renamed over the old
// backup, so a kill mid-way leaves the previous backup whole.
bool WriteBackup(State& s, const std::string& backup, std::string& problem) {
    const std::string tmp = backup + ".tmp";
    std::remove(tmp.c_str());
    sqlite3* to = nullptr;
    bool ok = sqlite3_open_v2(tmp.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (!ok) problem = to ? sqlite3_errmsg(to) : "cannot create";
    if (ok) ok = BackupInto(s.db, to, problem);
    // The copy keeps the source's WAL flag; a backup is one plain file.
    std::string text;
    if (ok) ok = QueryText(to, "PRAGMA journal_mode=DELETE", text, problem);
    sqlite3_close_v2(to);
    if (ok) {
        int fd = ::open(tmp.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ok = ::fsync(fd) == 0;
            ::close(fd);
        }
        if (!ok) problem = "cannot sync";
    }
    if (ok && std::rename(tmp.c_str(), backup.c_str()) != 0) {
        problem = std::strerror(errno);
        ok = false;
    }
    if (!ok) std::remove(tmp.c_str());
    return ok;
}

void EnterMemoryMode(State& s, const char* why) {
    CloseDb(s, true);
    s.mode = Mode::Memory;
    Log::Errorf("Stored settings: %s; settings are kept in memory for this session only", why);
}

void Open(State& s) {
    ResolveDir(s);
    const std::string path = s.dir + "/settings.db";
    if (std::string why = MakeDir(s.dir); !why.empty()) {
        s.values.clear();
        return EnterMemoryMode(s, ("cannot create the data folder " + s.dir + " (" + why + ")").c_str());
    }
    std::string problem;
    OpenResult r = TryOpen(s, path, problem);
    if (r == OpenResult::Ok) {
        s.mode = Mode::Db;
        long long backupRows = CountRows(StoredSettings::BackupPath());
        if (backupRows > (long long)s.values.size())
            Log::Warningf("Stored settings: %s holds %zu key(s) but its backup %s holds %lld; the store may have lost "
                          "data (the backup is kept)",
                          path.c_str(), s.values.size(), StoredSettings::BackupPath().c_str(), backupRows);
        return;
    }
    if (r == OpenResult::Transient) {
        return EnterMemoryMode(s, (path + " is not available (" + problem + ")").c_str());
    }
    // Nothing there to move (the folder refuses a new file): no store this session.
    if (!Exists(path)) return EnterMemoryMode(s, (path + " cannot be created (" + problem + ")").c_str());
    std::string aside = MoveAside(path);
    if (aside.empty()) return EnterMemoryMode(s, (path + " is unreadable (" + problem + ")").c_str());
    const std::string backup = StoredSettings::BackupPath();
    if (CountRows(backup) >= 0) {
        // Start again from the last good store. Copied, not moved: the backup stays a backup.
        std::string copyProblem;
        sqlite3* from = nullptr;
        bool copied = false;
        if (sqlite3_open_v2(backup.c_str(), &from, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3* to = nullptr;
            if (sqlite3_open_v2(path.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK)
                copied = BackupInto(from, to, copyProblem);
            sqlite3_close_v2(to);
        }
        sqlite3_close_v2(from);
        std::string problem2;
        if (copied && TryOpen(s, path, problem2) == OpenResult::Ok) {
            s.mode = Mode::Db;
            Log::Errorf("Stored settings: %s could not be read (%s); moved aside to %s, restored %zu key(s) from the "
                        "backup %s",
                        path.c_str(), problem.c_str(), aside.c_str(), s.values.size(), backup.c_str());
            return;
        }
        CloseDb(s, false);
        s.values.clear();
        // A half-made copy is no store; the broken original is safe in its folder.
        std::remove(path.c_str());
        for (const char* suffix : {"-wal", "-shm"}) std::remove((path + suffix).c_str());
        Log::Errorf("Stored settings: the backup %s could not be used (%s)", backup.c_str(),
                    copyProblem.empty() ? problem2.c_str() : copyProblem.c_str());
    }
    Log::Errorf("Stored settings: %s could not be read (%s); moved aside to %s, starting with defaults",
                path.c_str(), problem.c_str(), aside.c_str());
    std::string problem2;
    if (TryOpen(s, path, problem2) == OpenResult::Ok) {
        s.mode = Mode::Db;
        return;
    }
    EnterMemoryMode(s, (path + " cannot be created (" + problem2 + ")").c_str());
}

State& Ready() {
    State& s = S();
    if (s.mode == Mode::Closed) Open(s);
    return s;
}

bool BindValue(sqlite3_stmt* st, const Value& v) {
    switch (v.type) {
        case Type::Int: return sqlite3_bind_int(st, 3, v.i) == SQLITE_OK;
        case Type::Float: return sqlite3_bind_double(st, 3, double(v.f)) == SQLITE_OK;
        case Type::String:
            return sqlite3_bind_text64(st, 3, v.s.data(), v.s.size(), SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK;
    }
    return false;
}

// One statement = one autocommit transaction. Returns the SQLite result code.
int StepUpsert(State& s, std::string_view key, const Value& v) {
    sqlite3_stmt* st = s.upsert;
    int rc = sqlite3_bind_text64(st, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(st, 2, int(v.type));
    if (rc == SQLITE_OK) rc = BindValue(st, v) ? SQLITE_OK : SQLITE_MISUSE;
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    else rc = sqlite3_extended_errcode(s.db);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc;
}

bool IsDamage(int rc) {
    int prim = rc & 0xff;
    return prim == SQLITE_CORRUPT || prim == SQLITE_NOTADB;
}

// The store turned out damaged while running: move it aside and write a new one from memory, which
// holds every value, so the player loses nothing.
void Rebuild(State& s, const char* what, int rc) {
    const std::string path = StoredSettings::StorePath();
    std::string problem = sqlite3_errstr(rc);
    auto keep = std::move(s.values);
    CloseDb(s, true);
    std::string aside = MoveAside(path);
    if (aside.empty()) {
        s.values = std::move(keep);
        return EnterMemoryMode(s, (path + " is damaged (" + problem + ")").c_str());
    }
    Log::Errorf("Stored settings: %s failed on %s (%s); moved aside to %s and rewrote the values in memory", what,
                path.c_str(), problem.c_str(), aside.c_str());
    std::string problem2;
    if (TryOpen(s, path, problem2) != OpenResult::Ok) {
        s.values = std::move(keep);
        return EnterMemoryMode(s, (path + " cannot be created (" + problem2 + ")").c_str());
    }
    s.mode = Mode::Db;
    std::string err;
    bool ok = Exec(s.db, "BEGIN IMMEDIATE", err);
    for (auto& [k, v] : keep)
        if (ok && StepUpsert(s, k, v) != SQLITE_OK) ok = false;
    if (ok) ok = Exec(s.db, "COMMIT", err);
    s.values = std::move(keep);
    if (!ok) {
        Exec(s.db, "ROLLBACK", err);
        EnterMemoryMode(s, (path + " cannot be rewritten (" + std::string(sqlite3_errmsg(s.db)) + ")").c_str());
    }
}

long writeCount = 0;

// Inside a Transaction: remembers the key's value before its first change.
void NoteBefore(State& s, std::string_view key) {
    if (s.txDepth == 0 || s.txBefore.find(key) != s.txBefore.end()) return;
    auto it = s.values.find(key);
    s.txBefore.emplace(std::string(key), it == s.values.end() ? std::nullopt : std::optional<Value>(it->second));
}

void Set(std::string_view key, Value v) {
    State& s = Ready();
    NoteBefore(s, key);
    auto it = s.values.find(key);
    if (it == s.values.end()) it = s.values.emplace(std::string(key), Value{}).first;
    it->second = std::move(v);
    if (s.mode != Mode::Db) return;
    int rc = StepUpsert(s, key, it->second);
    if (rc == SQLITE_OK) {
        if (s.txDepth == 0) ++writeCount;
        return;
    }
    if (s.txDepth > 0) {
        // Rebuilding would commit half of the transaction: fail it whole instead.
        s.txFailed = true;
        Log::Errorf("Stored settings: writing \"%.*s\" to %s failed (%s); the transaction is undone",
                    int(key.size()), key.data(), StoredSettings::StorePath().c_str(), sqlite3_errstr(rc));
        return;
    }
    if (IsDamage(rc)) return Rebuild(s, "a write", rc);
    // Disk full, I/O error, busy: the value stays for this session; say the write was lost.
    Log::Errorf("Stored settings: writing \"%.*s\" to %s failed (%s); the value is kept for this session only",
                int(key.size()), key.data(), StoredSettings::StorePath().c_str(), sqlite3_errstr(rc));
}

const Value* Find(std::string_view key, Type t) {
    State& s = Ready();
    auto it = s.values.find(key);
    if (it == s.values.end() || it->second.type != t) return nullptr;
    return &it->second;
}

int StepDelete(State& s, sqlite3_stmt* st, std::string_view key, bool bindKey) {
    int rc = SQLITE_OK;
    if (bindKey) rc = sqlite3_bind_text64(st, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    rc = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(s.db);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc;
}

}  // namespace

int StoredSettings::GetInt(std::string_view key, int def) {
    const Value* v = Find(key, Type::Int);
    return v ? v->i : def;
}

float StoredSettings::GetFloat(std::string_view key, float def) {
    const Value* v = Find(key, Type::Float);
    return v ? v->f : def;
}

std::string StoredSettings::GetString(std::string_view key, std::string_view def) {
    const Value* v = Find(key, Type::String);
    return v ? v->s : std::string(def);
}

void StoredSettings::SetInt(std::string_view key, int v) {
    Value x;
    x.type = Type::Int;
    x.i = v;
    Set(key, std::move(x));
}

void StoredSettings::SetFloat(std::string_view key, float v) {
    if (std::isnan(v)) {
        // SQLite stores NaN as NULL; refuse rather than write a value that reads back as nothing.
        Log::Errorf("Stored settings: \"%.*s\" not written: the value is not a number", int(key.size()), key.data());
        return;
    }
    Value x;
    x.type = Type::Float;
    x.f = v;
    Set(key, std::move(x));
}

void StoredSettings::SetString(std::string_view key, std::string_view v) {
    Value x;
    x.type = Type::String;
    x.s.assign(v);
    Set(key, std::move(x));
}

bool StoredSettings::HasKey(std::string_view key) {
    State& s = Ready();
    return s.values.find(key) != s.values.end();
}

void StoredSettings::DeleteKey(std::string_view key) {
    State& s = Ready();
    auto it = s.values.find(key);
    if (it == s.values.end()) return;
    NoteBefore(s, key);
    s.values.erase(it);
    if (s.mode != Mode::Db) return;
    int rc = StepDelete(s, s.del, key, true);
    if (rc == SQLITE_OK) {
        if (s.txDepth == 0) ++writeCount;
        return;
    }
    if (s.txDepth > 0) {
        s.txFailed = true;
        Log::Errorf("Stored settings: deleting \"%.*s\" failed (%s); the transaction is undone", int(key.size()),
                    key.data(), sqlite3_errstr(rc));
        return;
    }
    if (IsDamage(rc)) return Rebuild(s, "a delete", rc);
    Log::Errorf("Stored settings: deleting \"%.*s\" from %s failed (%s)", int(key.size()), key.data(),
                StorePath().c_str(), sqlite3_errstr(rc));
}

void StoredSettings::DeleteAll() {
    State& s = Ready();
    s.values.clear();
    if (s.mode != Mode::Db) return;
    int rc = StepDelete(s, s.delAll, {}, false);
    if (rc == SQLITE_OK) {
        if (s.txDepth == 0) ++writeCount;
        return;
    }
    if (IsDamage(rc)) return Rebuild(s, "deleting every key", rc);
    Log::Errorf("Stored settings: deleting every key from %s failed (%s)", StorePath().c_str(), sqlite3_errstr(rc));
}

void StoredSettings::Save() {}

StoredSettings::Transaction::Transaction() {
    State& s = Ready();
    if (s.txDepth++ > 0) return;
    s.txFailed = false;
    s.txBefore.clear();
    if (s.mode != Mode::Db) return;
    std::string err;
    if (!Exec(s.db, "BEGIN IMMEDIATE", err)) {
        s.txFailed = true;
        Log::Errorf("Stored settings: cannot begin a transaction on %s (%s)", StorePath().c_str(), err.c_str());
    }
}

StoredSettings::Transaction::~Transaction() {
    if (!open_) return;
    S().txFailed = true;  // left without Commit: undo
    Commit();
}

bool StoredSettings::Transaction::Commit() {
    State& s = S();
    if (!open_) return false;
    open_ = false;
    if (--s.txDepth > 0) return !s.txFailed;
    bool ok = !s.txFailed;
    if (s.mode == Mode::Db && s.db) {
        std::string err;
        if (ok && !Exec(s.db, "COMMIT", err)) {
            ok = false;
            Log::Errorf("Stored settings: committing to %s failed (%s); the transaction is undone",
                        StorePath().c_str(), err.c_str());
        }
        if (!ok) Exec(s.db, "ROLLBACK", err);
        if (ok) ++writeCount;
    }
    if (!ok) {
        for (auto& [k, before] : s.txBefore) {
            if (before) s.values[k] = *before;
            else if (auto it = s.values.find(k); it != s.values.end()) s.values.erase(it);
        }
    }
    s.txBefore.clear();
    s.txFailed = false;
    return ok;
}

long StoredSettings::WriteCount() { return writeCount; }

const std::string& StoredSettings::DataDir() {
    State& s = S();
    if (!s.dirResolved) {
        ResolveDir(s);
        if (std::string why = MakeDir(s.dir); !why.empty())
            Log::Errorf("Stored settings: cannot create the data folder %s (%s)", s.dir.c_str(), why.c_str());
    }
    return s.dir;
}

void StoredSettings::SetDataDir(std::string dir) {
    Close();
    State& s = S();
    UserDirs::SetSingleFolder(std::move(dir));  // "" goes back to the environment's folders
    s.dirResolved = false;
}

std::string StoredSettings::StorePath() { return DataDir() + "/settings.db"; }

void StoredSettings::Close() {
    State& s = S();
    if (s.db) {
        // TRUNCATE: everything into settings.db and an empty -wal, so the main file alone is
        // the store. Busy (a reader elsewhere) just leaves the log for the next open.
        sqlite3_wal_checkpoint_v2(s.db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }
    CloseDb(s, false);
    s.values.clear();
    s.mode = Mode::Closed;
}

void StoredSettings::Checkpoint() {
    State& s = S();
    if (s.mode != Mode::Db || !s.db) return;
    int rc = sqlite3_wal_checkpoint_v2(s.db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY)
        Log::Warningf("Stored settings: folding the log into %s failed (%s)", StorePath().c_str(), sqlite3_errstr(rc));
}

std::string StoredSettings::BackupPath() { return StorePath() + ".backup"; }

void StoredSettings::Shutdown() {
    State& s = S();
    if (s.mode == Mode::Db && s.db) {
        Checkpoint();
        std::string problem;
        std::string quick;
        // Only a sound store replaces the last good copy.
        if (QueryText(s.db, "PRAGMA quick_check", quick, problem) && quick == "ok") {
            if (!WriteBackup(s, BackupPath(), problem))
                Log::Warningf("Stored settings: backup %s not written (%s)", BackupPath().c_str(), problem.c_str());
        }
    }
    Close();
}

bool StoredSettings::LockDataDir(std::string& why) {
    static int held = -1;
    if (held >= 0) return true;
    const std::string path = DataDir() + "/corventa.lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = "cannot open " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        ::close(fd);
        why = e == EWOULDBLOCK ? "another copy of the game is already running on the data folder " + DataDir()
                               : "cannot lock " + path + " (" + std::strerror(e) + ")";
        return false;
    }
    // Kept open (and so locked) until the process ends, however it ends.
    held = fd;
    return true;
}

}  // namespace eng
