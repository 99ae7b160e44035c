#pragma once
// Capturing the next pressed input, for "press a key" remapping. While a capture waits, the
// first new press of its device becomes the result: a key or mouse button for the keyboard and
// mouse, a gamepad button or trigger for the gamepad. That press is swallowed: it reaches no
// action, no key or mouse query and no widget, and neither does its release. Escape cancels a
// capture of either device (swallowed the same way), so Escape itself is never captured.
// Presses of the other device pass through as usual. Inputs already held when the capture began
// are not results; only presses arriving after BeginCapture count. Main thread only; one capture
// at a time (a second BeginCapture replaces the first).
#include <string>

#include "platform/input/rebind.h"

namespace input {

enum class CaptureState { Idle, Waiting, Captured, Cancelled };

void BeginCapture(Device device);
// A waiting capture ends as Cancelled (the next PollCapture says so); otherwise nothing.
void CancelCapture();
// Waiting while the capture waits; Captured (with `inputName` set to a bindings name such as
// "key:F", "mouse:Middle", "pad:A" or "pad:RightTrigger") or Cancelled exactly once when it
// ended; Idle otherwise. `inputName` is left alone unless Captured.
CaptureState PollCapture(std::string& inputName);
bool capturing();  // a capture is waiting

}  // namespace input
