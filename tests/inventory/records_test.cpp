// Item records: stock rules, what survives a restart, purchases, and the content check.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "inventory_fixture.h"
#include "platform/engine/settings.h"

namespace invtest {
namespace {

// Records made by hand, without the inventory screen.
class RecordsTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        RegisterInventoryTypes();
    }
    // The picked and purchased flags keep their defaults, so a test can see which calls change
    // them.
    static Details Record(InventoryType t, float amount, float pick, int price = 150) {
        Details d;
        d.type = t;
        d.amount = amount;
        d.pickAmount = pick;
        d.priceInCash = price;
        d.ivSprite = ui::sprites::Get("health");
        return d;
    }
    // The asset as a new start of the game would load it.
    InventoryDetail* LoadAsNewStart() {
        // Both the cached assets and the open store are dropped, so the values that come back are
        // the authored ones plus what was really stored, not an object left in memory.
        eng::Assets::Clear();
        eng::StoredSettings::Close();
        return eng::Assets::Get<InventoryDetail>("InventoryDetail");
    }
};

TEST_F(RecordsTest, StockNeverGoesBelowZeroForAnyKind) {
    InventoryDetail inv;
    inv.ivList = {Record(InventoryType::Health, 20, 25), Record(InventoryType::Drinks, 5, 30)};
    // The amount passed in is what gets added, not the record's pickAmount of 25: 20 + 30 = 50.
    inv.PickItem(InventoryType::Health, 30);
    EXPECT_FLOAT_EQ(inv.getCurrentDetail(InventoryType::Health)->amount, 50);
    EXPECT_TRUE(inv.getCurrentDetail(InventoryType::Health)->picked);
    // 50 - 60 would be -10, and the stock has to stop at 0.
    inv.UseItem(InventoryType::Health, 60);
    EXPECT_FLOAT_EQ(inv.getCurrentDetail(InventoryType::Health)->amount, 0) << "a kind with no slot is clamped too";
    inv.UseItem(InventoryType::Drinks, 30);
    EXPECT_FLOAT_EQ(inv.getCurrentDetail(InventoryType::Drinks)->amount, 0);
    // The use before this asked for 30 with only 5 in stock. Had the missing 25 been kept as a
    // debt, this pick would end at 5 instead of 30.
    inv.PickItem(InventoryType::Drinks, 30);
    EXPECT_FLOAT_EQ(inv.getCurrentDetail(InventoryType::Drinks)->amount, 30) << "a later pick is not eaten by a debt";
    inv.PickItem(InventoryType::M4, 60);  // no record: nothing, no crash
    EXPECT_EQ(inv.getCurrentDetail(InventoryType::M4), nullptr);
}

TEST_F(RecordsTest, PicksAndPurchasesSurviveARestartAndTheAssetGivesFirstRunValues) {
    InventoryDetail* first = eng::Assets::Get<InventoryDetail>("InventoryDetail");
    ASSERT_NE(first, nullptr);
    const float authoredHealth = first->getCurrentDetail(InventoryType::Health)->amount;
    // Loading alone must not write the store, or the authored first-run values would be fixed as a
    // save before the player did anything.
    EXPECT_FALSE(eng::StoredSettings::HasKey(InventoryDetail::kStoreKey)) << "nothing saved before a change";
    first->PickItem(InventoryType::MP5, 60);
    // This writes the field directly and saves nothing by itself. The use of Health that follows
    // changes the records through a method, so it must stay after this line for the flag to reach
    // the store.
    first->getCurrentDetail(InventoryType::Sniper)->purchased = true;
    first->UseItem(InventoryType::Health, 10);

    InventoryDetail* again = LoadAsNewStart();
    EXPECT_TRUE(again->getCurrentDetail(InventoryType::MP5)->picked);
    EXPECT_FLOAT_EQ(again->getCurrentDetail(InventoryType::MP5)->amount, 60);
    EXPECT_TRUE(again->getCurrentDetail(InventoryType::Sniper)->purchased);
    // With the authored Health of 25 this is 15, so the saved stock wins over the asset's value.
    EXPECT_FLOAT_EQ(again->getCurrentDetail(InventoryType::Health)->amount, authoredHealth - 10);
    // Unpicked, unowned, empty records are marked not picked when the asset loads.
    EXPECT_FALSE(again->getCurrentDetail(InventoryType::Bomb)->picked);
}

TEST_F(RecordsTest, AnUnreadableSaveIsKeptAsideAndTheAuthoredItemsAreUsed) {
    // Three ways to fail: text that is not JSON, JSON whose items are not a list, and a
    // well-formed list with an amount out of range.
    const char* broken[] = {"{not json", "{\"items\": 3}", "{\"items\": [{\"type\": \"Health\", \"amount\": -5, "
                                                          "\"picked\": true, \"purchased\": false}]}"};
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        eng::StoredSettings::SetString(InventoryDetail::kStoreKey, text);
        eng::Log::ClearCaptured();
        InventoryDetail* d = LoadAsNewStart();
        ASSERT_NE(d, nullptr);
        // 25 is the authored amount. For the third text this shows that the save is rejected as a
        // whole, since repairing the -5 alone would give 0.
        EXPECT_FLOAT_EQ(d->getCurrentDetail(InventoryType::Health)->amount, 25);
        // The rejected text is kept word for word under the store key with ".broken" added, so a
        // player's data is not lost to the fallback.
        EXPECT_EQ(eng::StoredSettings::GetString(std::string(InventoryDetail::kStoreKey) + ".broken"), text);
        EXPECT_TRUE(eng::Log::Seen("cannot be read"));
    }
}

TEST_F(RecordsTest, BuyingNeedsThePriceAndChangesNeitherPurchasedNorPicked) {
    MainMenuManager* profile = eng::Assets::Get<MainMenuManager>("MainMenuManager");
    InventoryDetail* d = eng::Assets::Get<InventoryDetail>("InventoryDetail");
    Details& health = *d->getCurrentDetail(InventoryType::Health);
    const float before = health.amount;
    struct Case { int cash; bool bought; int cashAfter; };
    // The price is 150: one short is refused, the exact sum is accepted and leaves 0, and 400
    // leaves 250.
    for (Case c : {Case{149, false, 149}, Case{150, true, 0}, Case{400, true, 250}}) {
        SCOPED_TRACE(c.cash);
        profile->mainMenuDetails.totalCash = c.cash;
        // The record and the profile are shared by all the cases, so cash, stock and the picked
        // flag are set afresh each time.
        health.amount = before;
        health.picked = false;
        EXPECT_EQ(d->BuyWithCash(InventoryType::Health, profile), c.bought);
        EXPECT_EQ(profile->GetTotalCashCount(), c.cashAfter);
        EXPECT_FLOAT_EQ(health.amount, before + (c.bought ? health.pickAmount : 0));
        EXPECT_FALSE(health.picked);
        EXPECT_FALSE(health.purchased);
    }
    // Without a profile there is no cash to take, so the purchase is refused.
    EXPECT_FALSE(d->BuyWithCash(InventoryType::Health, nullptr));
}

TEST_F(RecordsTest, AFailedPurchaseTransactionLeavesCashAndStockAsTheyWere) {
    MainMenuManager* profile = eng::Assets::Get<MainMenuManager>("MainMenuManager");
    profile->addCash(500);
    // The stored text after the deposit is the state that the abandoned transaction has to bring
    // back exactly.
    const std::string savedProfile = eng::StoredSettings::GetString(MainMenuManager::kProfileKey);
    {
        // The inner braces matter: the rollback happens when tx goes out of scope, and the checks
        // below must run after that.
        eng::StoredSettings::Transaction tx;
        profile->consumeCash(100);
        eng::StoredSettings::SetString(InventoryDetail::kStoreKey, "changed");
        // Left without Commit: undone on disk and in memory.
    }
    EXPECT_EQ(eng::StoredSettings::GetString(MainMenuManager::kProfileKey), savedProfile);
    // This key did not exist before the transaction, so undoing it means removing the key, not
    // leaving an empty value.
    EXPECT_FALSE(eng::StoredSettings::HasKey(InventoryDetail::kStoreKey));
    // The checks above read the open store. Closing it makes the same two checks read what is on
    // disk.
    eng::StoredSettings::Close();
    EXPECT_EQ(eng::StoredSettings::GetString(MainMenuManager::kProfileKey), savedProfile);
    EXPECT_FALSE(eng::StoredSettings::HasKey(InventoryDetail::kStoreKey));
}

// A buyer killed at random moments: every store it leaves has the cash and the stock of the same
// purchase count, and no purchase it was told had landed is lost.
TEST_F(RecordsTest, APurchaseLandsWholeOrNotAtAllWhenTheProcessIsKilled) {
    // Large enough that the buyer is still buying when it is killed, rather than stopping for lack
    // of cash.
    constexpr int kStartCash = 1000000;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        eng::StoredSettings::Close();
        // Each round starts from the authored stock, so purchases of earlier rounds do not enter
        // the count.
        eng::StoredSettings::DeleteAll();
        // The pipe carries plain ints from the buyer to the test: first 0 for ready, then the
        // number of each purchase after it has returned.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            // The child inherits the parent's cached assets and store state through fork, so it
            // drops them and loads its own.
            eng::Assets::Clear();
            eng::StoredSettings::Close();
            MainMenuManager* profile = eng::Assets::Get<MainMenuManager>("MainMenuManager");
            InventoryDetail* d = eng::Assets::Get<InventoryDetail>("InventoryDetail");
            profile->mainMenuDetails.totalCash = kStartCash;
            profile->Save();
            int ready = 0;  // the cash is on disk: purchases start now
            // The child leaves only through _exit, so it never runs the rest of the test or the
            // parent's exit handlers. Code 4 means the pipe failed, code 3 a refused purchase.
            if (write(fds[1], &ready, sizeof ready) != sizeof ready) _exit(4);
            for (int n = 1;; ++n) {
                if (!d->BuyWithCash(InventoryType::Drinks, profile)) _exit(3);
                // The number is sent only after BuyWithCash has returned, which makes it a promise
                // that this purchase is stored.
                if (write(fds[1], &n, sizeof n) != sizeof n) _exit(4);
            }
        }
        // The parent must close its copy of the write end, or the read loop after the kill would
        // wait forever for the end of the data.
        close(fds[1]);
        // Numbers already written stay readable after the buyer's death, so draining the pipe
        // leaves in last the newest purchase reported, or 0 if none was.
        int last = -1, n = 0;
        ASSERT_EQ(read(fds[0], &last, sizeof last), ssize_t(sizeof last)) << "the buyer never started";
        // The delay grows by 37 ms a round, from 20 ms to 205 ms, so the kill falls at different
        // points of the buyer's work.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 37 * round));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        while (read(fds[0], &n, sizeof n) == sizeof n) last = n;
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the buyer stopped by itself: " << WEXITSTATUS(status);

        InventoryDetail* d = LoadAsNewStart();
        MainMenuManager* profile = eng::Assets::Get<MainMenuManager>("MainMenuManager");
        const Details& drinks = *d->getCurrentDetail(InventoryType::Drinks);
        // Stock is turned back into a purchase count, which relies on the authored Drinks amount
        // being 0. Adding 0.5 rounds to the nearest whole, so a quotient of 6.9999 still counts as
        // 7.
        const int bought = int(drinks.amount / drinks.pickAmount + 0.5f);
        EXPECT_GE(bought, last);
        // The kill can fall after a purchase is stored but before its number is sent. With 7
        // reported, 7 or 8 purchases are both correct, while 6 would be a lost one.
        EXPECT_LE(bought, last + 1);
        // The cash is checked against the count taken from the stock, so a store with one half of
        // a purchase fails even when that count is in range.
        EXPECT_EQ(profile->GetTotalCashCount(), kStartCash - bought * drinks.priceInCash)
            << "cash and stock come from different purchases";
    }
}

TEST_F(RecordsTest, TheContentCheckNamesEveryProblemOfTheItemRecords) {
    // The shipped content has to pass first. The message is evaluated only when the check fails,
    // so front() is not called on an empty list.
    EXPECT_TRUE(CheckInventoryContent().empty()) << CheckInventoryContent().front();
    struct Case { const char* what; void (*spoil)(Details&); const char* message; };
    const Case cases[] = {
        {"price", [](Details& d) { d.priceInCash = -1; }, "priceInCash -1 is outside"},
        {"amount", [](Details& d) { d.amount = -3; }, "amount is outside"},
        {"pick", [](Details& d) { d.pickAmount = 0; }, "pickAmount must be above 0"},
        {"icon", [](Details& d) { d.ivSprite = ui::sprites::Get("no_such_icon"); }, "does not exist"},
        {"none", [](Details& d) { d.ivSprite = nullptr; }, "no icon"},
        {"kind", [](Details& d) { d.type = InventoryType::Health; }, "no record for the kind Drinks"},
    };
    InventoryDetail* authored = eng::Assets::Get<InventoryDetail>("InventoryDetail");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InventoryDetail d;
        // The records are copied, so each case spoils only its own copy and the next one starts
        // from intact values.
        d.ivList = authored->ivList;
        c.spoil(*d.getCurrentDetail(InventoryType::Drinks));
        auto problems = d.Validate("items.json");
        bool found = false;
        // One spoiled field may raise several problems, so the expected text is looked for in all
        // of them. Turning Drinks into Health, for example, also leaves two Health records.
        for (auto& p : problems) found = found || p.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << (problems.empty() ? "no problem reported" : problems.front());
    }
}

}  // namespace
}  // namespace invtest
