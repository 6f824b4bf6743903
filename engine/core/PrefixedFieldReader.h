#pragma once
// A FieldReader for the parts of one field (a record's keys, an asset definition's entries): it puts
// the part's name in front of what was expected, so a message says which part was wrong, and passes
// every lookup through to the reader it wraps.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>

#include <nlohmann/json.hpp>

#include "engine/core/FieldCodec.h"

namespace engine {

class PrefixedFieldReader : public FieldReader {
public:
    // Messages read "<prefix>: <expected>".
    PrefixedFieldReader(FieldReader& inner, std::string prefix) : inner_(inner), prefix_(std::move(prefix)) {}

    void fail(const std::string& expected, const nlohmann::json& found) override {
        inner_.fail(prefix_ + ": " + expected, found);
    }
    GameObject* resolveObject(const nlohmann::json& ref) override { return inner_.resolveObject(ref); }
    Component* resolveComponent(const nlohmann::json& ref, const std::string& wanted,
                                const std::function<bool(const Component*)>& accepts) override {
        return inner_.resolveComponent(ref, wanted, accepts);
    }
    std::shared_ptr<void> resolveAsset(std::type_index type, const std::string& kind,
                                       const nlohmann::json& ref) override {
        return inner_.resolveAsset(type, kind, ref);
    }

private:
    FieldReader& inner_;
    std::string prefix_;
};

}  // namespace engine
