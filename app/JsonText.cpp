#include "app/JsonText.h"

#include <algorithm>
#include <exception>

namespace app {

namespace {

using json = nlohmann::json;

// The offset of the bracket that opens nesting deeper than `maxDepth`, if there is one. Only strings
// are understood (so that brackets inside them do not count); everything else is the parser's.
std::optional<size_t> tooDeepAt(std::string_view text, size_t maxDepth) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return std::nullopt;
}

// Accepts everything and keeps the first fault with its place: a pass that builds nothing, before
// the text is parsed into a document.
class FaultFinder final : public nlohmann::json_sax<json> {
public:
    explicit FaultFinder(std::string_view text) : text_(text) {}
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string& lastToken, const nlohmann::detail::exception& e) override {
        const size_t start = position >= lastToken.size() ? position - lastToken.size() : 0;
        if (e.id == 406) {  // a number beyond the range of a double (1e400)
            error = placeOf(text_, start) + ": the number " + lastToken.substr(0, 40) +
                    " is out of range (numbers must be finite)";
            return false;
        }
        // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." -> from "parse error".
        const std::string what = e.what();
        const size_t at = what.find("parse error");
        error = "malformed JSON: " + (at == std::string::npos ? placeOf(text_, start) + ": " + what : what.substr(at));
        return false;
    }
    std::string error;

private:
    std::string_view text_;
};

}  // namespace

std::string placeOf(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
    const size_t lineStart = before.rfind('\n');
    const size_t column = offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

JsonText readJsonText(std::string_view text, size_t maxDepth) {
    JsonText r;
    if (const std::optional<size_t> at = tooDeepAt(text, maxDepth)) {
        r.error = placeOf(text, *at) + ": expected arrays and objects nested at most " + std::to_string(maxDepth) +
                  " deep, found deeper nesting";
        return r;
    }
    FaultFinder finder(text);
    if (!json::sax_parse(text.begin(), text.end(), &finder) || !finder.error.empty()) {
        r.error = finder.error.empty() ? "malformed JSON" : finder.error;
        return r;
    }
    try {
        r.doc = json::parse(text.begin(), text.end());
    } catch (const std::exception& e) {  // not expected once the fault finder passed the text
        r.error = std::string("malformed JSON: ") + e.what();
    }
    return r;
}

}  // namespace app
