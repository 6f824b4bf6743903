#pragma once
// How a block of a block structure gets its colour. The expander names each block after its palette
// value ("red") and, for every component of the block whose type has a colour function registered
// here, calls it with the palette value after the block's fields are read. The game decides what a
// colour means (an enumeration value, a material); a value it does not know goes to reader.fail().
//
//   BlockColours::global().add("hookableObj", [](Component& c, const std::string& colour, SceneReader& r) {...});
#include <functional>
#include <map>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/SceneReader.h"

namespace engine {

class BlockColours {
public:
    using Fn = std::function<void(Component& component, const std::string& colour, SceneReader& reader)>;

    static BlockColours& global();

    void add(const std::string& componentType, Fn fn) { fns_.insert_or_assign(componentType, std::move(fn)); }
    void remove(const std::string& componentType) { fns_.erase(componentType); }
    const Fn* find(const std::string& componentType) const {
        auto it = fns_.find(componentType);
        return it == fns_.end() ? nullptr : &it->second;
    }
    bool empty() const { return fns_.empty(); }

private:
    std::map<std::string, Fn> fns_;
};

}  // namespace engine
