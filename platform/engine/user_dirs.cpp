/*
 * Works out the four folders for the player's files and moves files out of the data folder into
 * the others. One process-wide state is resolved on first use and read from then on, until
 * SetSingleFolder drops it. The move walks a fixed table, renames or copies each entry and reports
 * those that failed; UserDirs keeps that list, so Path goes on answering with the old location.
 * The move therefore has to run before files are opened through Path.
 */
#include "platform/engine/user_dirs.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace eng {
namespace fs = std::filesystem;

namespace {

// Keeps a lone "/": "/a//" gives "/a" and "///" gives "/".
std::string Trimmed(std::string d) {
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    return d;
}

// The folder's number goes in front, so one name under two folders makes two keys; the log under
// State is "2/corventa.log".
std::string Key(UserDir which, std::string_view name) { return std::to_string(int(which)) + "/" + std::string(name); }

// What earlier versions kept in the data folder, and where each now lives.
struct OldEntry {
    const char* old;  // relative to the data folder
    UserDir dir;
    const char* name;
};
// An entry may be a file or a whole folder; MoveOldFiles looks at the disk to tell which.
constexpr OldEntry kOldEntries[] = {
    {"bindings.json", UserDir::Config, "bindings.json"},
    {"corventa.log", UserDir::State, "corventa.log"},
    {"corventa.log.1", UserDir::State, "corventa.log.1"},
    {"corventa.log.2", UserDir::State, "corventa.log.2"},
    {"corventa.log.3", UserDir::State, "corventa.log.3"},
    {"navcache", UserDir::Cache, "navcache"},
    {"cache/ui-icons.bin", UserDir::Cache, "ui-icons.bin"},
    {"cache/web", UserDir::Cache, "web"},
};

const std::string& FolderOf(const UserFolders& f, UserDir which) {
    switch (which) {
    case UserDir::Config: return f.config;
    case UserDir::Data: return f.data;
    case UserDir::State: return f.state;
    case UserDir::Cache: break;
    }
    return f.cache;
}

// A rename lasts through a power cut only once its folder is flushed too. Callers ignore the
// result, as the file is already in place by then.
bool SyncFolder(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

enum class Outcome { Moved, Kept, Failed };

// One regular file to its new place (see the header for the rules).
Outcome MoveOne(const fs::path& from, const fs::path& to, OldFilesReport& r) {
    std::error_code ec;
    // Every failure leaves through here, which keeps the log line, the count and the outcome in
    // step.
    auto fail = [&](const std::string& why) {
        r.lines.push_back({LogLevel::Error, "Could not move " + from.string() + " to " + to.string() + " (" + why +
                                                "); it stays where it is and is still used"});
        ++r.failed;
        return Outcome::Failed;
    };
    // Links are not followed, so even a dangling link at the new place counts as something in the
    // way.
    fs::file_status st = fs::symlink_status(to, ec);
    if (fs::exists(st)) {
        if (!fs::is_regular_file(st)) return fail("something that is not a file is in the way");
        auto tNew = fs::last_write_time(to, ec);
        auto tOld = ec ? fs::file_time_type::min() : fs::last_write_time(from, ec);
        // Equal times count as "new enough": a copy keeps its source's time, so if the source
        // could not be removed, the next start leaves the pair alone.
        if (!ec && tNew >= tOld) {
            r.lines.push_back({LogLevel::Info, "Kept " + to.string() + ", as new as or newer than " + from.string() +
                                                   " (left where it was)"});
            ++r.kept;
            return Outcome::Kept;
        }
    }
    fs::create_directories(to.parent_path(), ec);
    if (ec) return fail("cannot make " + to.parent_path().string() + ": " + ec.message());
    // Replaces an older file at `to` in one step.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        int e = errno;
        // EXDEV means the two paths lie on different file systems, the one failure that copying
        // gets round.
        if (e != EXDEV) return fail(std::strerror(e));
        std::string why;
        if (!CopyThenRemove(from.string(), to.string(), why)) return fail(why);
    } else {
        SyncFolder(to.parent_path().string());
    }
    r.lines.push_back({LogLevel::Info, "Moved " + from.string() + " to " + to.string()});
    ++r.moved;
    return Outcome::Moved;
}

}  // namespace

// The command line wins over CORVENTA_DATA_DIR, and either one bypasses HOME and the XDG variables
// altogether.
UserFolders ResolveUserFolders(const std::function<const char*(const char*)>& env, std::string_view singleFolder) {
    UserFolders f;
    std::string one(singleFolder);
    if (one.empty())
        if (const char* d = env("CORVENTA_DATA_DIR"); d && *d) one = d;
    if (!one.empty()) {
        one = Trimmed(one);
        f.config = f.data = f.state = one;
        // Plain joining would turn "/" into "//cache".
        f.cache = one == "/" ? "/cache" : one + "/cache";
        f.single = true;
        return f;
    }
    std::string home;
    if (const char* h = env("HOME"); h && *h) home = h;
    if (home.empty())
        if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) home = pw->pw_dir;
    if (home.empty()) home = ".";
    home = Trimmed(home);
    // With home empty, the defaults come out as "/.config/corventa" and not "//.config/corventa".
    if (home == "/") home.clear();
    // Only absolute values count; an empty or relative one is invalid and ignored.
    auto base = [&](const char* var, const char* fallback) {
        const char* v = env(var);
        // "/var/c/" gives "/var/c/corventa"; a bare "/" gives "/corventa".
        if (v && v[0] == '/') return Trimmed(v) == "/" ? std::string("/corventa") : Trimmed(v) + "/corventa";
        return home + fallback + "/corventa";
    };
    f.config = base("XDG_CONFIG_HOME", "/.config");
    f.data = base("XDG_DATA_HOME", "/.local/share");
    f.state = base("XDG_STATE_HOME", "/.local/state");
    f.cache = base("XDG_CACHE_HOME", "/.cache");
    return f;
}

// The old file goes only after the copy is flushed and renamed, so an interruption leaves the old
// file or the finished copy. It may also leave the temporary file, which the next try truncates.
bool CopyThenRemove(const std::string& from, const std::string& to, std::string& why) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        why = std::string("cannot read it: ") + std::strerror(errno);
        return false;
    }
    struct stat st {};
    ::fstat(in, &st);
    // Next to the target, so the final rename stays within one file system and cannot fail with
    // EXDEV.
    const std::string tmp = to + ".moving";
    int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        why = "cannot write " + tmp + ": " + std::strerror(errno);
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) { why = std::string("reading failed: ") + std::strerror(errno); ok = false; break; }
        if (n == 0) break;
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        for (ssize_t off = 0; off < n;) {
            ssize_t w = ::write(out, buf + off, size_t(n - off));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) { why = "writing " + tmp + " failed: " + std::strerror(errno); ok = false; break; }
            off += w;
        }
        if (!ok) break;
    }
    ::close(in);
    // The copy keeps the old file's time, so "newer" keeps meaning what it meant.
    timespec times[2] = {st.st_atim, st.st_mtim};
    // Set after the last write, which would change the time again, and before fsync, which flushes
    // it along with the data.
    if (ok) ::futimens(out, times);
    if (ok && ::fsync(out) != 0) { why = "fsync of " + tmp + " failed: " + std::strerror(errno); ok = false; }
    // The descriptor is closed either way; testing `ok` afterwards keeps the first failure's
    // reason.
    if (::close(out) != 0 && ok) { why = "closing " + tmp + " failed: " + std::strerror(errno); ok = false; }
    if (ok && ::rename(tmp.c_str(), to.c_str()) != 0) { why = "cannot rename " + tmp + ": " + std::strerror(errno); ok = false; }
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    SyncFolder(fs::path(to).parent_path().string());
    // The copy is safely in place; an old file that will not go is only a leftover.
    ::unlink(from.c_str());
    return true;
}

OldFilesReport MoveOldFiles(const UserFolders& folders) {
    OldFilesReport r;
    // With an empty data path the table's names would be taken relative to the working directory.
    if (folders.single || folders.data.empty()) return r;
    const fs::path old(folders.data);
    std::error_code ec;
    for (const OldEntry& e : kOldEntries) {
        const fs::path from = old / e.old;
        const fs::path to = fs::path(FolderOf(folders, e.dir)) / e.name;
        // A link at the old place is not followed; it ends in the warning below.
        fs::file_status st = fs::symlink_status(from, ec);
        if (!fs::exists(st)) continue;
        if (fs::equivalent(from, to, ec)) continue;  // the same place (a folder shared by two roles)
        bool stayed = false;
        if (fs::is_directory(st)) {
            // Folders of caches go file by file, so what is already there is merged, not lost.
            std::vector<fs::path> files;
            for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
                 it.increment(ec))
                if (it->is_regular_file(ec)) files.push_back(it->path());
            // The list was gathered beforehand, because moving files during the walk would change
            // the folder under the iterator.
            for (const fs::path& f : files)
                if (MoveOne(f, to / fs::relative(f, from, ec), r) == Outcome::Failed) stayed = true;
            // Empty folders left behind go, deepest first; anything still in them keeps them.
            std::vector<fs::path> dirs;
            for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
                 it.increment(ec))
                if (it->is_directory(ec)) dirs.push_back(it->path());
            // The walk lists a folder before its sub-folders, so going backwards removes the inner
            // ones first. remove refuses a folder that still holds something, and that error is
            // ignored.
            for (auto d = dirs.rbegin(); d != dirs.rend(); ++d) fs::remove(*d, ec);
            fs::remove(from, ec);
        } else if (fs::is_regular_file(st)) {
            stayed = MoveOne(from, to, r) == Outcome::Failed;
        } else {
            r.lines.push_back({LogLevel::Warning, "Not moving " + from.string() + ": not a file or a folder"});
            continue;
        }
        // One failed file marks the whole entry, since Path knows entries by their table name and
        // not by the files inside them.
        if (stayed) r.leftBehind[Key(e.dir, e.name)] = from.string();
    }
    fs::remove(old / "cache", ec);  // only when empty
    return r;
}

namespace {
// `made` is indexed by the UserDir number.
struct DirsState {
    bool resolved = false;
    std::string single;
    UserFolders folders;
    std::array<bool, 4> made{};
    std::map<std::string, std::string> leftBehind;
};
// Built on first call, so it is ready even for a caller that runs during static initialisation.
DirsState& D() {
    static DirsState d;
    return d;
}
void Resolve(DirsState& d) {
    if (d.resolved) return;
    d.folders = ResolveUserFolders([](const char* n) { return std::getenv(n); }, d.single);
    // Newly resolved folders have not been created yet, so Get must try each again.
    d.made = {};
    d.resolved = true;
}
}  // namespace

// The reference points into the shared state: after SetSingleFolder and the next use, the same
// string holds the new path.
const std::string& UserDirs::Get(UserDir which) {
    DirsState& d = D();
    Resolve(d);
    const std::string& dir = FolderOf(d.folders, which);
    if (!d.made[size_t(which)]) {
        // Set whatever the outcome, so a failing folder is neither retried nor logged on each
        // call.
        d.made[size_t(which)] = true;
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) Log::Errorf("Cannot create the folder %s (%s)", dir.c_str(), ec.message().c_str());
    }
    return dir;
}

std::string UserDirs::Path(UserDir which, std::string_view name) {
    DirsState& d = D();
    Resolve(d);
    if (auto it = d.leftBehind.find(Key(which, name)); it != d.leftBehind.end()) return it->second;
    return Get(which) + "/" + std::string(name);
}

void UserDirs::SetSingleFolder(std::string dir) {
    DirsState& d = D();
    d.single = std::move(dir);
    d.resolved = false;
    d.leftBehind.clear();
}

bool UserDirs::Single() {
    DirsState& d = D();
    Resolve(d);
    return d.folders.single;
}

OldFilesReport UserDirs::MoveOldFiles() {
    DirsState& d = D();
    Resolve(d);
    // Makes all four folders first, so a folder that cannot be made is logged by itself before its
    // files fail to move.
    for (UserDir w : {UserDir::Config, UserDir::Data, UserDir::State, UserDir::Cache}) Get(w);
    // The qualifier is needed: the bare name would find this member, which takes no arguments.
    OldFilesReport r = eng::MoveOldFiles(d.folders);
    d.leftBehind = r.leftBehind;
    return r;
}

}  // namespace eng
