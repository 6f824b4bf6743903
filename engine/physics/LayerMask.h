/*
 * Holds a set of layers as 32 bits and gives scene fields a way to read and write it. Reading
 * takes a whole number or an array, and assigns the target only once the entire input has proved
 * good, so a rejected value is reported through the reader and the old mask stays. Writing gives
 * the number, so layer names from a list do not survive a round trip.
 */
#pragma once
// A set of layers, as queries take it (bit i selects layer i). Level files write it as a number
// (the bits), or as a list of layer names or numbers: ["Hookable", 9].
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/FieldCodec.h"
#include "engine/core/SceneReader.h"

namespace engine {

struct LayerMask {
    uint32_t value = 0;

    constexpr LayerMask() = default;
    constexpr explicit LayerMask(uint32_t bits) : value(bits) {}
    // A layer outside 0 to 31 gives the empty mask, because shifting by a negative or too large
    // count is undefined. of(3) gives 8.
    static constexpr LayerMask of(int32_t layer) { return LayerMask(layer >= 0 && layer < 32 ? 1u << layer : 0u); }
    constexpr operator uint32_t() const { return value; }
    constexpr bool contains(int32_t layer) const { return layer >= 0 && layer < 32 && ((value >> layer) & 1u) != 0; }
};

template <>
struct FieldCodec<LayerMask> {
    static std::string typeName() { return "layer mask (a number, or a list of layer names or numbers 0 to 31)"; }
    static void read(const nlohmann::json& j, LayerMask& v, FieldReader& r) {
        if (j.is_number_integer()) {
            // Range is checked before narrowing, so -1 or 4294967296 fails instead of wrapping to
            // all layers or none.
            const bool fits = j.is_number_unsigned() ? j.get<uint64_t>() <= 0xffffffffull
                                                     : (j.get<int64_t>() >= 0 && j.get<int64_t>() <= 0xffffffffll);
            if (fits) v.value = static_cast<uint32_t>(j.get<uint64_t>());
            else r.fail(typeName(), j);
            return;
        }
        if (!j.is_array()) {
            r.fail(typeName(), j);
            return;
        }
        uint32_t bits = 0;
        for (const auto& e : j) {
            if (e.is_number_integer() && e.get<int64_t>() >= 0 && e.get<int64_t>() < 32) {
                bits |= 1u << static_cast<uint32_t>(e.get<int64_t>());
                continue;
            }
            if (e.is_string()) {
                // Names can be resolved only by a SceneReader; with another reader a string entry
                // falls through to the failure below.
                const auto* scene = dynamic_cast<SceneReader*>(&r);
                if (auto layer = scene ? scene->layerByName(e.get<std::string>()) : std::nullopt) {
                    bits |= 1u << static_cast<uint32_t>(*layer);
                    continue;
                }
            }
            r.fail("a layer name of the scene or a layer number 0 to 31", e);
            return;
        }
        // One bad entry rejects the list. With "Hookable" as layer 3, ["Hookable", 9] gives 8 |
        // 512 = 520; an empty list gives 0, which selects nothing.
        v.value = bits;
    }
    static nlohmann::json write(LayerMask v) { return v.value; }
    static void remap(LayerMask&, const CloneMap&) {}
};

}  // namespace engine
