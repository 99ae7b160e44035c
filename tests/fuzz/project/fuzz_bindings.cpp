// The player's bindings.json, read by the input module (bad files fall back to the defaults).
#include <cstdint>

#include "fuzz_common.h"
#include "platform/engine/log.h"
#include "platform/input/input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = fuzz::WriteInput("bindings.json", data, size);
    input::Input::LoadBindingsFrom(path, false);
    (void)input::Input::GetAxis("Horizontal");
    (void)input::Input::GetButton("Fire1");
    return 0;
}
