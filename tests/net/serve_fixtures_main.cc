// Serves the catalogue fixtures on the loopback address until killed or for the given seconds,
// printing the catalogue's address first: for looking at the more-games screen by hand.
//   catalogue_fixture_server 60 &   ->  http://127.0.0.1:<port>/catalogue.xml
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/net/catalogue_fixtures.h"

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    testnet::LoopbackServer server;
    testnet::InstallCatalogueFixtures(server);
    std::printf("%s\n", server.Url("/catalogue.xml").c_str());
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return 0;
}
