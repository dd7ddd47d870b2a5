/*
 * Answers a pick with the configured file or a cancel, settled during the call and raised later
 * through the queue.
 */
#include "platform/sim/photo/file_photo_picker.h"

#include <system_error>

#include "platform/log.h"

namespace zorvex::sim {

FilePhotoPicker::FilePhotoPicker(Engine& engine, std::filesystem::path file) : file_(std::move(file)), queue_(engine) {}

void FilePhotoPicker::pick(std::string_view title) {
    titles.emplace_back(title);
    const bool cancel = cancelNext_;
    // Cleared by every pick, so a scripted cancel applies once.
    cancelNext_ = false;
    std::error_code ec;
    // With an error code, a missing file gives false instead of an exception.
    const bool present = !file_.empty() && std::filesystem::is_regular_file(file_, ec);
    if (!cancel && !present) Log::warning("photo album: no picture file to choose (--photo FILE)");
    const std::string path = file_.string();
    queue_.later([this, choose = !cancel && present, path] {
        if (choose) {
            pickedEvent.raise(path);
        } else {
            cancelledEvent.raise();
        }
    });
}

}  // namespace zorvex::sim
