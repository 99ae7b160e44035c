#include "app/app.h"

#include <cstdio>

namespace app {
int Main(int argc, char** argv) {
    std::printf("corventa\n");
    return 0;
}
}  // namespace app
