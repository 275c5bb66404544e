/*
 * Parses JSON text into a Json tree by recursive descent: parse builds a reader over the borrowed
 * string, reads one value, skips trailing whitespace and rejects anything left. value picks the
 * kind from the first character and calls itself for nested elements, while string handles quotes
 * and escapes. Json keeps each kind in its own fields, selected by type, and its lookups scan
 * members or items in order, throwing when nothing matches.
 */
#pragma once
// A small strict JSON reader for the tests that parse what ddhost prints.
#include <cctype>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json_support {

// A parsed JSON value; parsing throws std::runtime_error on anything that is not strict JSON.
struct Json {
    // Only the fields that match type are filled; the others keep their defaults, so a String has
    // number 0 and no items.
    enum Type { Null, Boolean, Number, String, Array, Object } type = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members;  // in document order

    // Returns the first member with that key, so a later duplicate key is never reached; a missing
    // key throws instead of inserting one.
    const Json& operator[](const std::string& key) const {
        for (const auto& [k, v] : members)
            if (k == key) return v;
        throw std::runtime_error("no key " + key);
    }
    // at() throws std::out_of_range past the end, so a short array fails the test with an
    // exception.
    const Json& operator[](std::size_t i) const { return items.at(i); }
    bool has(const std::string& key) const {
        for (const auto& m : members)
            if (m.first == key) return true;
        return false;
    }
    std::vector<std::string> keys() const {
        std::vector<std::string> out;
        for (const auto& m : members) out.push_back(m.first);
        return out;
    }
    // The element of an array of objects whose "name" is `name`.
    const Json& named(const std::string& name) const {
        for (const Json& item : items)
            if (item.has("name") && item["name"].text == name) return item;
        throw std::runtime_error("no item named " + name);
    }
};

class JsonReader {
public:
    static Json parse(const std::string& s) {
        JsonReader r(s);
        Json v = r.value();
        r.blanks();
        // Only whitespace may follow the top-level value, so "1 2" fails here.
        if (r.at_ != s.size()) r.fail("text after the document");
        return v;
    }

private:
    // s_ is a reference to s, so the reader must not outlive the string; parse keeps both in one
    // call.
    explicit JsonReader(const std::string& s) : s_(s) {}

    [[noreturn]] void fail(const std::string& why) const {
        throw std::runtime_error("invalid JSON at " + std::to_string(at_) + ": " + why);
    }
    void blanks() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t')) ++at_;
    }
    // Consumes word only on an exact match at at_ and leaves at_ unchanged otherwise, so the
    // caller can try the next alternative.
    bool take(std::string_view word) {
        if (s_.compare(at_, word.size(), word) != 0) return false;
        at_ += word.size();
        return true;
    }
    void expect(char c) {
        blanks();
        if (at_ >= s_.size() || s_[at_] != c) fail(std::string("expected ") + c);
        ++at_;
    }
    Json value() {
        blanks();
        if (at_ >= s_.size()) fail("unexpected end");
        Json v;
        char c = s_[at_];
        if (c == '{') {
            v.type = Json::Object;
            ++at_;
            blanks();
            // An empty "{}" returns here, because the loop below always demands a key.
            if (take("}")) return v;
            // Each pass reads one "key": value pair; a comma repeats the loop, and anything else
            // must be the closing brace, so a trailing comma fails in string().
            do {
                blanks();
                std::string key = string();
                expect(':');
                v.members.emplace_back(key, value());
                blanks();
            } while (take(","));
            expect('}');
        } else if (c == '[') {
            v.type = Json::Array;
            ++at_;
            blanks();
            if (take("]")) return v;
            // The comma operator runs blanks before each take(","), which allows whitespace before
            // a separator.
            do v.items.push_back(value());
            while ((blanks(), take(",")));
            expect(']');
        } else if (c == '"') {
            v.type = Json::String;
            v.text = string();
        } else if (take("true")) {
            v.type = Json::Boolean;
            v.boolean = true;
        } else if (take("false")) {
            v.type = Json::Boolean;
        } else if (take("null")) {
            v.type = Json::Null;
        } else {
            // Anything else is read as a number: an optional minus and then a digit are required,
            // and the following run of digits, dots, exponent letters and signs goes to std::stod.
            v.type = Json::Number;
            std::size_t from = at_;
            if (s_[at_] == '-') ++at_;
            if (at_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[at_]))) fail("bad value");
            while (at_ < s_.size() && std::strchr("0123456789.eE+-", s_[at_])) ++at_;
            v.number = std::stod(s_.substr(from, at_ - from));
        }
        return v;
    }
    // Called with at_ on the opening quote; returns the unescaped content with at_ just past the
    // closing quote.
    std::string string() {
        if (at_ >= s_.size() || s_[at_] != '"') fail("expected a string");
        ++at_;
        std::string out;
        while (true) {
            if (at_ >= s_.size()) fail("unterminated string");
            char c = s_[at_++];
            if (c == '"') return out;
            // Raw bytes below 0x20, such as a newline, fail here because JSON requires them
            // escaped.
            if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            char e = s_.at(at_++);
            switch (e) {
                case '"': case '\\': case '/': out += e; break;
                case 'n': out += '\n'; break;
                case 't': out += '\t'; break;
                case 'r': out += '\r'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    unsigned code = static_cast<unsigned>(std::stoul(s_.substr(at_, 4), nullptr, 16));
                    at_ += 4;
                    if (code >= 0x80) fail("only ASCII escapes are expected here");
                    out += static_cast<char>(code);
                    break;
                }
                default: fail("bad escape");
            }
        }
    }

    const std::string& s_;
    std::size_t at_ = 0;
};

}  // namespace json_support
