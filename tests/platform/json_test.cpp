// The JSON reader and writer: failure messages, number and string rules, round trips, access to
// missing or mistyped members, building and its errors.
#include "platform/json/json.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"

namespace zorvex {
namespace {

// Returns the error's message, or a marker that no syntaxError() text can equal, so a source that
// parses against expectation shows up as a plain mismatch in the comparison.
std::string parseError(std::string_view source) {
    try {
        json::JSONParse(source);
    } catch (const JsonError& e) {
        return e.message();
    }
    return "(parsed)";
}

// Rebuilds the whole message that the parser should give. The position counts from 1, and the
// quoted text is the complete source, not just the part around the failure.
std::string syntaxError(std::string_view message, int at, std::string_view text) {
    return "SyntaxError: \nMessage: " + std::string(message) + "\nAt: " + std::to_string(at) + "\nText: " +
           std::string(text);
}

struct FailureCase {
    // A std::string rather than a C string, because some sources hold NUL bytes and are built with
    // an explicit length.
    std::string source;
    std::string message;
    int at;
};

TEST(JsonParse, FailuresReportMessageCursorAndWholeText) {
    const std::vector<FailureCase> cases = {
        {"", "Unexpected ''", 1},
        {" \t\r\n", "Unexpected ''", 5},
        {"1 x", "Syntax error", 3},
        {"{} {}", "Syntax error", 4},
        {"[1,", "Bad array", 4},
        {"[1", "Expected ',' instead of ''", 3},
        {"[1 2]", "Expected ',' instead of '2'", 4},
        {"[1,]", "Unexpected ']'", 4},
        {"{", "Bad object", 2},
        {"{\"a\":1,", "Bad object", 8},
        {"{\"a\" 1}", "Expected ':' instead of '1'", 6},
        {"{a:1}", "Bad string", 2},
        {"\"abc", "Bad string", 5},
        {"\"a\\", "Bad string", 4},
        {"\"a\\x\"", "Bad string", 4},
        {"\"\\u12g4\"", "Bad string", 6},
        {"\"\\u12", "Bad string", 6},
        {"tru", "Expected 'e' instead of ''", 4},
        {"nul1", "Expected 'l' instead of '1'", 4},
        {"falsy", "Expected 'e' instead of 'y'", 5},
        {"x", "Unexpected 'x'", 1},
        {"\xC3\xA9", "Unexpected '\xC3\xA9'", 1},
        {"-", "Bad number", 2},
        {"-a", "Bad number", 2},
        {"-.", "Bad number", 3},
        {"-.e5", "Bad number", 5},  // the whole number is read before it is converted
        {"1e", "Bad number", 3},
        {"1e+", "Bad number", 4},
        {"1x", "Syntax error", 2},
        // The cursor counts characters: a UTF-8 sequence before the failure counts once.
        {"[\"\xC3\xA9\" x]", "Expected ',' instead of 'x'", 6},
        {"{\"\xE2\x82\xAC\":}", "Unexpected '}'", 6},
        {"\"\xF0\x9F\x98\x80\\q\"", "Bad string", 4},
        {"[\"\xFF\xC3(\" x]", "Expected ',' instead of 'x'", 8},  // bytes that are no sequence count one each
        // A NUL byte is white space, and the text is quoted whole, past it.
        {std::string("[1\0 2]", 6), "Expected ',' instead of '2'", 5},
        {std::string("\0{\0\"a\":}\0", 9), "Unexpected '}'", 8},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseError(c.source), syntaxError(c.message, c.at, c.source)) << "source: " << c.source;
    }
}

// The loops cover codes 0 to 32, that is NUL through the space, both before and after the value.
// Appending char by char keeps the NUL in the string, where a C string literal would end.
TEST(JsonParse, EveryControlCharacterIsWhiteSpace) {
    std::string source = "[";
    for (char c = 0; c < 33; ++c) source += c;
    source += "1";
    for (char c = 0; c < 33; ++c) source += c;
    source += "]";
    json j = json::JSONParse(source);
    ASSERT_EQ(j.length(), 1u);
    EXPECT_EQ(j._get(0).number_value(), 1);
}

TEST(JsonParse, EmptyContainersAndDuplicateMembers) {
    for (const char* s : {"{}", "{ }", "\t{\n}\n"}) {
        json j = json::JSONParse(s);
        EXPECT_EQ(j.type(), jsonType::_object) << s;
        EXPECT_EQ(j.length(), 0u);
    }
    for (const char* s : {"[]", "[ ]", " [\r\n] "}) {
        json j = json::JSONParse(s);
        EXPECT_EQ(j.type(), jsonType::_array) << s;
        EXPECT_EQ(j.length(), 0u);
    }
    // The second "a" overwrites the value but keeps the first one's place, so the length is 2 and
    // "a" is still written ahead of "b".
    json j = json::JSONParse(R"({"a":1,"b":2,"a":3})");
    ASSERT_EQ(j.length(), 2u);
    EXPECT_EQ(j.key(0), "a");
    EXPECT_EQ(j.getNumber("a"), 3);
    EXPECT_EQ(j.key(1), "b");
    EXPECT_EQ(j.stringify(), R"({"a":3,"b":2})");
}

// The even members are given twice, the second time with -1. If repeats were appended the length
// would be 301; replacing them in place leaves 200 members plus "last", which therefore sits at
// index 200.
TEST(JsonParse, DuplicateMembersInLargeObjectsKeepFirstPlace) {
    std::string source = "{";
    for (int i = 0; i < 200; ++i) source += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    for (int i = 0; i < 200; i += 2) source += "\"k" + std::to_string(i) + "\":-1,";
    source += "\"last\":true}";
    json j = json::JSONParse(source);
    ASSERT_EQ(j.length(), 201u);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(j.key(static_cast<std::size_t>(i)), "k" + std::to_string(i));
        EXPECT_EQ(j.getNumber("k" + std::to_string(i)), i % 2 == 0 ? -1 : i);
    }
    EXPECT_EQ(j.indexOf("last"), 200);
    EXPECT_EQ(j.indexOf("K1"), -1);  // names compare case-sensitively
}

// Value and written text are kept apart because they need not mirror the source: "17.0" reads as
// 17 and is written "17", and "1e999" reads as 0.
struct NumberCase {
    std::string source;
    double value;
    std::string written;
};

// Numbers are written with no more digits than needed to read the same double back: 4.9e-324
// becomes 5e-324, and 123456789012345678 ends in 680 because doubles of that size are 16 apart.
// Small values switch to an exponent below 1e-4, while 1e20 is still written out in full.
TEST(JsonNumbers, ReadAndWrite) {
    const std::vector<NumberCase> cases = {
        {"-0.5e1", -5, "-5"},
        {"17", 17, "17"},
        {"17.0", 17, "17"},
        {"-12", -12, "-12"},
        {"0.1", 0.1, "0.1"},
        {"1E2", 100, "100"},
        {"2.5e+3", 2500, "2500"},
        {"1e-2", 0.01, "0.01"},
        {"3.14159", 3.14159, "3.14159"},
        {"007", 7, "7"},
        {"123456789012345678", 123456789012345678.0, "123456789012345680"},
        {"1e20", 1e20, "100000000000000000000"},
        {"1e999", 0, "0"},      // not finite: the NaN node
        {"-1e999", 0, "0"},
        {"1e-999", 0, "0"},     // too small: zero
        {"0.000001", 1e-6, "1e-06"},
        {"1e-5", 1e-5, "1e-05"},
        {"0.0001", 0.0001, "0.0001"},  // general notation: no exponent from 1e-4 up
        {"-3e-4", -0.0003, "-0.0003"},
        {"0.00015", 0.00015, "0.00015"},
        {"4.9e-324", 4.9e-324, "5e-324"},
        {"1.", 1, "1"},  // a point without digits after it still converts
        {"-.5", -0.5, "-0.5"},
        {"1.e5", 100000, "100000"},
    };
    for (const auto& c : cases) {
        json j = json::JSONParse(c.source);
        EXPECT_EQ(j.type(), jsonType::_number) << c.source;
        EXPECT_EQ(j.number_value(), c.value) << c.source;
        EXPECT_EQ(j.stringify(), c.written) << c.source;
        // Writing and reading again must give exactly the same double, so a shortened text may
        // never lose a bit of the value.
        EXPECT_EQ(json::JSONParse(j.stringify()).number_value(), j.number_value()) << c.source;
    }
}

// JSON has no notation for infinity or NaN. Such values keep the number type but count as 0, so a
// document containing them can still be written and parsed.
TEST(JsonNumbers, NonFiniteValuesBecomeZero) {
    EXPECT_EQ(json::_number(1.0 / 0.0).stringify(), "0");
    EXPECT_EQ(json::NaN_().type(), jsonType::_number);
    EXPECT_EQ(json::NaN_().number_value(), 0);
    json a = json::_array();
    a._push(std::nan(""))._push(1.5);
    EXPECT_EQ(a.stringify(), "[0,1.5]");
}

TEST(JsonStrings, EscapesAndCodeUnits) {
    struct Case {
        std::string source;
        std::string text;
    };
    const std::vector<Case> cases = {
        {R"("a\"b\\c\/d")", "a\"b\\c/d"},
        {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
        {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
        {R"("\u0000x")", std::string("\0x", 2)},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},    // a surrogate pair is one character
        {R"("\ud800x")", "\xED\xA0\x80x"},            // a lone surrogate keeps its three-byte form
        {R"("\udc00\ud800")", "\xED\xB0\x80\xED\xA0\x80"},
        {"\"tab\tand\x01raw\"", "tab\tand\x01raw"},  // unescaped control characters are kept
        {"\"\xFF\xFE\"", "\xFF\xFE"},                 // bytes are taken as they are
    };
    for (const auto& c : cases) {
        json j = json::JSONParse(c.source);
        EXPECT_EQ(j.type(), jsonType::_string) << c.source;
        EXPECT_EQ(j.string_value(), c.text) << c.source;
        // The round trip must also hold for raw control characters and for bytes that are not
        // UTF-8, so the writer may neither reject nor repair them.
        EXPECT_EQ(json::JSONParse(j.stringify()).string_value(), c.text) << c.source;
    }
}

TEST(JsonStrings, EscapesAtEveryOffsetOfALongString) {
    // The reader scans long strings in blocks: an escape or the closing mark may fall anywhere.
    for (std::size_t at = 0; at < 20; ++at) {
        // Head, one escaped character and tail always add up to 20 characters; only the place of
        // the escape moves, from 0 to 19. That puts it at each position relative to a block
        // boundary in turn.
        const std::string head(at, 'a');
        const std::string tail(19 - at, 'b');
        EXPECT_EQ(json::JSONParse("\"" + head + "\"").string_value(), head);
        EXPECT_EQ(json::JSONParse("\"" + head + "\\\"" + tail + "\"").string_value(), head + "\"" + tail);
        EXPECT_EQ(json::JSONParse("\"" + head + "\\n" + tail + "\\\\\"").string_value(), head + "\n" + tail + "\\");
        // Without a closing mark the cursor ends one past the text: the opening quote and the head
        // take at + 1 characters. With at = 3 the failure is reported at 5.
        EXPECT_EQ(parseError("\"" + head), syntaxError("Bad string", static_cast<int>(at) + 2, "\"" + head));
    }
}

TEST(JsonStrings, EncodeEscapesOnlyItsSixCharacters) {
    // Tab, newline, form feed, carriage return, backslash and quote are escaped. The slash, the
    // backspace and the other control characters pass through raw, which the reader accepts.
    EXPECT_EQ(json::json_encode("\t\n\f\r\\\""), "\\t\\n\\f\\r\\\\\\\"");
    EXPECT_EQ(json::json_encode("a/b\b\x01"), "a/b\b\x01");
    EXPECT_EQ(json::_string("say \"hi\" \\o/").stringify(), R"("say \"hi\" \\o/")");
}

TEST(JsonWrite, RoundTripKeepsOrderAndShape) {
    const std::string source =
        R"({"z":{"list":[1,-2.5,"x\"y\\z",true,false,null,[],{}],"name":"A\tB"},"a":[[[0]]],"":""})";
    json j = json::JSONParse(source);
    EXPECT_EQ(j.stringify(), source);
    EXPECT_EQ(json::JSONParse(j.stringify()).stringify(), source);
    // toString() is a loose form for people: no quotes around names or strings, a space after the
    // colon, and the tab left raw. It cannot be parsed back; the empty name with its empty value
    // shrinks to ": ".
    EXPECT_EQ(j.toString(), "{z: {list: [1,-2.5,x\"y\\z,true,false,null,[],{}],name: A\tB},a: [[[0]]],: }");
}

// A failed read gives a default ("undefined", 0 or false) instead of throwing. An absent name is
// logged with index -1, and a value is never converted between kinds, so the number 1 does not
// read as true.
TEST(JsonAccess, MissingAndMistypedMembers) {
    json j = json::JSONParse(R"({"one":1,"flag":true,"name":"n","obj":{"x":1}})");
    LogCapture log;
    EXPECT_EQ(j.getString("missing"), "undefined");
    EXPECT_TRUE(log.contains(LogLevel::Error, "Out of bounds, index: -1, type: _string"));
    EXPECT_EQ(j.getNumber("missing"), 0);
    EXPECT_TRUE(log.contains(LogLevel::Error, "Out of bounds, index: -1, type: _number"));
    EXPECT_FALSE(j.getBoolean("one"));  // a number 1 is not a boolean
    EXPECT_TRUE(j.getBoolean("flag"));
    EXPECT_EQ(j.getString("one"), "undefined");
    EXPECT_EQ(j.getNumber("name"), 0);
    // Members can also be read by position: index 2 is "name" and index 0 is "one", in the order
    // of the source.
    EXPECT_EQ(j.getString(2), "n");
    EXPECT_EQ(j.getNumber(0), 1);

    log.clear();
    // A missing object comes back as an undefined node that can itself be asked for members, so a
    // chain of lookups needs no check at every link.
    json missing = j.getObject("nothing");
    EXPECT_EQ(missing.type(), jsonType::_undefined);
    EXPECT_FALSE(missing.has("x"));
    EXPECT_EQ(missing.length(), 0u);
    EXPECT_EQ(missing.getString("x"), "undefined");
    EXPECT_TRUE(j.getObject("obj").has("x"));
    EXPECT_EQ(j.getArray("obj").type(), jsonType::_undefined);  // exists with another kind: no log line
    // "obj" is the fourth member, hence index 3 in the line that must not appear.
    EXPECT_FALSE(log.contains(LogLevel::Error, "Out of bounds, index: 3, type: _array"));

    log.clear();
    json arr = json::JSONParse("[1]");
    EXPECT_EQ(arr.getType(5, jsonType::_object).type(), jsonType::_undefined);
    EXPECT_TRUE(log.contains(LogLevel::Error, "Out of bounds, index: 5, type: _object"));
    EXPECT_EQ(arr.value(7).type(), jsonType::_undefined);
    // The log was cleared above, so the single line is the one from getType(5).
    EXPECT_EQ(log.lines().size(), 1u);  // value() does not log
    EXPECT_EQ(arr.indexOf("0"), -1);
}

// Every accessor works on every kind. The literals spell out their own name as text, while
// numbers, objects and arrays give an empty text; true is the one non-number whose number is not
// 0.
TEST(JsonAccess, FieldsOfEveryKind) {
    struct Case {
        json node;
        jsonType type;
        double number;
        std::string text;
        bool boolean;
    };
    const std::vector<Case> cases = {
        {json::_true(), jsonType::_boolean, 1, "true", true},
        {json::_false(), jsonType::_boolean, 0, "false", false},
        {json::_null(), jsonType::_null, 0, "null", false},
        {json::_undefined(), jsonType::_undefined, 0, "undefined", false},
        {json(), jsonType::_undefined, 0, "undefined", false},
        {json::_number(2.5), jsonType::_number, 2.5, "", false},
        {json::_string("s"), jsonType::_string, 0, "s", false},
        {json::_object(), jsonType::_object, 0, "", false},
        {json::_array(), jsonType::_array, 0, "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.node.type(), c.type) << jsonTypeName(c.type);
        EXPECT_EQ(c.node.number_value(), c.number) << jsonTypeName(c.type);
        EXPECT_EQ(c.node.string_value(), c.text) << jsonTypeName(c.type);
        EXPECT_EQ(c.node.boolean_value(), c.boolean) << jsonTypeName(c.type);
    }
    EXPECT_STREQ(jsonTypeName(jsonType::_string), "_string");
    EXPECT_STREQ(jsonTypeName(jsonType::_object), "_object");
}

// Absent components read as 0, like the y of "v", and an absent vector gives all zeros, so callers
// always get a usable value.
TEST(JsonAccess, RectAndVectors) {
    LogCapture log;
    json j = json::JSONParse(R"({"r":{"x":1,"y":2.5,"width":30,"height":40},"v":{"x":-1,"z":3}})");
    const Rect r = j.getRect("r");
    EXPECT_EQ(r.x, 1.0f);
    EXPECT_EQ(r.y, 2.5f);
    EXPECT_EQ(r.width, 30.0f);
    EXPECT_EQ(r.height, 40.0f);
    const Vector3 v = j.getVector3("v");
    EXPECT_EQ(v.x, -1.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 3.0f);
    const Vector2 none = j.getVector2("none");
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
}

TEST(JsonBuild, SetReplacesInPlaceAndPushAppends) {
    json o = json::_object();
    // _set returns the object for chaining. Setting "a" again replaces 1 with null at its first
    // place, so it is still written ahead of "b".
    o._set("a", 1)._set("b", "two")._set("c", true)._set("a", json::_null());
    EXPECT_EQ(o.stringify(), R"({"a":null,"b":"two","c":true})");
    json list = json::_array();
    list._push(1)._push(2.5)._push("s")._push(false)._push(json::_object());
    EXPECT_EQ(list.stringify(), R"([1,2.5,"s",false,{}])");
    EXPECT_EQ(list._get(2).string_value(), "s");
}

TEST(JsonBuild, HandlesShareNodesAcrossDocuments) {
    json root = json::_object();
    json inner = json::_array();
    // _set stores a link to the same node, not a copy, so what is pushed into inner afterwards is
    // visible through root.
    root._set("inner", inner);
    inner._push(7);  // a shared container: seen through the root
    EXPECT_EQ(root.stringify(), R"({"inner":[7]})");

    json child;
    {
        json parsed = json::JSONParse(R"({"user":{"name":"ann","tags":["a"]}})");
        // The handle keeps its node alive on its own; parsed, and with it the root, is gone at the
        // end of this block.
        child = parsed.getObject("user");
    }
    // The member outlives the handle of its root, and can be built on.
    child._set("age", 30);
    child.getArray("tags")._push("b");
    EXPECT_EQ(child.stringify(), R"({"name":"ann","tags":["a","b"],"age":30})");

    json other;
    {
        json source = json::JSONParse(R"({"s":"text","n":4})");
        other = json::_object();
        // Nodes of a parsed document can be linked into another one. They must stay valid after
        // source ends, which the comparison below checks.
        other._set("s", source.getType("s", jsonType::_string))._set("n", source.value(1));
    }
    EXPECT_EQ(other.stringify(), R"({"s":"text","n":4})");
}

// Every third member is set again to its negative, so 3 holds -3 while 4 keeps 4. Index and value
// are then both checked, since a replacement that moved a member would break the order that index
// access relies on.
TEST(JsonBuild, ManyMembersStayFindable) {
    json o = json::_object();
    for (int i = 0; i < 5000; ++i) o._set("m" + std::to_string(i), i);
    for (int i = 0; i < 5000; i += 3) o._set("m" + std::to_string(i), -i);
    ASSERT_EQ(o.length(), 5000u);
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(o.indexOf("m" + std::to_string(i)), i);
        ASSERT_EQ(o.getNumber(i), i % 3 == 0 ? -i : i);
    }
    json reparsed = json::JSONParse(o.stringify());
    EXPECT_EQ(reparsed.stringify(), o.stringify());

    // An empty name that comes without storage (a default string_view) is an ordinary name.
    EXPECT_EQ(o.indexOf(std::string_view{}), -1);
    o._set(std::string_view{}, 1);
    // The 5000 members before it fill indexes 0 to 4999. Looking it up as "" finds the same
    // member, so a null pointer of length zero and an empty literal must compare equal.
    EXPECT_EQ(o.indexOf(""), 5000);
    EXPECT_EQ(o.getNumber(std::string_view{}), 1);
}

// A message has two parts: what went wrong, then on a new line the node in its loose toString()
// form, hence {a: 1} and a bare s without quotes. Misusing the building calls throws, unlike the
// getters, which fall back to defaults.
TEST(JsonBuild, ModelErrors) {
    struct Case {
        // The call is stored rather than made, so that it throws inside the try below and not
        // while the table is built.
        std::function<void()> call;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[] { json::_array()._set("k", 1); }, "json error -- _set called on non-object\n[]"},
        {[] { json::_string("s")._set("k", 1); }, "json error -- _set called on non-object\ns"},
        {[] { json::_object()._get(0); }, "json error -- not an array\n{}"},
        {[] { json::JSONParse("[1,2]")._get(2); }, "json error -- index out of bounds: 2\n[1,2]"},
        {[] { json::JSONParse("[1,2]")._get(-1); }, "json error -- index out of bounds: -1\n[1,2]"},
        {[] { json::JSONParse(R"({"a":1})")._push(1); }, "json error -- _push called on non-array\n{a: 1}"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            // Reached only if the call did not throw, which would otherwise let the case pass
            // without checking anything.
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const JsonError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// Blank text is where fromString() departs from JSONParse(), which fails on it with "Unexpected
// ''". Other text is parsed as usual, and errors still reach the caller.
TEST(JsonFromString, BlankGivesEmptyObject) {
    for (const char* s : {"", "   ", "\n\t\r"}) {
        json j = json::fromString(s);
        EXPECT_EQ(j.type(), jsonType::_object);
        EXPECT_EQ(j.length(), 0u);
    }
    EXPECT_EQ(json::fromString(" [1] ").length(), 1u);
    EXPECT_THROW(json::fromString("nope"), JsonError);
}

// Exactly kMaxDepth nested arrays are accepted; one more fails at the bracket that goes too far,
// so the position is limit + 1.
TEST(JsonRobust, DepthLimit) {
    const int limit = json::kMaxDepth;
    std::string ok = std::string(limit, '[') + std::string(limit, ']');
    EXPECT_EQ(json::JSONParse(ok).stringify(), ok);
    std::string deep = std::string(limit + 1, '[') + std::string(limit + 1, ']');
    EXPECT_EQ(parseError(deep), syntaxError("Too deep", limit + 1, deep));
    // Far past the limit, in a mix of containers: still a plain failure, no crash.
    std::string mixed;
    // Alternates {"k": and [ for 100000 openings and closes none of them. The depth check has to
    // stop the parser before its stack or the end of the text does.
    for (int i = 0; i < 100000; ++i) mixed += i % 2 ? "[" : "{\"k\":";
    EXPECT_THROW(json::JSONParse(mixed), JsonError);
}

// Runs `body` on a thread with a stack of `bytes`, the size a phone gives its threads.
void onSmallStack(std::size_t bytes, std::function<void()> body) {
    // pthreads are used directly because std::thread offers no way to set the stack size.
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
    pthread_t thread;
    auto run = [](void* p) -> void* {
        (*static_cast<std::function<void()>*>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, &body), 0);
    // The new thread works on the address of body, a parameter of this function, so it has to be
    // joined before the function returns.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// Built in code, a document nests as deep as its builder likes (each container pushed into the
// one before it); it is written and released without the thread's stack growing per level.
void writeAndReleaseDeepDocuments() {
    constexpr int kDepth = 100000;
    struct Case {
        jsonType kind;
        std::string open, looseOpen;
        char close;
    };
    const std::vector<Case> cases = {
        {jsonType::_array, "[", "[", ']'},
        {jsonType::_object, "{\"k\":", "{k: ", '}'},
    };
    for (const Case& c : cases) {
        const bool array = c.kind == jsonType::_array;
        json root = array ? json::_array() : json::_object();
        json inner = root;
        // Each new container is linked into the current one while still empty and then becomes the
        // current one. This builds the chain from the outside in and leaves inner on the deepest
        // node.
        for (int i = 0; i < kDepth; ++i) {
            json next = array ? json::_array() : json::_object();
            if (array) {
                inner._push(next);
            } else {
                inner._set("k", next);
            }
            inner = next;
        }
        const std::string empty = array ? "[]" : "{}";
        std::string compact, loose;
        for (int i = 0; i < kDepth; ++i) {
            compact += c.open;
            loose += c.looseOpen;
        }
        // The expected text is kDepth openings, the empty innermost container and kDepth closings.
        // With a depth of 2 that would be [[[]]] for arrays: the root, one between and the
        // innermost.
        compact += empty + std::string(kDepth, c.close);
        loose += empty + std::string(kDepth, c.close);
        EXPECT_EQ(root.stringify(), compact) << jsonTypeName(c.kind);
        EXPECT_EQ(root.toString(), loose) << jsonTypeName(c.kind);
        // The innermost node outlives the outer handles; then the whole chain goes.
        root = json();
        EXPECT_EQ(inner.stringify(), empty);
        inner = json();
    }
}

// A stack of 1 MiB shared by 100000 levels leaves about 10 bytes a level, too little for any call
// frame, so recursion in writing or releasing would overflow it.
TEST(JsonRobust, DeepDocumentBuiltInCodeIsWrittenAndReleased) { onSmallStack(1 << 20, writeAndReleaseDeepDocuments); }

TEST(JsonRobust, LargeInputs) {
    std::string big(4 << 20, 'x');
    json s = json::JSONParse("\"" + big + "\"");
    EXPECT_EQ(s.string_value().size(), big.size());

    std::string many = "[";
    // Builds [0,1,...,199999] without spaces, the writer's own form, so the result can be compared
    // with the source character by character.
    for (int i = 0; i < 200000; ++i) many += (i ? "," : "") + std::to_string(i);
    many += "]";
    json a = json::JSONParse(many);
    ASSERT_EQ(a.length(), 200000u);
    EXPECT_EQ(a._get(199999).number_value(), 199999);
    EXPECT_EQ(a.stringify(), many);
}

TEST(JsonRobust, ParsesOnManyThreadsAtOnce) {
    std::vector<std::thread> threads;
    // Sized before the threads start and never resized, and each thread writes only its own
    // element, so the counters need no lock. They are read after the joins.
    std::vector<int> good(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &good] {
            for (int i = 0; i < 300; ++i) {
                const std::string source = R"({"t":)" + std::to_string(t) + R"(,"i":)" + std::to_string(i) + "}";
                json j = json::JSONParse(source);
                if (j.getNumber("t") == t && j.getNumber("i") == i && j.stringify() == source) ++good[t];
                try {
                    // The array is never closed, so this must throw. The message has to quote this
                    // thread's own text; state shared between parsers could bring up another
                    // one's.
                    json::JSONParse("[" + std::to_string(i));
                } catch (const JsonError& e) {
                    if (std::string(e.what()).find("\nText: [" + std::to_string(i)) != std::string::npos) ++good[t];
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    // Each of the 300 rounds scores twice, once for the good document and once for the failing
    // one, which makes 600.
    for (int t = 0; t < 8; ++t) EXPECT_EQ(good[t], 600) << t;
}

}  // namespace
}  // namespace zorvex
