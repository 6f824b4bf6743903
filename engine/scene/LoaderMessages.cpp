// Wording of the loader's messages: how values, names and places are written.
#include "engine/scene/LoaderState.h"

namespace engine::loader {

namespace {

// Appends to `out` and calls itself for nested values, with limits on depth, string length and
// total length, so a huge value still gives a short message.
void describeInto(const json& j, std::string& out, int depth) {
    constexpr size_t kLong = 80;
    switch (j.type()) {
        case json::value_t::string: out += quote(j.get_ref<const std::string&>(), 40); break;
        case json::value_t::array:
        case json::value_t::object: {
            const bool isObject = j.is_object();
            // Three levels are written out and a fourth shrinks to {...} or [...]. Empty
            // containers are shown as they are at any depth.
            if (depth >= 3 && !j.empty()) {
                out += isObject ? "{...}" : "[...]";
                break;
            }
            out += isObject ? '{' : '[';
            bool first = true;
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!first) out += ',';
                first = false;
                // Measures all text so far, before each further element, so the result can run
                // somewhat past the limit: the last element is not cut.
                if (out.size() > kLong) {
                    out += "...";
                    break;
                }
                // Only objects have keys; key() throws on an array's iterator.
                if (isObject) out += quote(it.key(), 40) + ':';
                describeInto(it.value(), out, depth + 1);
            }
            out += isObject ? '}' : ']';
            break;
        }
        default: out += j.dump();
    }
}

}  // namespace

std::string quote(std::string_view s, size_t max) {
    const bool cut = s.size() > max;
    // Dumping as a JSON string adds the quotes and escapes. The cut can split a UTF-8 character,
    // on which the default handler would throw, so broken bytes are replaced instead.
    std::string q = json(std::string(s.substr(0, max))).dump(-1, ' ', false, json::error_handler_t::replace);
    // Goes in before the closing quote: abcdef with a maximum of 3 becomes "abc...".
    if (cut) q.insert(q.size() - 1, "...");
    return q;
}

std::string describe(const json& j) {
    std::string s;
    describeInto(j, s, 0);
    return s;
}

std::string join(const std::vector<std::string>& items, const std::string& sep) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? sep : "") + items[i];
    return out;
}

std::string objectLabel(const GameObject& o, const Scope& s) {
    if (!s.isTemplate()) return "object " + quote(o.path(), 200);
    if (&o == s.root) return "template " + quote(s.templateName);
    return "template " + quote(s.templateName) + ", object " + quote(o.path(), 200);
}


// Empty parts are left out. A full message reads: level.json: object "A/B", component Light, field
// "size": expected a number, found "x".
std::string Loader::format(const Where& w, const std::string& expected, const std::string& found) {
    std::vector<std::string> parts;
    if (std::string object = w.objectText(); !object.empty()) parts.push_back(std::move(object));
    if (!w.component.empty()) parts.push_back("component " + w.component);
    if (!w.field.empty()) parts.push_back("field " + quote(w.field));
    std::string s = (w.src ? w.src->label : std::string("scene")) + ": ";
    if (!parts.empty()) s += join(parts) + ": ";
    return s + "expected " + expected + ", found " + found;
}

}  // namespace engine::loader
