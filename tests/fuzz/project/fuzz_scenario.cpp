// Scenario files: loaded and checked step by step (not run: a step may wait for hours).
#include <cstdint>

#include "app/scenario.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = fuzz::WriteInput("scenario.json", data, size);
    app::Scenario sc;
    std::string error;
    (void)sc.Load(path, error);
    return 0;
}
