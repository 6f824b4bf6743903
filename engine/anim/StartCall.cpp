/*
 * Calls a named operation on a target component when Start runs, and checks beforehand that level
 * data names a target which has that operation.
 */
#include "engine/anim/StartCall.h"

#include <typeindex>

#include "engine/core/ComponentRegistry.h"

namespace engine {

void StartCall::registerType() {
    ComponentRegistry::global()
        .add<StartCall>("StartCall")
        .field("target", &StartCall::target)
        .field("method", &StartCall::method)
        .validate(&StartCall::validate);
}

std::vector<std::pair<std::string, std::string>> StartCall::validate(const StartCall& c) {
    std::vector<std::pair<std::string, std::string>> problems;
    // Without a target there is no type to look the method up in, so this is the only problem
    // reported.
    if (!c.target) {
        problems.emplace_back("target", "not set; the first frame would call \"" + c.method + "\" on nothing");
        return problems;
    }
    const Component& t = *c.target;
    // If the component carries no type record, typeid on the reference finds the registered type
    // of the actual derived class.
    const ComponentType* type = t.type() ? t.type() : ComponentRegistry::global().find(std::type_index(typeid(t)));
    if (!type || !type->hasMethod(c.method))
        problems.emplace_back("method", (type ? type->name() : std::string("the target")) + " has no operation \"" +
                                            c.method + "\"");
    return problems;
}

void StartCall::Start() {
    if (Component* t = target.get()) t->callByName(method);
}

}  // namespace engine
