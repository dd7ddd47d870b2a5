/*
 * Lets the scenes run without a window by measuring text from a table. A HeadlessUi installs its
 * metrics before it attaches the scenes to the engine, and puts the previous ones back when it is
 * destroyed.
 */
#include "platform/sim/headless_ui.h"

#include "platform/engine.h"
#include "platform/scene/art.h"

#include <array>

namespace zorvex::sim {

namespace {
// Printable ASCII, from the space on.
constexpr std::array<short, 95> kAdvance = {
    293, 288, 273, 717, 636, 859, 731, 156, 273, 273, 381, 547, 245, 391, 238, 469,
    578, 393, 588, 599, 653, 629, 581, 547, 581, 581, 195, 195, 547, 508, 547, 547,
    1094, 703, 723, 777, 783, 700, 625, 777, 871, 304, 626, 667, 642, 982, 830, 921,
    623, 921, 632, 688, 661, 845, 737, 938, 716, 670, 742, 321, 469, 321, 469, 469,
    273, 675, 703, 601, 703, 621, 367, 675, 683, 302, 287, 569, 300, 938, 682, 675,
    703, 703, 486, 543, 401, 682, 548, 728, 557, 539, 540, 391, 391, 391, 469,
};
constexpr float kOther = 620;  // anything beyond ASCII
}  // namespace

// "AB" at size 10 measures (703 + 723) / 1000 * 10 = 14.26. Control characters add no width, and
// bold and italic make no difference.
float TableFontMetrics::measure(std::string_view utf8, float size, bool, bool) const {
    float units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c >= 32 && c < 127) units += kAdvance[c - 32];
        else if (c >= 0x80) units += kOther;
        // Steps over the whole UTF-8 sequence, so a multi-byte character is counted once.
        i += static_cast<std::size_t>(scene::utf8SequenceLength(c));
    }
    return units / 1000.f * size;
}

HeadlessUi::HeadlessUi(Engine& engine) : previousMetrics_(scene::installedFontMetrics()), automation_(scenes_, &engine) {
    scene::setFontMetrics(&metrics_);
    scene::ArtLibrary::shared();  // picture sizes for layout
    scenes_.attach(engine);
}

HeadlessUi::~HeadlessUi() {
    // Metrics that someone else installed in the meantime are left alone.
    if (scene::installedFontMetrics() == &metrics_) scene::setFontMetrics(previousMetrics_);
}

}  // namespace zorvex::sim
