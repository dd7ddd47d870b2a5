/*
 * Keeps one process-wide share sheet through a service slot that starts with NoShareSheet, and
 * turns results into log words.
 */
#include "platform/share_sheet.h"

#include "platform/service_slot.h"

namespace zorvex {

using ShareSheetSlot = ServiceSlot<ShareSheet, NoShareSheet>;

const char* ShareResultName(ShareResult result) {
    switch (result) {
        case ShareResult::Completed: return "Completed";
        case ShareResult::Cancelled: return "Cancelled";
        case ShareResult::Unavailable: return "Unavailable";
    }
    // Reached only by a value outside the enum, which then also reads as Unavailable.
    return "Unavailable";
}

ShareSheet& ShareSheet::current() { return ShareSheetSlot::current(); }
std::shared_ptr<ShareSheet> ShareSheet::install(std::shared_ptr<ShareSheet> sheet) {
    return ShareSheetSlot::install(std::move(sheet));
}

}  // namespace zorvex
