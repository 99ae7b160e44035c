#pragma once
// Stored settings: the player's persistent int, float and string keys.
//
// Backed by a SQLite database, `settings.db` in the player's data folder
// ($CORVENTA_DATA_DIR, else $XDG_DATA_HOME/corventa, else ~/.local/share/corventa; the
// `--data-dir` flag sets it too). Every Set* is written at once in its own transaction: a write
// that returns is durable, and a crash or power cut mid-write leaves either the old or the new
// value, never a broken store. A store that cannot be opened or read (corrupt file, wrong format,
// no permission) is renamed aside to "settings.db.broken-<time>", its -wal and -shm files first
// (so a kill half-way never strands a log beside a store it does not belong to), with a log line
// naming it; the game then goes on from settings.db.backup (the copy made at the
// last clean exit) or, without one, from defaults. Nothing of the player's is ever deleted. A
// store that opens but holds fewer keys than the backup is used, with a warning in the log.
// A key holds one type; reading it as another type gives the default. A NaN float is refused
// (logged; the key keeps its value). If no store can be had at all (no data folder, the file
// locked by another copy of the game), values live in memory for the session, with a log line.
#include <string>
#include <string_view>

namespace eng {

class StoredSettings {
public:
    static int GetInt(std::string_view key, int def = 0);
    static float GetFloat(std::string_view key, float def = 0.f);
    static std::string GetString(std::string_view key, std::string_view def = "");
    static void SetInt(std::string_view key, int v);
    static void SetFloat(std::string_view key, float v);
    static void SetString(std::string_view key, std::string_view v);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes are already durable; kept for callers that ask to save explicitly.
    static void Save();

    // Transactions written to disk since the process started (each Set, Delete or committed
    // Transaction is one),
    // for tests and benchmarks that count what a frame costs.
    static long WriteCount();

    // Folder of the store and the player's data (eng::UserDirs::Data(), user_dirs.h); made on
    // first use. Bindings, logs and caches have folders of their own unless one folder is given.
    static const std::string& DataDir();
    // One folder for every file of the player's (--data-dir, tests); closes the open store, next
    // use reopens. "" goes back to the environment's folders.
    static void SetDataDir(std::string dir);
    static std::string StorePath();
    // Closes the store (tests; the next call reopens it). The write-ahead log is folded into
    // settings.db first, so the file alone is the whole store (safe to copy or back up).
    static void Close();

    // Several writes that land together or not at all, also when the process is killed between
    // them: every Set/Delete made while a Transaction lives goes into one database transaction,
    // written by Commit(). A Transaction left without Commit() (or a failed write inside it)
    // rolls back, and the in-memory values of the keys it touched go back to what they were.
    // Nesting joins the outer transaction. Main thread only, like the rest of the store.
    class Transaction {
    public:
        Transaction();
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        // True when the writes are durable (or the store runs from memory this session).
        bool Commit();

    private:
        bool open_ = true;
    };
    // A Transaction that commits when it ends: the writes made while it lives are all on disk,
    // or (crash, power cut, a failed write) none of them is. Nests like a Transaction.
    class Batch {
    public:
        Batch() = default;
        ~Batch() { tx_.Commit(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        Transaction tx_;
    };

    // Folds the write-ahead log into settings.db (a scene change calls it, so a crash later
    // leaves a main file that is nearly current). Cheap when there is nothing to fold.
    static void Checkpoint();
    // A clean exit: checkpoint, copy the store to settings.db.backup with SQLite's backup API
    // (the last good store, used when settings.db is found broken), close.
    static void Shutdown();
    static std::string BackupPath();

    // Takes an exclusive lock on the data folder for this process's lifetime, so two copies of
    // the game never write one store. False with `why` when another process holds it.
    static bool LockDataDir(std::string& why);
};

}  // namespace eng
