/*
 * Runs the showcase screen: it binds the layout's widgets, fills a ranked list and answers the
 * buttons, the name field and the sound toggle. awake looks up the children and subscribes the
 * handlers, and start then adds the opening rows. Both start and the Challenge button build rows
 * through addRow, which copies the template node found in awake.
 */
#include "tools/zorvex-view/demo_control.h"

#include "platform/scene/layout_file.h"

namespace zorvex::view {

using namespace scene;

namespace {
// The button needs an Image of its own and a child called Label with a Text; both are used without
// a check.
void label(Node& button, const std::string& text, Color color) {
    button.getComponent<Image>()->color = color;
    button.find("Label").getComponent<Text>()->setText(text);
}
}  // namespace

void DemoControl::registerType() { ComponentRegistry::addController<DemoControl>("DemoControl"); }

void DemoControl::awake() {
    title_ = bindChild(kTitle)->getComponent<Text>();
    body_ = bindChild(kBody)->getComponent<Text>();
    soundLabel_ = bindChild(kSoundLabel)->getComponent<Text>();
    name_ = bindChild(kName)->getComponent<InputField>();
    rowTemplate_ = bindChild(kRow);

    Node& play = *bindChild(kPlay);
    Node& challenge = *bindChild(kChallenge);
    Node& settings = *bindChild(kSettings);
    label(play, "Play", Color::rgba8(102, 255, 10));
    label(challenge, "Challenge", Color::rgba8(21, 235, 255));
    label(settings, "Settings", Color::rgba8(236, 193, 0));

    // The handlers capture this, so they must not outlive the controller; events_ holds their
    // tokens.
    events_ += play.getComponent<Button>()->onClick.subscribe([this] {
        const std::string who = name_->text().empty() ? std::string("player") : name_->text();
        title_->setText("Hi, " + who + "!");
    });
    events_ += challenge.getComponent<Button>()->onClick.subscribe([this] {
        ++challenges_;
        // Ranks continue after the opening rows: the first press adds rank 8 + 1 = 9 as Challenger
        // 1.
        addRow(kRows + challenges_, "Challenger " + std::to_string(challenges_), 0);
    });
    events_ += settings.getComponent<Button>()->onClick.subscribe(
        [this] { body_->setText("<b>Settings</b> open here.\n<size=80%>Tap <color=#2AAFFF>Play</color> to start a round.</size>"); });
    events_ += bindChild(kSound)->getComponent<Toggle>()->onValueChanged.subscribe(
        [this](bool on) { soundLabel_->setText(on ? "Sound effects on" : "Sound effects off"); });
}

void DemoControl::start() {
    static const char* names[kRows] = {"Alice", "Bongani", "Chen Wei", "Dolores", "Emeka", "Fatima", "Gustavo", "Hana"};
    // Scores fall by 85 a row, from 1000 at rank 1 to 1000 - 7 * 85 = 405 at rank 8.
    for (int i = 0; i < kRows; ++i) addRow(i + 1, names[i], 1000 - i * 85);
}

void DemoControl::addRow(int rank, const std::string& name, int score) {
    Node& row = instantiate(*rowTemplate_);
    row.setName("Row" + std::to_string(rank));
    row.find("Rank").getComponent<Text>()->setText(std::to_string(rank));
    row.find("Name").getComponent<Text>()->setText(name);
    row.find("Score").getComponent<Text>()->setText(std::to_string(score) + " <sprite=coin>");
    // Activated last, once the texts are set, so the copy shows even if the template is inactive.
    row.setActive(true);
}

}  // namespace zorvex::view
