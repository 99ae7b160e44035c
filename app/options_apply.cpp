// The player's stored options applied at start (the window exists by then), with what the
// command line says holding for this run.
#include "app/options.h"
#include "core/options_appliers.h"

namespace app {

void ApplyStartOptions(const Options& o) {
    Corventa::OptionOverrides ov;
    if (!o.preset.empty()) ov.preset = o.preset == "low" ? 0 : o.preset == "medium" ? 1 : 2;
    if (o.vsyncFlag) ov.vsync = o.vsync ? 1 : 0;
    if (o.fpsCapFlag) ov.fpsCap = o.fpsCap;
    Corventa::InstallOptionAppliers(ov);
}

}  // namespace app
