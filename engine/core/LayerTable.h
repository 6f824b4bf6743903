#pragma once
// The scene's layer names and layer collision table, as the scene file gives them. Header only, so a
// module that applies the table (physics) needs no link to the scene loader:
//   if (auto* t = scene.findSystem<LayerTable>()) world.setLayerCollisionMasks(t->collisionRows());
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/SceneSystem.h"

namespace engine {

class Scene;

class LayerTable : public SceneSystem {
public:
    static constexpr int32_t kLayers = 32;

    explicit LayerTable(Scene&) { rows_.fill(0xffffffffu); }

    // "" for a layer the scene does not name.
    const std::string& name(int32_t layer) const {
        static const std::string none;
        return valid(layer) ? names_[static_cast<size_t>(layer)] : none;
    }
    std::optional<int32_t> find(const std::string& name) const {
        if (name.empty()) return std::nullopt;
        for (int32_t i = 0; i < kLayers; ++i)
            if (names_[static_cast<size_t>(i)] == name) return i;
        return std::nullopt;
    }
    void setName(int32_t layer, std::string name) {
        if (valid(layer)) names_[static_cast<size_t>(layer)] = std::move(name);
    }

    // Symmetric; every pair collides until the scene says otherwise.
    void setCollision(int32_t a, int32_t b, bool collide) {
        if (!valid(a) || !valid(b)) return;
        auto set = [&](int32_t row, int32_t bit) {
            const uint32_t m = 1u << static_cast<uint32_t>(bit);
            auto& r = rows_[static_cast<size_t>(row)];
            r = collide ? (r | m) : (r & ~m);
        };
        set(a, b);
        set(b, a);
    }
    bool collides(int32_t a, int32_t b) const {
        return valid(a) && valid(b) && ((rows_[static_cast<size_t>(a)] >> static_cast<uint32_t>(b)) & 1u) != 0;
    }
    // Row i: bit j set when layers i and j collide.
    const std::array<uint32_t, kLayers>& collisionRows() const { return rows_; }

private:
    static bool valid(int32_t layer) { return layer >= 0 && layer < kLayers; }
    std::array<std::string, kLayers> names_{};
    std::array<uint32_t, kLayers> rows_{};
};

}  // namespace engine
