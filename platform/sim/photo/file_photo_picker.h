#pragma once
// The photo album's test mode: the "album" holds one picture file, given on the command line
// or in the settings; a pick chooses it in the next frame, or is cancelled when no file is set
// or it is gone. Tests may script a cancel.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/photo_picker.h"
#include "platform/sim/next_frame_queue.h"

namespace zorvex::sim {

class FilePhotoPicker final : public PhotoPicker {
public:
    FilePhotoPicker(Engine& engine, std::filesystem::path file);

    void setFile(std::filesystem::path file) { file_ = std::move(file); }
    // The next pick is closed without a choice.
    void scriptCancel() { cancelNext_ = true; }

    void pick(std::string_view title) override;

    std::vector<std::string> titles;  // the title of every pick

private:
    std::filesystem::path file_;
    bool cancelNext_ = false;
    NextFrameQueue queue_;
};

}  // namespace zorvex::sim
