#pragma once
// Remapping: rebinding an action to another input with conflicts swapped, reset to the
// defaults, and the bindings file written atomically (a crash or a full disk mid-write never
// leaves a half file: the old one stays until the new one is whole on disk).
#include <string>
#include <string_view>

#include "platform/input/input.h"

namespace input {

enum class Device { KeyboardMouse, Gamepad };

// The device an input name belongs to: "pad:..." the gamepad, "key:..."/"mouse:..." the keyboard
// and mouse.
Device DeviceOf(std::string_view inputName);

struct RebindResult {
    bool ok = false;
    std::string problem;        // why not, when !ok (unknown action, unknown input name)
    std::string swappedAction;  // the action that had the input, "" when none did
    std::string swappedInput;   // what that action got instead ("" when it just lost the input)
};

// Makes `inputName` the first input of `action` on its device, in place of the one there. An
// action that had `inputName` takes the replaced input instead (a swap), so no action is left
// unreachable by a rebind. `b` is unchanged when the result is not ok.
RebindResult Rebind(Bindings& b, std::string_view action, std::string_view inputName);

// The first input of `action` on `device`, "" when it has none.
std::string FirstInput(const Bindings& b, std::string_view action, Device device);

// Writes `b` to `path`: a temporary file beside it, flushed to disk (fsync), then renamed over
// `path`. On failure returns false with `problem` naming the file, and `path` is as it was.
bool SaveBindingsAtomically(const Bindings& b, const std::string& path, std::string& problem);

// The live bindings: rebind (and save to Input::BindingsPath()), or reset to the defaults (and
// save). The result's problem also carries a save failure (the rebind stays for the session).
RebindResult RebindAndSave(std::string_view action, std::string_view inputName);
bool ResetBindingsAndSave(std::string& problem);

}  // namespace input
