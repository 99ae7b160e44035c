#pragma once
// Where the player's files live, after the XDG base-directory convention:
//   Config  $XDG_CONFIG_HOME/corventa  (~/.config/corventa)       bindings.json
//   Data    $XDG_DATA_HOME/corventa    (~/.local/share/corventa)  settings.db and its backup, the lock
//   State   $XDG_STATE_HOME/corventa   (~/.local/state/corventa)  corventa.log and its rotations
//   Cache   $XDG_CACHE_HOME/corventa   (~/.cache/corventa)        navcache/, ui-icons.bin, web/
// An XDG variable that is unset, empty or relative is ignored (the convention says so) and the
// default under $HOME is used ($HOME unset: the account's home, else "."). One folder holds
// everything when one is given: `--data-dir` (SetSingleFolder) or $CORVENTA_DATA_DIR; then
// Config, Data and State are that folder and Cache is its "cache" sub-folder, as the game has
// always laid it out (tests and CI rely on it).
//
// Earlier versions kept every file in the data folder. MoveOldFiles() moves them once into their
// homes: a rename, or across file systems a copy, fsync and remove. A file already in the new
// place that is as new or newer is never overwritten (the old one is left and logged). A file
// that cannot be moved is logged with its name and the reason, stays where it was, and Path()
// keeps pointing there, so it is still used; the next start tries again. Main thread only.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/log.h"

namespace eng {

enum class UserDir { Config, Data, State, Cache };

// The four folders (absolute or as given, no trailing '/').
struct UserFolders {
    std::string config, data, state, cache;
    bool single = false;  // one folder for everything (no moving of old files)
};

// The rule alone: the folders for an environment (`env` returns a variable's value or nullptr)
// and a single folder from the command line ("" = none).
UserFolders ResolveUserFolders(const std::function<const char*(const char*)>& env, std::string_view singleFolder);

// What moving the old files did: lines to log, the entries left in the old folder because they
// could not be moved (key "<UserDir number>/<name>" as UserDirs::Path takes them, value the old
// path still in use), and counts.
struct OldFilesReport {
    struct Line {
        LogLevel level;
        std::string text;
    };
    std::vector<Line> lines;
    std::map<std::string, std::string> leftBehind;
    int moved = 0;    // files moved
    int kept = 0;     // old files left because the new place holds a newer one
    int failed = 0;   // files that could not be moved
};

// Moves the files an earlier version kept in `folders.data` into the other folders. Nothing is
// done for a single folder.
OldFilesReport MoveOldFiles(const UserFolders& folders);

// Moves one regular file to `to` by copying (temporary file next to `to`, fsync, rename, fsync of
// the folder) and then removing `from`. What a rename across file systems falls back to. False
// with `why` (and `from` untouched, no temporary left) on failure.
bool CopyThenRemove(const std::string& from, const std::string& to, std::string& why);

class UserDirs {
public:
    // The folder, resolved from the environment on first use and made (with its parents) then; a
    // folder that cannot be made is logged once and still returned.
    static const std::string& Get(UserDir which);
    static const std::string& Config() { return Get(UserDir::Config); }
    static const std::string& Data() { return Get(UserDir::Data); }
    static const std::string& State() { return Get(UserDir::State); }
    static const std::string& Cache() { return Get(UserDir::Cache); }
    // A file or folder of the game in `which`: Get(which) + "/" + name, unless MoveOldFiles()
    // could not move it, then where it still is.
    static std::string Path(UserDir which, std::string_view name);
    // One folder for everything ("" goes back to the environment's folders); forgets what was
    // resolved, so the next use resolves again.
    static void SetSingleFolder(std::string dir);
    static bool Single();
    // Moves the old data folder's files into their homes (see above) and remembers what stayed.
    // The app calls it once at start, before opening the log, and logs the report's lines.
    static OldFilesReport MoveOldFiles();
};

}  // namespace eng
