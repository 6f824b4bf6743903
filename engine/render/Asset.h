#pragma once
// What meshes and textures share for the renderer's GPU cache: a process-wide unique id, so a freed
// asset's address reused by a new one can never bring back stale GPU data, and a version that edits bump.
#include <atomic>
#include <cstdint>

namespace engine {

class Asset {
public:
    Asset() : id_(nextId()) {}
    Asset(const Asset&) : id_(nextId()) {}  // a copy is a different asset
    Asset& operator=(const Asset&) {        // the contents change, the identity stays
        markChanged();
        return *this;
    }

    uint64_t id() const { return id_; }
    uint64_t version() const { return version_; }
    // Call after editing the asset's data so the renderer uploads it again.
    void markChanged() { ++version_; }

private:
    static uint64_t nextId() {
        static std::atomic<uint64_t> counter{0};
        return ++counter;
    }
    uint64_t id_;
    uint64_t version_ = 1;
};

}  // namespace engine
