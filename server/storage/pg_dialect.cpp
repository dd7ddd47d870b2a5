/*
 * Rewrites SQL written for SQLite into PostgreSQL's dialect by tokens, without parsing its
 * grammar. The text is cut into tokens, scalar MAX and MIN calls are marked, and one left-to-right
 * pass then copies or replaces tokens while a few flags remember where in an insert or upsert it
 * stands. Quoted text and comments pass through untouched. The flags are cleared where a statement
 * ends, so a migration script of several statements can go through in one call, as can a single
 * statement about to be prepared.
 */
#include "server/storage/pg_dialect.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace zorvex::server {
namespace {

// Space also covers comments, Word covers numbers and keywords, Literal covers double-quoted
// names, and Punct is a single character.
enum class Kind { Space, Word, Literal, Param, Punct };

struct Token {
    Kind kind;
    std::string text;
};

// Token texts joined in order give the input back, so whatever the translator doesn't replace
// keeps its exact spelling and spacing.
std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = 0;
    auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    while (i < s.size()) {
        const char c = s[i];
        const std::size_t start = i;
        if (std::isspace(static_cast<unsigned char>(c))) {
            while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
            out.push_back({Kind::Space, std::string(s.substr(start, i - start))});
        } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            while (i < s.size() && s[i] != '\n') ++i;
            // A comment counts as space, so a ? or a keyword inside it is neither numbered nor
            // rewritten, and lookups step over it.
            out.push_back({Kind::Space, std::string(s.substr(start, i - start))});
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            const std::size_t end = s.find("*/", i + 2);
            // An unclosed comment runs to the end of the text.
            i = end == std::string_view::npos ? s.size() : end + 2;
            out.push_back({Kind::Space, std::string(s.substr(start, i - start))});
        } else if (c == '\'' || c == '"') {
            // A quoted literal or name; a doubled quote stands for itself.
            ++i;
            while (i < s.size()) {
                if (s[i] == c) {
                    if (i + 1 < s.size() && s[i + 1] == c) {
                        // Both quotes are skipped, so 'it''s' stays one token instead of ending
                        // after "it".
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out.push_back({Kind::Literal, std::string(s.substr(start, i - start))});
        } else if (isWordChar(c)) {
            while (i < s.size() && isWordChar(s[i])) ++i;
            out.push_back({Kind::Word, std::string(s.substr(start, i - start))});
        } else if (c == '?') {
            ++i;
            out.push_back({Kind::Param, "?"});
        } else {
            ++i;
            // Operators are split: >= becomes > and =, which rejoin unchanged in the output.
            out.push_back({Kind::Punct, std::string(1, c)});
        }
    }
    return out;
}

std::string upper(const std::string& s) {
    std::string u = s;
    std::transform(u.begin(), u.end(), u.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    return u;
}

// `w` must be given in upper case, as only the token's text is folded.
bool isWord(const Token& t, std::string_view w) { return t.kind == Kind::Word && upper(t.text) == w; }
bool isPunct(const Token& t, char c) { return t.kind == Kind::Punct && t.text[0] == c; }

// Words that are never column names inside an upsert's SET expressions.
bool isKeyword(const std::string& w) {
    // The type names are here so that CAST(x AS INTEGER) in a SET expression reaches the type
    // mapping in run() instead of getting a table prefix.
    static const char* const kKeywords[] = {"AND", "OR", "NOT", "NULL", "IS", "IN", "LIKE", "ILIKE", "BETWEEN",
                                            "CASE", "WHEN", "THEN", "ELSE", "END", "TRUE", "FALSE", "CAST", "AS",
                                            "DISTINCT", "BIGINT", "TEXT", "DOUBLE", "PRECISION", "EXCLUDED",
                                            "WHERE", "RETURNING", "INTEGER", "REAL", "BYTEA"};
    const std::string u = upper(w);
    for (const char* k : kKeywords) {
        if (u == k) return true;
    }
    return false;
}

// Holds the state of one translation. run() doesn't reset the parameter count, so an instance
// serves for one text.
class Translator {
public:
    explicit Translator(std::vector<Token> tokens) : t_(std::move(tokens)) {}

    std::string run() {
        // Marks are stored by token index, so this must come before the pass that reads them.
        markScalarMinMax();
        std::string out;
        for (std::size_t i = 0; i < t_.size(); ++i) {
            const Token& tok = t_[i];
            if (tok.kind == Kind::Param) {
                // Numbered in order of appearance, matching the caller's parameter list: "a = ?
                // AND b = ?" becomes "a = $1 AND b = $2".
                out += "$" + std::to_string(++params_);
                continue;
            }
            if (tok.kind == Kind::Punct) {
                const char c = tok.text[0];
                if (c == '(') ++depth_;
                if (c == ')') --depth_;
                if (c == ';' && depth_ == 0) {
                    endStatement(out);
                    out += ';';
                    continue;
                }
                // A comma at the SET's own depth starts the next assignment. In "a = max(a, 1), b
                // = 2" the comma inside max is one level deeper and is passed over.
                if (c == ',' && depth_ == setDepth_ && inSet_) inSetTarget_ = true;
                // Only the first = of an assignment ends its target; a later one is a comparison
                // within the expression.
                if (c == '=' && depth_ == setDepth_ && inSet_ && inSetTarget_) {
                    inSetTarget_ = false;
                }
                out += tok.text;
                continue;
            }
            if (tok.kind != Kind::Word) {
                out += tok.text;
                continue;
            }
            const std::string u = upper(tok.text);
            if (u == "INSERT") {
                insertTarget_.clear();
                const std::size_t orAt = nextWord(i);
                if (orAt < t_.size() && isWord(t_[orAt], "OR")) {
                    const std::size_t ignoreAt = nextWord(orAt);
                    if (ignoreAt < t_.size() && isWord(t_[ignoreAt], "IGNORE")) {
                        ignoreConflicts_ = true;
                        out += tok.text;
                        // The loop goes on after IGNORE, so "INSERT OR IGNORE INTO t" comes out as
                        // "INSERT INTO t"; endStatement() adds the matching conflict clause.
                        i = ignoreAt;  // drop "OR IGNORE"
                        continue;
                    }
                }
                out += tok.text;
                continue;
            }
            if (u == "INTO" && insertTarget_.empty()) {
                const std::size_t name = nextWord(i);
                if (name < t_.size()) insertTarget_ = t_[name].text;
                out += tok.text;
                continue;
            }
            if (u == "RETURNING" && depth_ == 0) {
                // PostgreSQL wants ON CONFLICT before RETURNING, so the clause is written now. The
                // flags are cleared with it, and the later call at the statement's end adds
                // nothing.
                endStatement(out);
                out += tok.text;
                continue;
            }
            // Matches only DO UPDATE SET; the SET of a plain UPDATE has no second row its column
            // names could be confused with.
            if (u == "SET" && depth_ == 0 && i >= 2 && isWord(t_[prevWord(i)], "UPDATE") &&
                isWord(t_[prevWord(prevWord(i))], "DO")) {
                inSet_ = true;
                inSetTarget_ = true;
                setDepth_ = depth_;
                out += tok.text;
                continue;
            }
            if (inSet_ && u == "WHERE" && depth_ == setDepth_) {
                // inSet_ stays on, so bare columns in the upsert's WHERE are qualified too.
                inSetTarget_ = false;
                out += tok.text;
                continue;
            }
            // PostgreSQL finds a bare column here ambiguous between the stored row and excluded.
            // For an insert into t, "n = n + 1" becomes "n = t.n + 1"; the target stays bare
            // because PostgreSQL refuses a table prefix there.
            if (inSet_ && !inSetTarget_ && qualifies(i)) {
                out += insertTarget_ + "." + tok.text;
                continue;
            }
            if (u == "INTEGER") {
                const std::size_t next = nextWord(i);
                if (next < t_.size() && isWord(t_[next], "PRIMARY")) {
                    // SQLite fills an INTEGER PRIMARY KEY by itself when no value is given; an
                    // identity column does the same, and BY DEFAULT still accepts explicit ids.
                    out += "BIGINT GENERATED BY DEFAULT AS IDENTITY";
                } else {
                    // SQLite integers hold 64 bits, PostgreSQL's INTEGER only 32.
                    out += "BIGINT";
                }
                continue;
            }
            if (u == "REAL") {
                // PostgreSQL's REAL has four bytes, SQLite's eight.
                out += "DOUBLE PRECISION";
                continue;
            }
            if (u == "BLOB") {
                out += "BYTEA";
                continue;
            }
            if (u == "IFNULL") {
                out += "COALESCE";
                continue;
            }
            if (u == "LIKE") {
                // SQLite's LIKE ignores ASCII case by default, while PostgreSQL's doesn't.
                out += "ILIKE";
                continue;
            }
            if (scalar_.size() > i && scalar_[i]) {
                out += u == "MAX" ? "GREATEST" : "LEAST";
                continue;
            }
            out += tok.text;
        }
        // The last statement may have no semicolon and still needs its conflict clause.
        endStatement(out);
        return out;
    }

private:
    // Looks only at the next token that isn't space: its index if it is a word or quoted name,
    // otherwise t_.size(), which callers must test before indexing.
    std::size_t nextWord(std::size_t i) const {
        for (std::size_t j = i + 1; j < t_.size(); ++j) {
            if (t_[j].kind != Kind::Space) return t_[j].kind == Kind::Word || t_[j].kind == Kind::Literal ? j : t_.size();
        }
        return t_.size();
    }
    // Returns the previous token that isn't space, punctuation included, or 0 when there is none.
    std::size_t prevWord(std::size_t i) const {
        for (std::size_t j = i; j-- > 0;) {
            if (t_[j].kind != Kind::Space) return j;
        }
        return 0;
    }
    std::size_t nextSolid(std::size_t i) const {
        for (std::size_t j = i + 1; j < t_.size(); ++j) {
            if (t_[j].kind != Kind::Space) return j;
        }
        return t_.size();
    }

    // A bare column name inside an upsert's SET expression (not a function, not already qualified).
    bool qualifies(std::size_t i) const {
        if (insertTarget_.empty() || isKeyword(t_[i].text)) return false;
        // Numbers are Word tokens too, and must not get a table prefix.
        if (std::isdigit(static_cast<unsigned char>(t_[i].text[0]))) return false;
        const std::size_t next = nextSolid(i);
        if (next < t_.size() && (isPunct(t_[next], '(') || isPunct(t_[next], '.'))) return false;
        if (i > 0 && isPunct(t_[prevWord(i)], '.')) return false;
        return true;
    }

    // MAX( / MIN( with more than one argument at its own level is SQLite's scalar form.
    void markScalarMinMax() {
        scalar_.assign(t_.size(), false);
        for (std::size_t i = 0; i < t_.size(); ++i) {
            if (!(isWord(t_[i], "MAX") || isWord(t_[i], "MIN"))) continue;
            const std::size_t open = nextSolid(i);
            if (open >= t_.size() || !isPunct(t_[open], '(')) continue;
            int depth = 0;
            for (std::size_t j = open; j < t_.size(); ++j) {
                if (isPunct(t_[j], '(')) ++depth;
                if (isPunct(t_[j], ')') && --depth == 0) break;
                // Only commas directly inside the call count: max(a, 0) is marked, while
                // max(coalesce(a, 0)) has its comma at depth 2 and stays an aggregate.
                if (depth == 1 && isPunct(t_[j], ',')) {
                    scalar_[i] = true;
                    break;
                }
            }
        }
    }

    // Called at a top-level semicolon, at RETURNING and at the end of the text; writes the pending
    // conflict clause and clears the per-statement state.
    void endStatement(std::string& out) {
        if (ignoreConflicts_) {
            // The clause goes before the statement's trailing space.
            std::size_t keep = out.size();
            while (keep > 0 && std::isspace(static_cast<unsigned char>(out[keep - 1]))) --keep;
            const std::string tail = out.substr(keep);
            out.resize(keep);
            out += " ON CONFLICT DO NOTHING";
            out += tail;
        }
        ignoreConflicts_ = false;
        inSet_ = false;
        inSetTarget_ = false;
        insertTarget_.clear();
    }

    std::vector<Token> t_;
    // Parallel to t_: true where a MAX or MIN is the scalar form.
    std::vector<bool> scalar_;
    int params_ = 0;
    int depth_ = 0;
    bool ignoreConflicts_ = false;
    bool inSet_ = false;
    // True while reading the column being assigned, false once its = has passed.
    bool inSetTarget_ = false;
    int setDepth_ = 0;
    // Table name as spelled in the insert, quotes included, so it can be used as a prefix
    // unchanged.
    std::string insertTarget_;
};

}  // namespace

std::string sqliteToPostgres(std::string_view sql) { return Translator(tokenize(sql)).run(); }

}  // namespace zorvex::server
