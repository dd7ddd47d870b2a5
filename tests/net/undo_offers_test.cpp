// The undo shop's offers: the feed's packs joined with what the store reported.
#include "net/iap/undo_offers.h"

#include <gtest/gtest.h>

namespace zorvex {
namespace {

// Appends the entries one by one in the order written, because the tests compare the offers with
// that order.
PayloadProducts packs(std::vector<std::pair<std::string, std::vector<std::string>>> entries) {
    PayloadProducts p;
    for (auto& [key, ids] : entries) p.undos.appendNew(key, ids);
    return p;
}

TEST(UndoOffers, FollowTheFeedsOrderAndKeepOnlyWhatTheStoreSells) {
    // Pack 15 names two products and the store sells both. The first one listed decides the offer,
    // so the price must be $2.99 and not the $9.99 of the old product.
    const PayloadProducts feed = packs({{"15", {"undos.15", "undos.15.old"}},
                                        {"5", {"undos.5"}},
                                        {"40", {"undos.40"}},     // the store does not know it
                                        {"ten", {"undos.ten"}},   // not a pack size
                                        {"0", {"undos.zero"}},    // nor this
                                        {"3", {}}});              // no product at all
    // The store lists 5 before 15, the reverse of the feed, so an offer order of 15, 5 can only
    // come from the feed. It also sells undos.ten and undos.zero, which leaves their keys as the
    // only reason to drop them.
    const std::vector<BillingProduct> store{{"undos.5", "5 Undos", "$0.99", "USD", 990000},
                                            {"undos.15", "15 Undos", "$2.99", "USD", 2990000},
                                            {"undos.ten", "?", "$1.00", "USD", 1000000},
                                            {"undos.zero", "?", "$1.00", "USD", 1000000},
                                            {"undos.15.old", "old", "$9.99", "USD", 9990000}};
    const std::vector<UndoItem> offers = UndoOffers(feed, store);
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[0].productId, "undos.15");
    EXPECT_EQ(offers[0].quantity, 15);
    EXPECT_EQ(offers[0].price, "$2.99");
    EXPECT_EQ(offers[1].productId, "undos.5");
    EXPECT_EQ(offers[1].quantity, 5);
    // The store is asked about every pack's first product.
    EXPECT_EQ(UndoProductIds(feed), (std::vector<std::string>{"undos.15", "undos.5", "undos.40", "undos.ten", "undos.zero"}));
    // The ids to ask for are not filtered by pack size: "ten" and "0" are among them, and only
    // pack 3, which names no product, is absent.
    EXPECT_TRUE(UndoOffers(feed, {}).empty()) << "no store list: an empty shop";
}

TEST(UndoOffers, AFeedsPacksInItsOrderWithTheStoresPrices) {
    PayloadProducts feed;
    // Here the feed is filled through operator[], and the order of these assignments is the order
    // expected of the offers.
    feed.undos["15"] = {"pack.15", "pack.15.old"};
    feed.undos["5"] = {"pack.5"};
    feed.undos["40"] = {"pack.40"};   // the store does not sell it
    feed.undos["many"] = {"pack.x"};  // no count
    feed.undos["3"] = {};
    // The old product stands ahead of pack.15 in the store's list, so taking the first store entry
    // that matches any of the pack's ids would give $1.99 instead of $2.99.
    const std::vector<BillingProduct> store = {
        {"pack.5", "5 Undos", "$0.99", "USD", 990000}, {"pack.15.old", "", "$1.99", "USD", 0},
        {"pack.15", "15 Undos", "$2.99", "USD", 2990000}, {"pack.x", "", "$9", "USD", 0}};
    const std::vector<UndoItem> offers = UndoOffers(feed, store);
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[0].productId, "pack.15");
    EXPECT_EQ(offers[0].quantity, 15);
    EXPECT_EQ(offers[0].price, "$2.99");
    EXPECT_EQ(offers[1].productId, "pack.5");
    EXPECT_EQ(offers[1].quantity, 5);
    EXPECT_TRUE(UndoOffers(feed, {}).empty()) << "no product list loaded";
    EXPECT_TRUE(UndoOffers(GamePayload{}, store).empty()) << "no feed";
    GamePayload game;
    // The config starts out empty and must be created before products can be put into it. The
    // GamePayload{} above has none and yields no offers.
    game.config.emplace();
    game.config->products = feed;
    EXPECT_EQ(UndoOffers(game, store).size(), 2u) << "the game feed's packs";
}

}  // namespace
}  // namespace zorvex
