/*
 * Moves inputs between actions and stores the outcome as JSON. Rebind edits a copy of the
 * bindings, settles a conflict with another action, and passes the copy through Bindings::FromJson
 * before assigning it back. RebindAndSave feeds it the live set from Input, installs the result
 * with SetBindings, then hands it to SaveBindingsAtomically, so memory changes before the disk
 * does.
 */
#include "platform/input/rebind.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace input {

namespace {
// The result points into `b.actions`, so it holds only while that vector is not resized; nullptr
// means an unknown action.
std::vector<std::string>* InputsOf(Bindings& b, std::string_view action) {
    for (auto& [name, inputs] : b.actions)
        if (name == action) return &inputs;
    return nullptr;
}

// The index of the first input of `device` in `inputs`, or -1.
int FirstOf(const std::vector<std::string>& inputs, Device device) {
    for (size_t i = 0; i < inputs.size(); ++i)
        if (DeviceOf(inputs[i]) == device) return int(i);
    return -1;
}
}  // namespace

Device DeviceOf(std::string_view inputName) {
    // A prefix test: whatever lacks "pad:" counts as keyboard and mouse, misspelt names included,
    // since checking names is left to Bindings::FromJson.
    return inputName.rfind("pad:", 0) == 0 ? Device::Gamepad : Device::KeyboardMouse;
}

std::string FirstInput(const Bindings& b, std::string_view action, Device device) {
    for (const auto& [name, inputs] : b.actions)
        if (name == action) {
            int i = FirstOf(inputs, device);
            return i < 0 ? std::string() : inputs[size_t(i)];
        }
    return {};
}

RebindResult Rebind(Bindings& b, std::string_view action, std::string_view inputName) {
    RebindResult r;
    Bindings next = b;
    std::vector<std::string>* mine = InputsOf(next, action);
    if (!mine) {
        r.problem = "unknown action \"" + std::string(action) + "\"";
        return r;
    }
    const Device device = DeviceOf(inputName);
    const std::string wanted(inputName);
    int at = FirstOf(*mine, device);
    std::string replaced = at >= 0 ? (*mine)[size_t(at)] : std::string();
    // Already the first of its device: reported as done, with no swap and the rest of the list
    // untouched.
    if (replaced == wanted) {
        r.ok = true;
        return r;
    }
    // The input leaves whichever other action had it; that action takes the replaced one.
    for (auto& [name, inputs] : next.actions) {
        if (name == action) continue;
        for (size_t i = 0; i < inputs.size(); ++i) {
            if (inputs[i] != wanted) continue;
            r.swappedAction = name;
            // With nothing to hand back, because `action` had no input on this device, the other
            // action just loses the entry.
            if (!replaced.empty()) {
                inputs[i] = replaced;
                r.swappedInput = replaced;
            } else {
                inputs.erase(inputs.begin() + long(i));
            }
            break;
        }
        if (!r.swappedAction.empty()) break;
    }
    // The action's own list: the new input first among its device's, the old one gone (or
    // staying elsewhere in the list when it was also bound twice).
    std::erase(*mine, wanted);
    // Looked up again because the erase can shift indexes. With [mouse:Left, key:Left Ctrl,
    // pad:RightTrigger] and key:Left Ctrl wanted, the erase leaves mouse:Left at 0, which is
    // overwritten, giving [key:Left Ctrl, pad:RightTrigger].
    at = FirstOf(*mine, device);
    if (at >= 0) (*mine)[size_t(at)] = wanted;
    else mine->push_back(wanted);
    // Checked as the file would be: an unknown key name never reaches the live bindings.
    Bindings checked;
    if (!Bindings::FromJson(next.ToJson(), checked, r.problem)) {
        // The swap took place only in the discarded copy, so it must not be reported.
        r.swappedAction.clear();
        r.swappedInput.clear();
        return r;
    }
    b = std::move(next);
    r.ok = true;
    return r;
}

bool SaveBindingsAtomically(const Bindings& b, const std::string& path, std::string& problem) {
    const std::string text = b.ToJson().dump(2) + "\n";
    const std::string tmp = path + ".tmp";
    auto fail = [&](const char* what) {
        problem = "bindings " + path + ": " + what + " (" + std::strerror(errno) + ")";
        return false;
    };
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("could not create the temporary file");
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // close and unlink may overwrite errno, which `fail` reads for its message, so the
            // first error is kept and put back.
            int e = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            errno = e;
            return fail("could not be written");
        }
        done += size_t(n);
    }
    // Must come before the rename, or the new name could reach the disk ahead of its contents.
    if (::fsync(fd) != 0) {
        int e = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        errno = e;
        return fail("could not be flushed to disk");
    }
    ::close(fd);
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        errno = e;
        return fail("could not replace the old file");
    }
    // The rename itself is durable once the folder is flushed.
    std::string dir = path.substr(0, path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/'));
    if (dir.empty()) dir = ".";
    if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

RebindResult RebindAndSave(std::string_view action, std::string_view inputName) {
    Bindings b = Input::bindings();
    RebindResult r = Rebind(b, action, inputName);
    if (!r.ok) return r;
    Input::SetBindings(b);
    // The return value is dropped: `ok` stays true, and a non-empty `problem` tells the caller
    // that the save failed.
    SaveBindingsAtomically(b, Input::BindingsPath(), r.problem);
    return r;
}

bool ResetBindingsAndSave(std::string& problem) {
    Input::SetBindings(Bindings::Defaults());
    return SaveBindingsAtomically(Bindings::Defaults(), Input::BindingsPath(), problem);
}

}  // namespace input
