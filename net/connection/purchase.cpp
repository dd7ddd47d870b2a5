// Buying an undo pack: the store purchase, the server's validation, then the user record.
#include <memory>

#include "game/session/game.h"
#include "net/connection/connection.h"
#include "net/iap/iap.h"
#include "net/iap/undo_item.h"
#include "platform/log.h"

namespace zorvex {

void Connection::Purchase(UndoItem item, std::function<void(bool)> done) {
    auto finish = [done](bool ok) {
        if (done) done(ok);
    };
    IAP::PurchaseProduct(item.productId, [item, finish](std::optional<ProductPurchased> purchased) {
        // A cancelled or failed store purchase ends here; the server hears nothing of it.
        if (!purchased) {
            finish(false);
            return;
        }
        ProductPurchased product = *purchased;
        ValidatePurchase(product, [item, product, finish](ConnectionResponse validated) {
            if (!validated.hasData()) {
                ConnectionEffects::current().ShowSimpleDialog(
                    "Purchase", validated.message.value_or(MSG_PURCHASE_PROBLEM), [] { ConnectionEffects::current().PlayClick(); },
                    std::nullopt, 0);
                finish(false);
                return;
            }
            // The server has credited the pack: acknowledge it, so the store's purchase moves on
            // to being consumed and the pack can be bought again in this run.
            IAP::FinishTransaction(product, true);
            Game::setUserUndos(Game::userUndos() + item.quantity);
            GetUserInfo([finish](ConnectionResponse user) {
                if (user.hasData()) {
                    fetchResponse(std::move(user));
                } else {
                    Log::log("purchase: the user record did not refresh: " + user.message.value_or(""));
                }
                finish(true);
            });
        });
    });
}

}  // namespace zorvex
