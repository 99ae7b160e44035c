// The more-games catalogue's command-line options: another catalogue address, and the test-only
// switch that lets plain http through to the loopback address (for the fixture server).
#include "app/options.h"
#include "crosspromo/more_game_data.h"
#include "platform/engine/log.h"
#include "platform/net/url_policy.h"

namespace app {

void ApplyCatalogueOptions(const Options& o) {
    // Only a player's own session goes online; every run that a test or a script drives stays
    // on this machine.
    bool interactive = !o.headless && o.screenshot.empty() && o.scenario.empty() && !o.autoplay && o.bench.empty() &&
                       !o.frames && !o.seconds && !o.dumpTree && !o.checkContent;
    net::AllowInternet(interactive);
    if (o.allowLoopbackHttp) {
        net::AllowLoopbackHttpForTests(true);
        eng::Log::Warning("plain http to 127.0.0.1 allowed (--allow-loopback-http, for tests)");
    }
    if (!o.catalogue.empty()) MoreGameData::SetAddressOverride(o.catalogue);
}

}  // namespace app
