// The more-games screens filled from the loopback server: the featured panel, the rotating entry
// and the thumbnails; what they show with no network, no icons, or game 0's icon failing; one
// catalogue per run; the disk cache on the next start; and the rules of the featured pick.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/register_all.h"
#include "crosspromo/catalogue.h"
#include "crosspromo/get_data.h"
#include "crosspromo/icon_show.h"
#include "crosspromo/more_game_data.h"
#include "crosspromo/more_games_loading.h"
#include "crosspromo/more_games_main_menu.h"
#include "crosspromo/simple_baner.h"
#include "platform/engine/application.h"
#include "platform/engine/assets.h"
#include "platform/engine/random.h"
#include "platform/engine/world.h"
#include "platform/net/url_policy.h"
#include "platform/net/web_client.h"
#include "platform/ui/ui.h"
#include "tests/net/catalogue_fixtures.h"

namespace {

using Corventa::MoreGames_Loading;
using Corventa::MoreGames_MainMenu;
using Corventa::MoreGamesList;

// A loopback port with nothing listening: the "no network" of these tests.
int DeadPort() {
    // Port 0 in the zeroed address lets the system choose a free port, and getsockname tells which
    // one it chose. The socket never listens and is closed again, so a connection to that port is
    // refused.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Builds the screens by hand on one canvas and runs them against the loopback server through the
// shared client. Members are destroyed in reverse order, so the world goes before the server it
// was loading from.
class MoreGamesTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::RegisterAllTypes();
        // The featured game is picked at random; a fixed seed makes the picks repeatable.
        eng::Random::Seed(7);
        net::AllowLoopbackHttpForTests(true);
        testnet::InstallCatalogueFixtures(server);
        // A folder named after the test keeps one test from finding the downloads of another.
        cacheDir = std::filesystem::path(CORVENTA_TEST_TMP) /
                   ("moregames-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Copies from an earlier run would otherwise answer for the server. This has to come
        // before the client is given the folder.
        std::filesystem::remove_all(cacheDir);
        ResetClient(0);
        canvas = world.CreateObject("Canvas");
        canvas->AddComponent<ui::RectTransform>();
        canvas->AddComponent<ui::Canvas>();
    }
    // GoogleTest calls this before the fixture's members are destroyed, so the shared client is
    // shut down while the server and the world still exist.
    void TearDown() override {
        net::ShutdownSharedClient();
        net::AllowLoopbackHttpForTests(false);
    }
    // A new shared client on the same cache folder stands for a new start of the game: downloads
    // in progress are not carried over, but what is on disk is. With 0 fresh seconds each stored
    // copy must be checked with the server before use.
    void ResetClient(long freshSeconds) {
        net::ClientOptions o;
        o.connectTimeoutMs = 2000;
        o.totalTimeoutMs = 4000;
        o.cacheDir = cacheDir.string();
        o.cacheFreshSeconds = freshSeconds;
        net::ResetSharedClient(o);
    }
    // A null parent means the canvas. The canvas member is read at the time of the call, so a test
    // that replaces the canvas gets its new widgets on the new one.
    eng::GameObject* Child(const char* name, eng::GameObject* parent = nullptr) {
        eng::GameObject* go = world.CreateObject(name, (parent ? parent : canvas)->transform());
        go->AddComponent<ui::RectTransform>();
        return go;
    }
    MoreGameData* MakeCatalogue(const std::string& url) {
        eng::GameObject* go = world.CreateObject("MoreGameData");
        // The object stays inactive until the address is set, so the component does not become
        // active with an empty URL. The other builders below do the same with their references.
        go->SetActive(false);
        auto* d = go->AddComponent<MoreGameData>();
        d->URL = url;
        go->SetActive(true);
        return d;
    }
    MoreGames_Loading* MakePanel() {
        eng::GameObject* root = Child("Featured");
        root->SetActive(false);
        auto* p = root->AddComponent<MoreGames_Loading>();
        // Content holds what belongs to a shown game. The status text and the progress bar hang on
        // the root instead, so they can be seen while the content is hidden.
        eng::GameObject* content = Child("Content", root);
        p->content = content;
        p->account = Child("Account", content)->AddComponent<ui::Text>();
        p->title = Child("Title", content)->AddComponent<ui::Text>();
        p->icon = Child("Icon", content)->AddComponent<ui::Image>();
        p->splash = Child("Splash", content)->AddComponent<ui::Image>();
        p->stars = Child("Stars", content)->AddComponent<ui::Image>();
        eng::GameObject* dl = Child("Download", content);
        dl->AddComponent<ui::Image>();
        p->download = dl->AddComponent<ui::Button>();
        p->statusText = Child("Status", root)->AddComponent<ui::Text>();
        p->progressBar = Child("Progress", root)->AddComponent<ui::Image>();
        // The address that the download button opens as long as no game has been shown.
        p->defaultStoreUrl = "https://store.example.invalid/developer";
        root->SetActive(true);
        return p;
    }
    MoreGames_MainMenu* MakeRotation() {
        eng::GameObject* root = Child("Entry");
        root->SetActive(false);
        auto* m = root->AddComponent<MoreGames_MainMenu>();
        m->itemPrefab = eng::Assets::Get<eng::Prefab>("MoreGamesEntryItem");
        // The entries are made at run time under this transform, one from the prefab for each game
        // that joins.
        m->itemsParent = root->transform();
        m->swipeTime = 0.5f;
        root->SetActive(true);
        return m;
    }
    GetData* MakeThumbnails() {
        eng::GameObject* root = Child("Others");
        root->SetActive(false);
        auto* g = root->AddComponent<GetData>();
        for (int i = 0; i < 4; ++i) {
            eng::GameObject* b = Child(("Thumb" + std::to_string(i)).c_str(), root);
            b->AddComponent<ui::Image>();
            // The position in this list is the index into playStoreLinks, so button 2 opens link
            // 2.
            g->LevelThumbnails.push_back(b->AddComponent<ui::Button>());
        }
        root->SetActive(true);
        return g;
    }
    // Steps frames (real time passes too: the downloads run on their own thread).
    template <class F>
    bool RunUntil(F done, double seconds = 6) {
        // The limit is in real seconds, while each pass moves the world by 1/60 s of game time no
        // matter how long it took. The step comes before the question, so the condition sees an
        // updated world, and false means the time ran out.
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            world.Step(1.f / 60);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void RunFor(double seconds) {
        // The condition is never met, so this steps until the time is over; the result has no
        // meaning and is dropped.
        RunUntil([] { return false; }, seconds);
    }
    testnet::LoopbackServer server;
    std::filesystem::path cacheDir;
    eng::World world;
    eng::GameObject* canvas = nullptr;
};

}  // namespace

TEST_F(MoreGamesTest, TheScreensFillFromTheCatalogueWithProgressMeanwhile) {
    MoreGameData* data = MakeCatalogue(server.Url("/catalogue.xml"));
    MoreGames_Loading* panel = MakePanel();
    MoreGames_MainMenu* rotation = MakeRotation();
    GetData* thumbs = MakeThumbnails();
    eng::GameObject* iconRoot = Child("IconShow");
    auto* iconShow = iconRoot->AddComponent<IconShow>();
    eng::GameObject* iconButton = Child("IconButton", iconRoot);
    iconButton->AddComponent<ui::Image>();
    iconShow->iconButton = iconButton->AddComponent<ui::Button>();
    iconShow->glow = Child("Glow", iconRoot);
    // One frame lets the components start, and is too early for the icon button to be shown.
    world.Step(1.f / 60);
    EXPECT_FALSE(iconButton->activeSelf()) << "hidden until an icon arrives";
    EXPECT_FALSE(iconShow->glow->activeSelf());
    std::vector<std::string> statuses;
    ASSERT_TRUE(RunUntil([&] {
        // Texts are collected only while the status is visible, so the first one kept is the first
        // a player would have seen.
        if (panel->statusText->gameObject()->activeSelf()) statuses.push_back(panel->statusText->text);
        // The parts finish at different times: the panel may have its data before its splash
        // picture, and the rotation gains an entry for each icon. All four conditions are needed
        // for the exact checks below.
        return panel->hasData && data->Settled() && rotation->gamesList.size() == 4 && panel->splash->overrideSprite;
    })) << "status: " << panel->statusText->text;

    ASSERT_FALSE(statuses.empty());
    // A search that may only match at position 0 is a test for a prefix; the text may go on after
    // these words.
    EXPECT_EQ(statuses.front().rfind("Loading games", 0), 0u) << statuses.front();
    EXPECT_FALSE(panel->statusText->gameObject()->activeSelf());
    EXPECT_FALSE(panel->progressBar->gameObject()->activeSelf());
    EXPECT_TRUE(panel->content->activeSelf());

    // The pick is random, so the expected texts are read from the catalogue at this index and not
    // written out here.
    int i = data->gameIndex;
    EXPECT_EQ(panel->title->text, data->GameName[size_t(i)]);
    EXPECT_EQ(panel->account->text, testnet::kFixtureAccount);
    ASSERT_NE(panel->icon->overrideSprite, nullptr);
    // The two widths tell the pictures apart: 128 is the icon and 480 the screenshot, so a swap of
    // the two would be noticed.
    EXPECT_EQ(panel->icon->overrideSprite->width, 128.f);
    ASSERT_NE(panel->splash->overrideSprite, nullptr);
    EXPECT_EQ(panel->splash->overrideSprite->width, 480.f);
    EXPECT_FLOAT_EQ(panel->stars->fillAmount, crosspromo::RatingFill(data->RattingNum[size_t(i)]));
    panel->download->Click();
    EXPECT_EQ(eng::Application::lastOpenedUrl(), data->PlayStoreLink[size_t(i)]);

    // The rotating entry shows one game at a time, sliding in.
    RunFor(0.7);
    // The swipe takes half a second, so by now the entry coming in has replaced the one before it.
    // Four entries exist and just one may be active.
    int shown = 0;
    for (auto& e : rotation->gamesList) shown += e->gameObject()->activeSelf() ? 1 : 0;
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(rotation->currentGame);
    EXPECT_EQ(rotation->currentGame->title->text, rotation->currentGame->myData.name);
    // The sprites are compared as pointers: the entry must show the very sprite of its own record.
    EXPECT_EQ(rotation->currentGame->icon->sprite, rotation->currentGame->myData.sprite);

    for (size_t k = 0; k < 4; ++k) {
        EXPECT_TRUE(thumbs->LevelThumbnails[k]->gameObject()->activeSelf()) << k;
        EXPECT_EQ(thumbs->playStoreLinks[k].rfind("https://store.example.invalid/app/", 0), 0u);
    }
    thumbs->LevelThumbnails[2]->Click();
    EXPECT_EQ(eng::Application::lastOpenedUrl(), thumbs->playStoreLinks[2]);

    EXPECT_TRUE(iconButton->activeSelf());
    EXPECT_TRUE(iconShow->glow->activeSelf());
    EXPECT_NE(iconButton->GetComponent<ui::Image>()->overrideSprite, nullptr);
    iconShow->iconButton->Click();
    // The link is compared with the component's own field first, and the next check makes sure
    // that this field holds a store page from the catalogue and is not empty.
    EXPECT_EQ(eng::Application::lastOpenedUrl(), iconShow->iconLink);
    EXPECT_EQ(iconShow->iconLink.rfind("https://store.example.invalid/app/", 0), 0u);
}

TEST_F(MoreGamesTest, WithNoNetworkOrNoIconsNothingIsShownAndThePanelSaysSo) {
    using testnet::FixtureGame;
    // The fields are name, icon, screenshot, store link and rating. The first icon is missing on
    // the server and the second declares a size that is refused, so the catalogue reads well but
    // no icon ever arrives.
    std::vector<FixtureGame> noIcons = {{"A", server.Url("/missing.png"), server.Url("/shot/0.png"), "https://s.example.invalid/a", "4"},
                                        {"B", server.Url("/huge.png"), "", "https://s.example.invalid/b", "4"}};
    server.Serve("/no-icons.xml", testnet::Reply{200, "application/xml", testnet::CatalogueXml("X", noIcons)});
    struct Case { const char* name; std::string url; };
    const Case cases[] = {
        {"server not there", "http://127.0.0.1:" + std::to_string(DeadPort()) + "/catalogue.xml"},
        {"network off (https in a test run)", "https://moregames.corventa.example/android/catalogue.xml"},
        {"a captive portal", server.Url("/portal.xml")},
        {"no icon arrives", server.Url("/no-icons.xml")},
    };
    // The four cases fail at different stages: connecting, the address rules, the type of the
    // answer, and the icons after a good catalogue. The screens must end up the same in each.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.LoadSceneNow("MainMenu");  // drops the previous case's catalogue and widgets
        // The catalogue outlives the scene change, and a new one removes itself while another
        // exists, so the old one has to be destroyed by hand. The argument makes the search
        // include inactive objects.
        for (auto* d : world.FindObjectsOfType<MoreGameData>(true)) world.Destroy(d->gameObject());
        // The removal takes effect during a frame, so one is stepped before the next catalogue is
        // made.
        world.Step(1.f / 60);
        canvas = world.CreateObject("Canvas");
        canvas->AddComponent<ui::RectTransform>();
        canvas->AddComponent<ui::Canvas>();
        MoreGameData* data = MakeCatalogue(c.url);
        MoreGames_Loading* panel = MakePanel();
        MoreGames_MainMenu* rotation = MakeRotation();
        GetData* thumbs = MakeThumbnails();
        // Settled alone is not enough, because the panel learns of the failure on a frame of its
        // own and only then changes its text.
        ASSERT_TRUE(RunUntil([&] { return data->Settled() && panel->statusText->text == Corventa::kNoGamesText; }))
            << panel->statusText->text;
        // A little more time shows that the message stays and that nothing appears late.
        RunFor(0.1);
        EXPECT_TRUE(panel->statusText->gameObject()->activeSelf());
        EXPECT_FALSE(panel->content->activeSelf());
        EXPECT_FALSE(panel->hasData);
        EXPECT_TRUE(rotation->gamesList.empty());
        EXPECT_FALSE(rotation->currentGame);
        // In the last case the document itself was read and lists two games, so the thumbnails are
        // checked only where no catalogue came at all.
        if (std::string(c.name) != "no icon arrives") {
            for (auto& b : thumbs->LevelThumbnails) EXPECT_FALSE(b->gameObject()->activeSelf());
        }
        // Before any game was shown, download leads to the store's page of our games.
        panel->OnDownloadButtonClick();
        EXPECT_EQ(eng::Application::lastOpenedUrl(), "https://store.example.invalid/developer");
    }
}

TEST_F(MoreGamesTest, GameZerosIconFailingLeavesOnlyThatGameOutAndALateIconStillJoins) {
    // Atomic because the server's handler reads it on another thread while the test sets it.
    std::atomic<bool> open{false};
    std::string icon = testnet::MakePng(128, 128, 3);
    // Holds the answer back until the test opens the gate, which fixes the order: the first games
    // are on screen before this icon exists. The wait counts towards the client's limit of four
    // seconds, so the gate must open before that.
    server.Route("/late-icon.png", [&open, icon](const testnet::SeenRequest&) {
        while (!open) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return testnet::Reply{200, "image/png", icon};
    });
    auto games = testnet::GoodGames(server);
    games[0].icon = server.Url("/missing.png");
    games[3].icon = server.Url("/late-icon.png");
    server.Serve("/late.xml", testnet::Reply{200, "application/xml", testnet::CatalogueXml("X", games)});
    MoreGameData* data = MakeCatalogue(server.Url("/late.xml"));
    MoreGames_Loading* panel = MakePanel();
    MoreGames_MainMenu* rotation = MakeRotation();
    // Of four games one icon is missing and one is held back, which leaves exactly two. The
    // catalogue has not settled yet, and the panel already has its data.
    ASSERT_TRUE(RunUntil([&] { return rotation->gamesList.size() == 2 && panel->hasData; }));
    EXPECT_NE(panel->title->text, "Desert Convoy") << "only games with an icon are featured";
    EXPECT_TRUE(rotation->currentGame) << "the rotation runs with what has arrived";
    open = true;
    // Settled means that no icon is awaited any more, whether it came or failed. The late one
    // raises the count from 2 to 3, and game 0 stays out.
    ASSERT_TRUE(RunUntil([&] { return data->Settled() && rotation->gamesList.size() == 3; }));
    std::vector<std::string> names;
    for (auto& e : rotation->gamesList) names.push_back(e->myData.name);
    std::sort(names.begin(), names.end());  // icons arrive in any order
    EXPECT_EQ(names, (std::vector<std::string>{"Harbour Siege", "Night Raid: Mountain Pass", "Sky Drop Rescue"}));
    // A single random pick could miss game 0 by luck; forty picks make an error in the rule very
    // likely to show.
    for (int k = 0; k < 40; ++k) {
        data->SetGameIndex();
        EXPECT_NE(data->gameIndex, 0);
        EXPECT_TRUE(data->IsReady());
    }
}

TEST_F(MoreGamesTest, OneCatalogueARunLaterOnesLeaveAndRetryAFailedLoad) {
    server.Serve("/flaky.xml", testnet::Reply{500, "text/plain", "down"});
    MoreGameData* first = MakeCatalogue(server.Url("/flaky.xml"));
    ASSERT_TRUE(RunUntil([&] { return first->state() == MoreGameData::State::Failed; }));
    EXPECT_EQ(MoreGameData::Instance(), first);
    // The menu loads again: its catalogue removes itself, and the first one tries again.
    server.Serve("/flaky.xml", testnet::Reply{200, "application/xml", testnet::CatalogueXml("X", testnet::GoodGames(server))});
    // A Ref turns false once its object is destroyed, so it can be tested afterwards, where a
    // plain pointer would be left dangling.
    eng::Ref<MoreGameData> second = MakeCatalogue(server.Url("/flaky.xml"));
    ASSERT_TRUE(RunUntil([&] { return first->Settled() && first->state() == MoreGameData::State::Ready; }));
    EXPECT_FALSE(second) << "a later catalogue removes itself";
    EXPECT_EQ(MoreGameData::Instance(), first);
    EXPECT_EQ(first->ElementLength, 4);
    // One failed load and one retry make two. A request from the second catalogue itself would
    // have made it three.
    EXPECT_EQ(server.Hits("/flaky.xml"), 2);
    // The failed load never reached the icons, so the retry is the first to ask for this one.
    EXPECT_EQ(server.Hits("/icon/0.png"), 1) << "nothing is downloaded twice";
}

TEST_F(MoreGamesTest, TheNextStartFillsFromTheDiskCacheWhenTheServerIsDown) {
    {
        MoreGameData* data = MakeCatalogue(server.Url("/catalogue.xml"));
        ASSERT_TRUE(RunUntil([&] { return data->Settled() && data->state() == MoreGameData::State::Ready; }));
    }
    // As long as this one exists the next catalogue would remove itself, so it goes first, with a
    // frame for the removal.
    world.Destroy(MoreGameData::Instance()->gameObject());
    world.Step(1.f / 60);
    ResetClient(0);  // a new run, every copy due for revalidation
    // The catalogue and the icons now answer with a server error. What is shown from here on must
    // come from the copies that the first half left on disk.
    for (const char* path : {"/catalogue.xml", "/icon/0.png", "/icon/1.png", "/icon/2.png", "/icon/3.png"})
        server.Serve(path, testnet::Reply{503, "text/plain", "maintenance"});
    // The earlier half already made requests, so only growth beyond this number proves that the
    // server was asked again.
    int before = int(server.Requests().size());
    MoreGameData* data = MakeCatalogue(server.Url("/catalogue.xml"));
    MoreGames_Loading* panel = MakePanel();
    ASSERT_TRUE(RunUntil([&] { return panel->hasData && data->Settled(); }));
    EXPECT_EQ(data->ElementLength, 4);
    // The icons count as present although the server refused them, because their stored copies
    // were used.
    EXPECT_TRUE(data->HasIcon(0) && data->HasIcon(3));
    EXPECT_GT(int(server.Requests().size()), before) << "it did ask the server first";
}

TEST(MoreGamesRules, TheOnlyGameWithTheProductsNameStaysFeaturedAfterThirtyOnePicks) {
    app::RegisterAllTypes();
    eng::World world;
    eng::GameObject* go = world.CreateObject("Catalogue");
    // The object stays inactive for the whole test, so the catalogue loads nothing and works on
    // the fields filled in below.
    go->SetActive(false);
    auto* d = go->AddComponent<MoreGameData>();
    const std::string product = eng::Application::productName();
    ASSERT_GT(product.size(), 10u);
    // The lists run in parallel: index i is the same game in each, so all must have the length
    // given by ElementLength. A filled MoreGameTexture stands for an icon that arrived, a default
    // one for a picture that did not.
    auto fill = [&](std::vector<std::string> names) {
        d->ElementLength = int(names.size());
        d->GameName = names;
        d->Icons.assign(names.size(), MoreGameTexture{1, 4, 4});
        d->ScreenShots_Saved.assign(names.size(), MoreGameTexture{});
        d->PlayStoreLink.assign(names.size(), "https://store.example.invalid/x");
        d->RattingNum.assign(names.size(), "3");
    };
    // Three titles that resemble the product's name: the same, the first twelve characters, and a
    // longer one.
    for (const std::string& title : {product, product.substr(0, 12), product + " Deluxe Edition"}) {
        fill({title});
        d->SetGameIndex();
        EXPECT_EQ(d->gameIndex, 0) << title;
        // The pick is repeated while it lands on a game that looks like our own. With a single
        // game each repeat gives index 0 again, so this limit is what ends the search, and the
        // game is then kept.
        EXPECT_EQ(d->gameRandomCount, 30) << title << ": one pick and thirty more";
        EXPECT_TRUE(d->IsReady());
    }
    // Beside another game, ours is (almost surely) passed over.
    eng::Random::Seed(3);
    fill({product, "Harbour Siege"});
    d->SetGameIndex();
    // Index 0 would remain only if the first pick and all thirty repeats landed on it.
    EXPECT_EQ(d->gameIndex, 1);
    // A rating of "3" fills the star bar to 0.6; the panel's record has the rest of the game.
    MoreGamesLoadingData rec = d->LoadingData();
    EXPECT_FLOAT_EQ(rec.rateValue, 0.6f);
    EXPECT_EQ(rec.title, "Harbour Siege");
    EXPECT_NE(rec.icon, nullptr);
    EXPECT_EQ(rec.splash, nullptr) << "a missing screenshot gives no splash, not a broken one";
    // With no icon at all nothing is ready, so nothing is featured.
    fill({"A", "B"});
    // Replaces the icons that fill has just set, so both games have names and links but no icon.
    d->Icons.assign(2, MoreGameTexture{});
    d->SetGameIndex();
    EXPECT_FALSE(d->IsReady());
}

TEST(MoreGamesRules, RatingsAndSelfPromotionCountAreReadSafely) {
    struct Case { const char* text; float fill; };
    const Case cases[] = {{"4.5", 0.9f}, {"3", 0.6f}, {" 5 ", 1.f}, {"0", 0.f}, {"-2", 0.f}, {"9", 1.f},
                          {"3,5", 0.f}, {"abc", 0.f}, {"NaN", 0.f}, {"inf", 0.f}, {"", 0.f}, {"4.5stars", 0.f}};
    // Spaces around the number are accepted, as in " 5 ", but letters after it are not: "4.5stars"
    // gives 0 and not 0.9. The words for infinity and not-a-number give 0 as well, so the bar is
    // always given a finite value.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(crosspromo::RatingFill(c.text), c.fill) << c.text;
    EXPECT_EQ(crosspromo::SameCharacterCount("Corventa", "Corventa: Hold the Line"), 8);
    // The comparison ends with the shorter name: the four letters of "Corv" are matched and the
    // rest of the longer name is ignored. An empty name therefore counts 0.
    EXPECT_EQ(crosspromo::SameCharacterCount("Corventa: Hold the Line", "Corv"), 4);
    EXPECT_EQ(crosspromo::SameCharacterCount("", "Corventa"), 0);
    // Only the first letter differs, so 8 - 1 = 7 positions match.
    EXPECT_EQ(crosspromo::SameCharacterCount("Xorventa", "Corventa"), 7) << "every matching position, not a prefix";
    // Names as shown: one line, bounded, never half a character.
    std::string longName = std::string(62, 'a') + "\xc3\xa9\xc3\xa9";  // "...éé": the cut falls inside the first é
    // The text is 62 + 2 + 2 = 66 bytes long. Byte 63 is the first half of an é, and since half a
    // character may not be kept, the result ends after 62.
    EXPECT_EQ(crosspromo::Printable(longName, 63), std::string(62, 'a'));
    // One byte more makes room for the whole first é, so the result is exactly 64 bytes.
    EXPECT_EQ(crosspromo::Printable(longName, 64), std::string(62, 'a') + "\xc3\xa9");
    EXPECT_EQ(crosspromo::Printable("Line\nBreak\tTab", 64), "Line Break Tab");
    auto p = crosspromo::ParseCatalogue("<MoreGames><Android><AccountName>A\nB</AccountName><Game><GameName>" +
                                        std::string(500, 'x') + "</GameName></Game></Android></MoreGames>");
    // Stops here if the text was not read, because the checks below rely on a game being present.
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.account, "A B");
    // The same rules apply while a catalogue is read: the 500 letters are cut to the limit, and
    // the line break in the account name became a space.
    EXPECT_EQ(p.games.at(0).name.size(), crosspromo::kMaxNameBytes);
}

TEST(MoreGamesLinks, OnlyWellFormedHttpsOpens) {
    struct Case { const char* url; bool opens; };
    const Case cases[] = {
        {"https://play.google.com/store/apps/details?id=com.corventa.other", true},
        {"http://play.google.com/store/apps/details?id=x", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"market://details?id=x", false},
        {"https://evil.example/a\"; rm -rf ~", false},
        {"https://evil.example/\x01", false},
        {"https://", false},
        {"", false},
    };
    // The one good address comes first and the refused ones after it, which the last check of this
    // test relies on.
    for (const Case& c : cases) EXPECT_EQ(eng::Application::OpenURL(c.url), c.opens) << c.url;
    // Well formed and https, so its length of more than 3000 characters is the only reason for
    // refusing it.
    EXPECT_FALSE(eng::Application::OpenURL("https://a.example/" + std::string(3000, 'a'))) << "too long";
    // A refused address is not recorded as opened: after nine refusals the first one is still the
    // last opened.
    EXPECT_EQ(eng::Application::lastOpenedUrl(), "https://play.google.com/store/apps/details?id=com.corventa.other");
}

TEST(MoreGamesHooks, TheBannerIsAskedForOnStartWhenAnAdsPackageIsThere) {
    app::RegisterAllTypes();
    // Counts the requests instead of showing a banner.
    struct Ads : BannerProvider {
        int shown = 0;
        void ShowBanner() override { ++shown; }
    } ads;
    eng::World world;
    world.CreateObject("NoAds")->AddComponent<SimpleBaner>();
    world.Step(1.f / 60);  // no package: nothing happens
    // The provider is shared by all banner components and not owned by them. It is set only after
    // the first object has had its frame.
    SimpleBaner::SetBannerProvider(&ads);
    world.CreateObject("Banner")->AddComponent<SimpleBaner>();
    world.Step(1.f / 60);
    // Exactly one request: the first object is still in the world, but its start has passed and it
    // does not ask again.
    EXPECT_EQ(ads.shown, 1);
    // The provider is a local variable, so the shared pointer is cleared before it goes out of
    // scope and cannot be used by a later test.
    SimpleBaner::SetBannerProvider(nullptr);
}
