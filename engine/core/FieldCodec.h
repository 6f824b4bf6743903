#pragma once
// How one C++ field type is read from a level file, written to the report, and remapped in a clone.
// Modules add codecs for their own types by specialising FieldCodec.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class GameObject;
class Component;

// Implemented by the scene loader: resolves references and reports bad data with its location.
class FieldReader {
public:
    virtual ~FieldReader() = default;
    // Reports that the current field holds `found` where `expected` was needed. Loading goes on to
    // collect the message; the level is rejected afterwards.
    virtual void fail(const std::string& expected, const nlohmann::json& found) = 0;
    // An object of this scene (by path or id) or a template (by name); null when the reference is null.
    virtual GameObject* resolveObject(const nlohmann::json& ref) = 0;
    // A component of an object that the reference names, whose type passes `accepts`.
    virtual Component* resolveComponent(const nlohmann::json& ref, const std::string& wanted,
                                        const std::function<bool(const Component*)>& accepts) = 0;
    // A named asset of the scene (material, mesh, texture, sound clip...), or null after fail().
    virtual std::shared_ptr<void> resolveAsset(std::type_index type, const std::string& kind,
                                               const nlohmann::json& ref) = 0;
};

// Source object or component -> its copy, for the references inside a cloned tree.
struct CloneMap {
    std::unordered_map<const Tracked*, Tracked*> map;
    template <class T>
    T* remap(T* p) const {
        if (!p) return p;
        auto it = map.find(p);
        return it == map.end() ? p : static_cast<T*>(it->second);
    }
};

// Rounds a float to 9 significant digits so that the report prints it round-trippable and short.
double reportFloat(float v);
// Path of an object for the report ("Root/Child"), or null.
nlohmann::json reportObject(const GameObject* o);
// Registered name of a component type, else its readable C++ name (for messages).
std::string typeLabel(std::type_index type);

// Optional names for enumerations, so a level may write "Playing" instead of 1.
template <class E>
struct EnumNames {
    static const std::vector<std::pair<const char*, int32_t>>& names() {
        static const std::vector<std::pair<const char*, int32_t>> none;
        return none;
    }
};

template <class T, class Enable = void>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
    static std::string typeName() { return "boolean"; }
    static void read(const nlohmann::json& j, bool& v, FieldReader& r) {
        if (j.is_boolean()) v = j.get<bool>();
        else r.fail(typeName(), j);
    }
    static nlohmann::json write(bool v) { return v; }
    static void remap(bool&, const CloneMap&) {}
};

template <>
struct FieldCodec<int32_t> {
    static std::string typeName() { return "32-bit integer"; }
    static void read(const nlohmann::json& j, int32_t& v, FieldReader& r) {
        if (j.is_number_integer()) {
            const auto big = j.is_number_unsigned() ? static_cast<long double>(j.get<uint64_t>())
                                                    : static_cast<long double>(j.get<int64_t>());
            if (big < std::numeric_limits<int32_t>::min() || big > std::numeric_limits<int32_t>::max()) {
                r.fail("32-bit integer (-2147483648 to 2147483647)", j);
                return;
            }
            v = static_cast<int32_t>(big);
        } else {
            r.fail(typeName(), j);
        }
    }
    static nlohmann::json write(int32_t v) { return v; }
    static void remap(int32_t&, const CloneMap&) {}
};

template <>
struct FieldCodec<float> {
    static std::string typeName() { return "number"; }
    static void read(const nlohmann::json& j, float& v, FieldReader& r) {
        if (!j.is_number()) {
            r.fail(typeName(), j);
            return;
        }
        const double d = j.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
            r.fail("number within single-precision range", j);
            return;
        }
        v = static_cast<float>(d);
    }
    static nlohmann::json write(float v) { return reportFloat(v); }
    static void remap(float&, const CloneMap&) {}
};

template <>
struct FieldCodec<std::string> {
    static std::string typeName() { return "string"; }
    static void read(const nlohmann::json& j, std::string& v, FieldReader& r) {
        if (j.is_string()) v = j.get<std::string>();
        else r.fail(typeName(), j);
    }
    static nlohmann::json write(const std::string& v) { return v; }
    static void remap(std::string&, const CloneMap&) {}
};

template <int N>
struct VecCodec {
    using V = glm::vec<N, float>;
    static std::string typeName() { return "array of " + std::to_string(N) + " numbers"; }
    // False when `j` is not an array of N finite single-precision numbers.
    static bool parse(const nlohmann::json& j, V& out) {
        if (!j.is_array() || j.size() != static_cast<size_t>(N)) return false;
        for (int i = 0; i < N; ++i) {
            const auto& e = j[static_cast<size_t>(i)];
            if (!e.is_number()) return false;
            const double d = e.get<double>();
            if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
            out[i] = static_cast<float>(d);
        }
        return true;
    }
    static void read(const nlohmann::json& j, V& v, FieldReader& r) {
        V out{};
        if (parse(j, out)) v = out;
        else r.fail(typeName(), j);
    }
    static nlohmann::json write(const V& v) {
        nlohmann::json a = nlohmann::json::array();
        for (int i = 0; i < N; ++i) a.push_back(reportFloat(v[i]));
        return a;
    }
    static void remap(V&, const CloneMap&) {}
};
template <>
struct FieldCodec<glm::vec2> : VecCodec<2> {};
template <>
struct FieldCodec<glm::vec3> : VecCodec<3> {};
template <>
struct FieldCodec<glm::vec4> : VecCodec<4> {};

// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<glm::quat> {
    static std::string typeName() { return "array of 3 numbers (Euler degrees)"; }
    static void read(const nlohmann::json& j, glm::quat& q, FieldReader& r) {
        glm::vec3 e{0.0f};
        if (VecCodec<3>::parse(j, e)) q = eulerToQuat(e);
        else r.fail(typeName(), j);
    }
    static nlohmann::json write(const glm::quat& q) { return VecCodec<3>::write(quatToEuler(q)); }
    static void remap(glm::quat&, const CloneMap&) {}
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string typeName() {
        std::string s = "32-bit integer";
        const auto& n = EnumNames<E>::names();
        if (!n.empty()) {
            s += " or one of";
            for (size_t i = 0; i < n.size(); ++i) s += (i ? ", \"" : " \"") + std::string(n[i].first) + "\"";
        }
        return s;
    }
    static void read(const nlohmann::json& j, E& v, FieldReader& r) {
        if (j.is_string()) {
            for (const auto& [name, value] : EnumNames<E>::names()) {
                if (j.get<std::string>() == name) {
                    v = static_cast<E>(value);
                    return;
                }
            }
            r.fail(typeName(), j);
            return;
        }
        int32_t i = 0;
        bool ok = j.is_number_integer() && j.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                  j.get<int64_t>() <= std::numeric_limits<int32_t>::max();
        if (!ok) {
            r.fail(typeName(), j);
            return;
        }
        i = static_cast<int32_t>(j.get<int64_t>());
        v = static_cast<E>(i);
    }
    static nlohmann::json write(E v) {
        for (const auto& [name, value] : EnumNames<E>::names())
            if (value == static_cast<int32_t>(v)) return name;
        return static_cast<int32_t>(v);
    }
    static void remap(E&, const CloneMap&) {}
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static std::string typeName() { return "array of " + FieldCodec<T>::typeName(); }
    static void read(const nlohmann::json& j, std::vector<T>& v, FieldReader& r) {
        if (!j.is_array()) {
            r.fail(typeName(), j);
            return;
        }
        std::vector<T> out(j.size());
        for (size_t i = 0; i < j.size(); ++i) FieldCodec<T>::read(j[i], out[i], r);
        v = std::move(out);
    }
    static nlohmann::json write(const std::vector<T>& v) {
        nlohmann::json a = nlohmann::json::array();
        for (const auto& e : v) a.push_back(FieldCodec<T>::write(e));
        return a;
    }
    static void remap(std::vector<T>& v, const CloneMap& m) {
        for (auto& e : v) FieldCodec<T>::remap(e, m);
    }
};

}  // namespace engine
