/*
 * Maps JSON documents onto two probe structs and back, pinning down the conversions, the failures
 * and the exact output text. The field lists below tie JSON names to members, and the same lists
 * serve reading, populating and writing. Failure tests look at the path carried by the exception
 * as well as its type. The last tests pass a text-replacing converter through the mapper settings
 * and then call that converter directly.
 */
#include "platform/json/mapper.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/replacing_string_converter.h"

namespace zorvex {

// Defaulted equality lets the tests compare whole nested objects, as the full read and the round
// trip do.
struct MapperInner {
    std::int32_t id = 0;
    std::vector<std::string> items;
    bool operator==(const MapperInner&) const = default;
};

// Binds each JSON name to a member. The order of these calls is also the order in which the
// members are written, so moving a line changes the text the writing test expects.
ZORVEX_FIELDS(MapperInner) {
    v("id", r.id);
    v("items", r.items);
}

struct MapperProbe {
    // Starts at 7, and text at "default", so that a member left alone can be told from one reset
    // to zero or to an empty text.
    std::int32_t count = 7;
    std::int64_t big = 0;
    float ratio = 0;
    double precise = 0;
    bool flag = false;
    std::string text = "default";
    std::optional<std::string> maybeText;
    std::optional<std::int32_t> maybeCount;
    std::vector<std::int32_t> numbers;
    std::map<std::string, std::int32_t> byName;
    OrderedMap<std::string> ordered;
    MapperInner inner;
    std::optional<MapperInner> maybeInner;
    json raw;
};

ZORVEX_FIELDS(MapperProbe) {
    v("count", r.count);
    v("big", r.big);
    v("ratio", r.ratio);
    v("precise", r.precise);
    v("flag", r.flag);
    v("text", r.text);
    v("maybeText", r.maybeText);
    v("maybeCount", r.maybeCount);
    v("numbers", r.numbers);
    v("byName", r.byName);
    v("ordered", r.ordered);
    v("inner", r.inner);
    v("maybeInner", r.maybeInner);
    v("raw", r.raw);
}

TEST(Mapper, ReadsEveryMemberKindWithCaseInsensitiveNames) {
    // Mixes the case of several names on purpose. "unknown" has no matching field, and its whole
    // nested value must be skipped without disturbing the members around it.
    const auto p = JsonMapper::fromText<MapperProbe>(R"({
        "COUNT": 3, "Big": 9007199254740993, "ratio": 0.25, "precise": 1.5, "FLAG": true,
        "text": "hello", "maybetext": "there", "maybeCount": 4, "numbers": [1, 2, 3],
        "byName": {"b": 2, "a": 1}, "ordered": {"z": "last?", "a": "no, first"},
        "inner": {"ID": 11, "items": ["x", "y"]}, "maybeInner": {"id": 12},
        "raw": {"any": [1, "thing"]}, "unknown": {"ignored": [true]}
    })");
    EXPECT_EQ(p.count, 3);
    EXPECT_EQ(p.big, 9007199254740992);  // the JSON number is a double: 2^53 + 1 is not representable
    EXPECT_FLOAT_EQ(p.ratio, 0.25f);
    EXPECT_DOUBLE_EQ(p.precise, 1.5);
    EXPECT_TRUE(p.flag);
    EXPECT_EQ(p.text, "hello");
    EXPECT_EQ(p.maybeText, "there");
    EXPECT_EQ(p.maybeCount, 4);
    EXPECT_EQ(p.numbers, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(p.byName, (std::map<std::string, std::int32_t>{{"a", 1}, {"b", 2}}));
    ASSERT_EQ(p.ordered.size(), 2u);
    EXPECT_EQ(p.ordered.begin()->first, "z");  // document order kept
    // "ID" finds the field declared as "id", so the caseless match holds inside nested objects
    // too.
    EXPECT_EQ(p.inner, (MapperInner{11, {"x", "y"}}));
    ASSERT_TRUE(p.maybeInner);
    EXPECT_EQ(p.maybeInner->id, 12);
    EXPECT_EQ(p.raw.stringify(), R"({"any":[1,"thing"]})");
}

TEST(Mapper, AbsentMembersKeepTheirValuesAndNullReadsAsAbsent) {
    const auto empty = JsonMapper::fromText<MapperProbe>("{}");
    EXPECT_EQ(empty.count, 7);
    EXPECT_EQ(empty.text, "default");
    EXPECT_FALSE(empty.maybeInner);

    const auto nulls = JsonMapper::fromText<MapperProbe>(
        R"({"text": null, "maybeText": null, "maybeCount": null, "numbers": null, "maybeInner": null})");
    // Null is not the same as a missing name here: it replaces "default" with an empty text. A
    // plain integer has no such empty state, and the failure cases below show null being refused
    // for count.
    EXPECT_EQ(nulls.text, "");
    EXPECT_FALSE(nulls.maybeText);
    EXPECT_FALSE(nulls.maybeCount);
    EXPECT_TRUE(nulls.numbers.empty());
    EXPECT_FALSE(nulls.maybeInner);

    MapperProbe existing;
    existing.count = 40;
    existing.maybeText = "kept";
    // Reads into an object that already holds values. The document names only flag, so 40 and
    // "kept" have to survive.
    JsonMapper::populate(json::JSONParse(R"({"flag": 1})"), existing);
    EXPECT_EQ(existing.count, 40);
    EXPECT_EQ(existing.maybeText, "kept");
    EXPECT_TRUE(existing.flag);  // a number reads as "not zero"
}

TEST(Mapper, ConvertsBetweenNumbersAndTexts) {
    struct Case {
        const char* document;
        std::int32_t count;
        std::string text;
    };
    // Integers are read from text with surrounding blanks or a leading plus, and from 2.0 because
    // it has no fraction. In the other direction numbers and booleans become text, and large ones
    // are spelled out in digits: 1e20 gives a 1 and twenty zeros, not an exponent.
    const Case cases[] = {
        {R"({"count": "42", "text": 12})", 42, "12"},
        {R"({"count": " -7 ", "text": 1.5})", -7, "1.5"},
        {R"({"count": "+5", "text": true})", 5, "true"},
        {R"({"count": 2.0, "text": -0.125})", 2, "-0.125"},
        {R"({"count": 0, "text": 1230000000000000})", 0, "1230000000000000"},  // a long id stays whole
        {R"({"count": 0, "text": 1e20})", 0, "100000000000000000000"},
        {R"({"count": 1, "COUNT": 2, "text": "x"})", 2, "x"},  // the last of repeated names wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        const auto p = JsonMapper::fromText<MapperProbe>(c.document);
        EXPECT_EQ(p.count, c.count);
        EXPECT_EQ(p.text, c.text);
    }
    EXPECT_FLOAT_EQ(JsonMapper::fromText<MapperProbe>(R"({"ratio": "2.5"})").ratio, 2.5f);
    // The repeated "a" overwrites the value but not the position: the map holds two entries, "a"
    // is still first, and its value is now "3".
    const auto repeated = JsonMapper::fromText<MapperProbe>(R"({"ordered": {"a": "1", "b": "2", "a": "3"}})");
    ASSERT_EQ(repeated.ordered.size(), 2u);
    EXPECT_EQ(*repeated.ordered.find("a"), "3");
    EXPECT_EQ(repeated.ordered.begin()->first, "a");
    // An empty text counts as absent for an optional number, while a text such as "abc" fails for
    // a plain one.
    EXPECT_EQ(JsonMapper::fromText<MapperProbe>(R"({"maybeCount": ""})").maybeCount, std::nullopt);
}

TEST(Mapper, WrongKindsFailNamingTheMember) {
    struct Case {
        const char* document;
        const char* path;
    };
    // Paths join member names and map keys with dots and put list positions in brackets, counted
    // from zero: the second item of the nested list is "inner.items[1]". 3000000000 fails because
    // it is above 2147483647, the largest 32-bit integer. Numbers read as booleans, but true does
    // not read as a number.
    const Case cases[] = {
        {R"({"text": {"a": 1}})", "text"},
        {R"({"maybeText": [1]})", "maybeText"},
        {R"({"count": "abc"})", "count"},
        {R"({"count": "12a"})", "count"},
        {R"({"count": 1.5})", "count"},
        {R"({"count": null})", "count"},
        {R"({"count": 3000000000})", "count"},
        {R"({"count": true})", "count"},
        {R"({"flag": "maybe"})", "flag"},
        {R"({"ratio": "fast"})", "ratio"},
        {R"({"numbers": {"a": 1}})", "numbers"},
        {R"({"numbers": [1, "two"]})", "numbers[1]"},
        {R"({"byName": [1]})", "byName"},
        {R"({"byName": {"k": "v"}})", "byName.k"},
        {R"({"inner": [1]})", "inner"},
        {R"({"inner": {"items": ["ok", {"no": 1}]}})", "inner.items[1]"},
        {R"({"maybeInner": {"id": "x"}})", "maybeInner.id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        // Caught by hand because the path and message are examined afterwards. The result is
        // dropped, and getting past the call is itself the failure.
        try {
            JsonMapper::fromText<MapperProbe>(c.document);
            ADD_FAILURE() << "no MappingError";
        } catch (const MappingError& e) {
            EXPECT_EQ(e.path(), c.path);
            EXPECT_NE(std::string(e.what()).find(std::string("Path '") + c.path + "'"), std::string::npos) << e.what();
        }
    }
}

TEST(Mapper, TextThatIsNotJsonOrNotAnObjectFails) {
    try {
        JsonMapper::fromText<MapperProbe>(R"({"text": "secret-493021", "count": )");
        ADD_FAILURE() << "a cut document must not read";
    } catch (const MappingError& e) {
        // The parser's message and position, but not the document (its callers log the error).
        EXPECT_EQ(std::string(e.what()).rfind("SyntaxError: \nMessage: ", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("\nAt: "), std::string::npos);
        EXPECT_EQ(std::string(e.what()).find("secret-493021"), std::string::npos) << e.what();
    }
    EXPECT_THROW(JsonMapper::fromText<MapperProbe>(""), MappingError);
    EXPECT_THROW(JsonMapper::fromText<MapperProbe>("[1, 2]"), MappingError);
    // The document's outermost value may be other than an object if the target type allows it:
    // null fits an optional and an array fits a vector, though an array was just refused for the
    // struct.
    EXPECT_FALSE(JsonMapper::fromText<std::optional<MapperInner>>("null"));
    EXPECT_EQ(JsonMapper::fromText<std::vector<MapperInner>>(R"([{"id": 1}, {"id": 2}])").size(), 2u);
}

TEST(Mapper, WritesCompactJsonThatReadsBack) {
    MapperProbe p;
    p.count = -3;
    p.big = 1234567890123;
    // Must come out as 0.1. Widened to double first, the same value would print as
    // 0.10000000149011612.
    p.ratio = 0.1f;
    // Written as 2.0, so a whole floating-point value still looks different from an integer in the
    // text.
    p.precise = 2;
    p.flag = true;
    p.text = "quote \" slash \\ line\nend \x01";
    p.numbers = {5, 6};
    p.byName = {{"k", 1}};
    // Inserted against alphabetical order, so the expected text shows that this map is written in
    // insertion order.
    p.ordered["second"] = "b";
    p.ordered["first"] = "a";
    p.inner = {9, {"i"}};
    p.raw = json::JSONParse(R"([true,null])");
    const std::string text = JsonMapper::toText(p);
    EXPECT_EQ(text,
              R"({"count":-3,"big":1234567890123,"ratio":0.1,"precise":2.0,"flag":true,)"
              R"("text":"quote \" slash \\ line\nend \u0001","maybeText":null,"maybeCount":null,)"
              R"("numbers":[5,6],"byName":{"k":1},"ordered":{"second":"b","first":"a"},)"
              R"("inner":{"id":9,"items":["i"]},"maybeInner":null,"raw":[true,null]})");

    const auto back = JsonMapper::fromText<MapperProbe>(text);
    EXPECT_EQ(back.count, p.count);
    EXPECT_EQ(back.big, p.big);
    // Exact equality is intended: the short form 0.1 has to read back to the same float.
    EXPECT_EQ(back.ratio, p.ratio);
    EXPECT_EQ(back.text, p.text);
    EXPECT_EQ(back.ordered, p.ordered);
    EXPECT_EQ(back.inner, p.inner);
    // Writing the result again also covers the members not compared one by one, such as precise,
    // numbers and raw.
    EXPECT_EQ(JsonMapper::toText(back), text);

    EXPECT_EQ(JsonMapper::toText(std::optional<MapperInner>{}), "null");
}

// The text searched for is two characters, a backslash and an n; the replacement is one real line
// break.
std::shared_ptr<const JsonConverter> lineBreaks() {
    return std::make_shared<ReplacingStringConverter>(std::string("\\n"), std::string("\n"));
}

TEST(ReplacingStringConverter, TurnsEscapedLineBreaksIntoLineBreaks) {
    const MapperSettings settings{{lineBreaks()}};
    struct Case {
        const char* jsonText;  // the member's JSON
        std::optional<std::string> expected;
    };
    // The raw literals hold JSON, so the parser removes one level of escaping before the converter
    // sees the text. A doubled backslash and n thus arrives as backslash and n and is replaced,
    // while a single one has already become a line break. Null and numbers still follow the usual
    // rules for an optional text.
    const Case cases[] = {
        {R"("Two\\nlines")", "Two\nlines"},    // escaped backslash + n: a line break
        {R"("Two\nlines")", "Two\nlines"},     // an ordinary escaped line break stays one
        {R"("Keep\\tthis")", "Keep\\tthis"},   // backslash + another letter stays
        {R"("a\\n\\nb\\")", "a\n\nb\\"},       // every occurrence; a trailing backslash stays
        {"null", std::nullopt},
        {"12", "12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jsonText);
        const auto p = JsonMapper::fromText<MapperProbe>(std::string(R"({"maybeText": )") + c.jsonText + "}", settings);
        EXPECT_EQ(p.maybeText, c.expected);
    }
    // The converter goes by value type, not by member, so it also reaches the strings inside a
    // list.
    const auto inList = JsonMapper::fromText<MapperInner>(R"({"items": ["x\\ny"]})", settings);
    EXPECT_EQ(inList.items, std::vector<std::string>{"x\ny"});

    try {
        JsonMapper::fromText<MapperProbe>(R"({"inner": {"items": [{"a": 1}]}})", settings);
        ADD_FAILURE() << "an object into a text member must fail";
    } catch (const MappingError& e) {
        // A failure met while the converter is in use still reports the full path down to the list
        // item.
        EXPECT_EQ(e.path(), "inner.items[0]");
    }
}

TEST(ReplacingStringConverter, ReadsOnlyAndChecksItsArguments) {
    const ReplacingStringConverter converter(std::string("a"), std::string("b"));
    EXPECT_TRUE(converter.CanConvert(typeid(std::string)));
    EXPECT_FALSE(converter.CanConvert(typeid(int)));
    EXPECT_FALSE(converter.CanWrite());
    std::string out;
    try {
        converter.WriteJson(out, std::string("x"));
        ADD_FAILURE() << "writing must be refused";
    } catch (const NotImplementedError& e) {
        EXPECT_STREQ(e.what(), "not implemented");
    }

    // The writer skips a converter that cannot write.
    MapperProbe p;
    p.maybeText = "aaa";
    // Were the converter asked to write, it would throw as shown above, so getting any text back
    // proves it was passed over.
    EXPECT_NE(JsonMapper::toText(p, MapperSettings{{lineBreaks()}}).find(R"("maybeText":"aaa")"), std::string::npos);

    // An absent and an empty search text are refused alike, with the same message.
    for (const std::optional<std::string>& oldValue : {std::optional<std::string>{}, std::optional<std::string>("")}) {
        try {
            ReplacingStringConverter bad(oldValue, std::string("x"));
            ADD_FAILURE() << "an empty oldValue must be refused";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "string.IsNullOrEmpty(oldValue)");
        }
    }
    try {
        ReplacingStringConverter bad(std::string("x"), std::nullopt);
        ADD_FAILURE() << "an absent newValue must be refused";
    } catch (const ArgumentNullError& e) {
        EXPECT_EQ(e.paramName(), "newValue");
        EXPECT_NE(std::string(e.what()).find("newValue"), std::string::npos);
    }
    // Only an absent replacement is refused; an empty one is valid.
    EXPECT_NO_THROW(ReplacingStringConverter(std::string("x"), std::string("")));
}

}  // namespace zorvex
