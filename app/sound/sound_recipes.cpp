// Reading the sound recipes (assets/sounds/sounds.json). A sound with a fault is left out with a
// log line naming it and the fault; the others still load.
#include <cmath>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "app/sound/sound_synth.h"
#include "platform/json/json.h"
#include "platform/log.h"

namespace zorvex {

namespace {

// Thrown for a fault in a recipe and caught per sound. The text grows on the way up: readRecipe()
// adds the layer and parseSoundRecipes() the sound, as in: sound: sound win left out: layer 2:
// "freq" must be above 0.
struct Fault {
    std::string what;
};

// Members of one recipe object, checked as they are read.
class Members {
public:
    explicit Members(json object) : object_(std::move(object)) {}

    // Only an absent key gives the fallback; a value of the wrong kind is a fault, not a default.
    // Values that are not finite are refused because NaN would slip through range checks such as
    // length < 0 || length > 30, where both comparisons are false.
    double number(const char* key, double fallback) const {
        const int at = object_.indexOf(key);
        if (at < 0) return fallback;
        const json value = object_.value(static_cast<std::size_t>(at));
        if (value.type() != jsonType::_number || !std::isfinite(value.number_value()))
            throw Fault{std::string("\"") + key + "\" must be a number"};
        return value.number_value();
    }

    // An absent key gives nullopt instead of a fault, so the caller decides whether the text is
    // required.
    std::optional<std::string> text(const char* key) const {
        const int at = object_.indexOf(key);
        if (at < 0) return std::nullopt;
        const json value = object_.value(static_cast<std::size_t>(at));
        if (value.type() != jsonType::_string) throw Fault{std::string("\"") + key + "\" must be a text"};
        return value.string_value();
    }

    // Arrays are required: an absent key becomes a default json value, which fails the same type
    // test as a value of the wrong kind.
    json array(const char* key) const {
        const int at = object_.indexOf(key);
        const json value = at < 0 ? json() : object_.value(static_cast<std::size_t>(at));
        if (value.type() != jsonType::_array) throw Fault{std::string("\"") + key + "\" must be an array"};
        return value;
    }

private:
    json object_;
};

Wave waveNamed(const std::string& name) {
    static const std::pair<const char*, Wave> waves[] = {
        {"sine", Wave::Sine}, {"square", Wave::Square}, {"triangle", Wave::Triangle},
        {"saw", Wave::Saw},   {"noise", Wave::Noise}};
    // The match is exact, so "Sine" is refused while "sine" is found.
    for (const auto& [waveName, wave] : waves)
        if (name == waveName) return wave;
    throw Fault{"\"wave\" must be one of sine, square, triangle, saw, noise"};
}

SoundLayer readLayer(const json& object) {
    if (object.type() != jsonType::_object) throw Fault{"must be an object"};
    const Members m(object);
    SoundLayer layer;
    const std::optional<std::string> wave = m.text("wave");
    if (!wave) throw Fault{"\"wave\" is missing"};
    layer.wave = waveNamed(*wave);
    // Passing the field's present value as the fallback keeps the defaults in SoundLayer alone; a
    // key left out changes nothing.
    layer.start = m.number("start", layer.start);
    layer.length = m.number("length", layer.length);
    layer.freq = m.number("freq", layer.freq);
    layer.freqEnd = m.number("freqEnd", layer.freqEnd);
    layer.gain = m.number("gain", layer.gain);
    layer.attack = m.number("attack", layer.attack);
    layer.release = m.number("release", layer.release);
    layer.decay = m.number("decay", layer.decay);
    layer.cutoff = m.number("cutoff", layer.cutoff);
    layer.tremoloHz = m.number("tremoloHz", layer.tremoloHz);
    layer.tremoloDepth = m.number("tremoloDepth", layer.tremoloDepth);
    if (layer.start < 0) throw Fault{"\"start\" must not be negative"};
    // A length of 30 passes, while 0 and 30.5 are refused.
    if (!(layer.length > 0) || layer.length > 30) throw Fault{"\"length\" must be above 0 and at most 30 s"};
    // Noise is exempt, so a noise layer may leave out its frequency.
    if (layer.wave != Wave::Noise && !(layer.freq > 0)) throw Fault{"\"freq\" must be above 0"};
    return layer;
}

SoundRecipe readRecipe(const Members& m) {
    SoundRecipe recipe;
    recipe.length = m.number("length", recipe.length);
    recipe.gain = m.number("gain", recipe.gain);
    // Zero is accepted here, unlike for a layer.
    if (recipe.length < 0 || recipe.length > 30) throw Fault{"\"length\" must be 0 to 30 s"};
    if (recipe.gain < 0 || recipe.gain > 1) throw Fault{"\"gain\" must be 0 to 1"};
    const json layers = m.array("layers");
    if (layers.length() == 0) throw Fault{"\"layers\" is empty"};
    for (std::size_t i = 0; i < layers.length(); ++i) {
        try {
            recipe.layers.push_back(readLayer(layers.value(i)));
        } catch (const Fault& fault) {
            // The layer number counts from 1. Throwing again makes one faulty layer refuse the
            // whole sound, so no sound plays with a part missing.
            throw Fault{"layer " + std::to_string(i + 1) + ": " + fault.what};
        }
    }
    return recipe;
}

std::string& recipesFile() {
    static std::string file = "assets/sounds/sounds.json";
    return file;
}

// The optional tells "not read yet" from "read, but empty", so a file that failed to load is not
// read and reported again on each call.
std::optional<std::vector<SoundRecipe>>& loaded() {
    static std::optional<std::vector<SoundRecipe>> recipes;
    return recipes;
}

}  // namespace

std::vector<SoundRecipe> parseSoundRecipes(std::string_view text) {
    std::vector<SoundRecipe> recipes;
    json root;
    try {
        root = json::JSONParse(text);
    } catch (const JsonError& error) {
        Log::error(std::string("sound: the sound recipes are not valid JSON: ") + error.what());
        return recipes;
    }
    const json sounds = root.type() == jsonType::_object && root.has("sounds")
                            ? root.value(static_cast<std::size_t>(root.indexOf("sounds")))
                            : json();
    if (sounds.type() != jsonType::_array) {
        Log::error("sound: the sound recipes have no \"sounds\" array");
        return recipes;
    }
    std::set<std::string> names;
    for (std::size_t i = 0; i < sounds.length(); ++i) {
        const json entry = sounds.value(i);
        // Until the name is known the log uses the position: the third entry is "#3".
        std::string name = "#" + std::to_string(i + 1);
        try {
            if (entry.type() != jsonType::_object) throw Fault{"must be an object"};
            const Members m(entry);
            const std::optional<std::string> given = m.text("name");
            if (!given || given->empty()) throw Fault{"\"name\" is missing"};
            name = *given;
            if (names.contains(name)) throw Fault{"a sound of that name came before"};
            SoundRecipe recipe = readRecipe(m);
            recipe.name = name;
            // The name is taken only once its recipe has been read, so a faulty "win" does not
            // block a correct "win" further down. Of two correct ones, the first is kept.
            names.insert(name);
            recipes.push_back(std::move(recipe));
        } catch (const Fault& fault) {
            Log::error("sound: sound " + name + " left out: " + fault.what);
        }
    }
    return recipes;
}

std::vector<SoundRecipe> loadSoundRecipes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Log::error("sound: cannot read the sound recipes " + file);
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parseSoundRecipes(text.str());
}

void setSoundRecipesFile(std::string file) {
    recipesFile() = std::move(file);
    // Destroys the list, so references obtained from soundRecipes() before this call must no
    // longer be used. The new file is read at the next soundRecipes() call.
    loaded().reset();
}

const std::vector<SoundRecipe>& soundRecipes() {
    if (!loaded()) loaded() = loadSoundRecipes(recipesFile());
    return *loaded();
}

}  // namespace zorvex
