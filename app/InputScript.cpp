/*
 * Turns a JSON list of timed actions into an InputScript ordered by time. loadInputScript checks
 * the file's kind and size before reading it, has readJsonText build the document and passes that
 * to parseInputScript, which reads the entries through readAction and stops at the first fault.
 * Helpers report a fault as text, with an empty string for success, and the caller puts the source
 * and action number in front. Parsing checks only the form of a call's name; checkCalls compares
 * it with a component registry as a separate step.
 */
#include "app/InputScript.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/JsonText.h"
#include "engine/core/ComponentRegistry.h"

namespace app {

namespace {

struct KeyName {
    const char* name;
    engine::Key key;
};
// Names match exactly, case included. The error text in readAction lists them by hand, so a new
// key must be added there too.
constexpr KeyName kKeys[] = {
    {"C", engine::Key::C}, {"F", engine::Key::F}, {"Space", engine::Key::Space}, {"Escape", engine::Key::Escape}};

// True when arrays and objects nest deeper than `limit` (walked without recursion).
bool nestedDeeperThan(const nlohmann::json& root, size_t limit) {
    std::vector<std::pair<const nlohmann::json*, size_t>> stack{{&root, 1}};
    while (!stack.empty()) {
        // The pair is copied, not referenced, because pop_back destroys the element.
        auto [j, depth] = stack.back();
        stack.pop_back();
        // Plain values never count as a level: with limit 1, [1] passes, while the inner array of
        // [[1]] has depth 2 and is reported.
        if (!j->is_structured()) continue;
        if (depth > limit) return true;
        for (const auto& e : *j) stack.emplace_back(&e, depth + 1);
    }
    return false;
}

// Text over 60 bytes becomes 57 plus three dots. dump() recurses into nested values, so
// parseInputScript bounds the nesting before this can be called.
std::string shown(const nlohmann::json& j) {
    std::string s = j.dump();
    return s.size() > 60 ? s.substr(0, 57) + "..." : s;
}

// Reads one action; an error text when it is malformed.
std::string readAction(const nlohmann::json& j, InputAction& a) {
    if (!j.is_object())
        return "expected an object like {\"t\": 1.0, \"pointer\": \"down\", \"x\": 270}, found " + shown(j);
    // Unknown fields are refused so that a misspelt name gives an error instead of being silently
    // ignored.
    for (const auto& [k, v] : j.items()) {
        static const char* known[] = {"t", "pointer", "x", "y", "key", "call"};
        // The init-capture gives the structured binding a name of its own, since C++17 does not
        // let a lambda capture the binding directly.
        if (std::none_of(std::begin(known), std::end(known), [&key = k](const char* n) { return key == n; }))
            return "unknown field \"" + k + "\" (fields: t, pointer, x, y, key, call)";
    }
    if (!j.contains("t")) return "missing \"t\" (seconds from the start)";
    const auto& t = j["t"];
    // The type test must come first, because get<double>() throws on a value that is not a number.
    if (!t.is_number() || !std::isfinite(t.get<double>()) || t.get<double>() < 0.0 || t.get<double>() > 1e7)
        return "\"t\" must be a number of seconds from 0 to 10000000, found " + shown(t);
    a.t = t.get<double>();

    // Counting the kinds catches both faults at once: {"t": 1} counts 0, and an action with "key"
    // and "call" counts 2.
    const int kinds = static_cast<int>(j.contains("pointer")) + static_cast<int>(j.contains("key")) +
                      static_cast<int>(j.contains("call"));
    if (kinds != 1) return "needs exactly one of \"pointer\", \"key\" or \"call\"";

    // The field must be present, since operator[] on a const object has no defined result for a
    // missing key. `out` is written only on success; negative positions are accepted.
    auto readCoord = [&](const char* name, float& out) -> std::string {
        const auto& v = j[name];
        if (!v.is_number() || !std::isfinite(v.get<double>()) || std::fabs(v.get<double>()) > 1e6)
            return std::string("\"") + name + "\" must be a number of pixels, found " + shown(v);
        out = static_cast<float>(v.get<double>());
        return {};
    };
    if (j.contains("pointer")) {
        a.kind = InputAction::Kind::Pointer;
        const auto& p = j["pointer"];
        // A value that is not a string becomes empty text, which matches no phase and so ends in
        // the error below.
        const std::string phase = p.is_string() ? p.get<std::string>() : "";
        if (phase == "down") a.pointer = InputAction::Pointer::Down;
        else if (phase == "move") a.pointer = InputAction::Pointer::Move;
        else if (phase == "up") a.pointer = InputAction::Pointer::Up;
        else return "\"pointer\" must be \"down\", \"move\" or \"up\", found " + shown(p);
        if (j.contains("x")) {
            float x = 0.0f;
            if (std::string e = readCoord("x", x); !e.empty()) return e;
            a.x = x;
        } else if (a.pointer != InputAction::Pointer::Up) {
            return "pointer \"" + phase + "\" needs \"x\" (pixels from the left edge)";
        }
        // Optional in every phase; without it a.y keeps its default of 0.
        if (j.contains("y"))
            if (std::string e = readCoord("y", a.y); !e.empty()) return e;
        return {};
    }
    // Pointer actions have returned by now, so a coordinate here belongs to a key or call action.
    if (j.contains("x") || j.contains("y")) return "\"x\" and \"y\" belong to pointer actions";
    if (j.contains("key")) {
        a.kind = InputAction::Kind::Key;
        const auto& k = j["key"];
        for (const auto& kn : kKeys) {
            if (k.is_string() && k.get<std::string>() == kn.name) {
                a.key = kn.key;
                return {};
            }
        }
        return "\"key\" must be one of \"C\", \"F\", \"Space\", \"Escape\", found " + shown(k);
    }
    a.kind = InputAction::Kind::Call;
    const auto& c = j["call"];
    const std::string name = c.is_string() ? c.get<std::string>() : "";
    const size_t dot = name.find('.');
    // There must be exactly one dot with text on both sides. "InGameUI.StartLevel" has its dot at
    // 8, giving type "InGameUI" and a method from position 9; ".B", "A." and "A.B.C" are refused.
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size() || name.find('.', dot + 1) != std::string::npos)
        return "\"call\" must be \"Type.Operation\" (like \"InGameUI.StartLevel\"), found " + shown(c);
    a.type = name.substr(0, dot);
    a.method = name.substr(dot + 1);
    return {};
}

}  // namespace

InputScriptResult parseInputScript(const nlohmann::json& doc, const std::string& source) {
    InputScriptResult r;
    // readJsonText already bounds the text of a file, but a caller may pass in a document that
    // never went through it.
    if (nestedDeeperThan(doc, kMaxInputScriptNesting)) {  // before anything prints a part of it
        r.error = source + ": expected arrays and objects nested at most " + std::to_string(kMaxInputScriptNesting) +
                  " deep, found deeper nesting";
        return r;
    }
    if (!doc.is_array()) {
        r.error = source + ": expected a list of actions, found " + shown(doc);
        return r;
    }
    InputScript script;
    for (size_t i = 0; i < doc.size(); ++i) {
        InputAction a;
        // Stored before sorting, so that checkCalls can still name the action by its place in the
        // file.
        a.index = i;
        if (std::string e = readAction(doc[i], a); !e.empty()) {
            r.error = source + ": action " + std::to_string(i) + ": " + e;
            return r;
        }
        script.actions.push_back(std::move(a));
    }
    // Stability keeps file order among equal times: times 2, 1, 2 end up as actions 1, 0, 2.
    std::stable_sort(script.actions.begin(), script.actions.end(),
                     [](const InputAction& a, const InputAction& b) { return a.t < b.t; });
    r.script = std::move(script);
    return r;
}

InputScriptResult loadInputScript(const std::filesystem::path& file) {
    InputScriptResult r;
    const std::string label = file.string();
    // The error_code overloads turn file system failures into messages instead of exceptions.
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status)) {
        r.error = label + ": cannot be read (no such file)";
        return r;
    }
    if (!std::filesystem::is_regular_file(status)) {
        r.error = label + ": cannot be read (not a file)";
        return r;
    }
    // Asked before reading, so that an oversized file is never pulled into memory.
    const auto bytes = std::filesystem::file_size(file, ec);
    if (ec || bytes > kMaxInputScriptBytes) {
        r.error = label + ": expected an input script of at most " + std::to_string(kMaxInputScriptBytes) +
                  " bytes, found a larger one";
        return r;
    }
    // Binary mode keeps the bytes as they are, so that reported columns match the file.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Catches a file that could not be opened. An empty file sets the fail bit on `text`, not on
    // `in`, and goes on to the JSON reader.
    if (!in) {
        r.error = label + ": cannot be read";
        return r;
    }
    const std::string body = text.str();
    JsonText doc = readJsonText(body, kMaxInputScriptNesting);
    if (!doc.doc) {
        r.error = label + ": " + doc.error;
        return r;
    }
    return parseInputScript(*doc.doc, label);
}

// Actions of a parsed script are sorted, so the problem returned is the earliest in time, which
// need not be the first in the file.
std::string checkCalls(const InputScript& script, const engine::ComponentRegistry& registry, const std::string& source) {
    for (const auto& a : script.actions) {
        if (a.kind != InputAction::Kind::Call) continue;
        const std::string where = source + ": action " + std::to_string(a.index) + ": ";
        const engine::ComponentType* type = registry.find(a.type);
        if (!type) return where + "no component type \"" + a.type + "\"";
        if (!type->hasMethod(a.method)) {
            std::string known;
            for (const auto& m : type->methodNames()) known += (known.empty() ? "" : ", ") + m;
            return where + "\"" + a.type + "\" has no operation \"" + a.method + "\" that controls may call" +
                   (known.empty() ? std::string(" (it has none)") : " (it has: " + known + ")");
        }
    }
    return {};
}

// Rounds up to the first frame that starts at or after `t`: at 60 fps, 0.5 s gives 30 and 0.51 s
// (30.6) gives 31. At time 0 the slack makes the value slightly negative, which still rounds up to
// 0.
int64_t frameOfTime(double t, double fps) {
    // Frame k starts at k / fps; the slack keeps t = k / fps on frame k despite rounding.
    return static_cast<int64_t>(std::ceil(t * fps - 1e-6));
}

}  // namespace app
