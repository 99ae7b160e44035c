#include "app/register_all.h"

#include "platform/engine/scene.h"

// Modules appear as they are written; each one that exists registers its types here.
#if __has_include("platform/physics/register.h")
#include "platform/physics/register.h"
#endif

namespace app {
void RegisterAllTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    eng::RegisterEngineTypes();
}
}  // namespace app
