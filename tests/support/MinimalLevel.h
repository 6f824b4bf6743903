#pragma once
// The smallest level that the game's level checks accept: the state machine, the sound registry and a
// final wall with its cube template, with the objects tagged as the wall looks them up. Tests of the
// command line and the scene list play it where any level will do. Needs every component type and
// asset kind registered (app::registerComponentTypes).
#include <string>

#include <nlohmann/json.hpp>

namespace testsupport {

// `gameManager` is the GameManager component as the level writes it.
inline nlohmann::json minimalLevel(const nlohmann::json& gameManager = {{"type", "GameManager"}}) {
    using nlohmann::json;
    json materials = json::object();
    json rows = json::array();
    for (int i = 0; i < 10; ++i) {
        materials["row" + std::to_string(i)] = json::object();
        rows.push_back("row" + std::to_string(i));
    }
    json level = json::parse(R"({
      "tags": ["finalCube", "final", "finalDump", "Player"],
      "templates": {
        "cube": {"name": "Cube", "tag": "finalCube",
                 "components": [{"type": "BoxCollider"},
                                {"type": "finalCube", "text": {"ref": "Cube/Label"}, "cubeParent": {"ref": "Cube/Pieces"},
                                 "skinnedMeshRenderer": {"ref": "Cube/Body"}, "moneyTemplate": {"template": "coin"},
                                 "smokeTemplate": {"template": "smoke"}}],
                 "children": [{"name": "Body", "components": [{"type": "SkinnedMeshRenderer"}]},
                              {"name": "Label", "components": [{"type": "TextLabel"}, {"type": "Animator"}]},
                              {"name": "Pieces"}]},
        "coin": {"name": "Coin", "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"}]},
        "smoke": {"name": "Smoke"}},
      "objects": [
        {"name": "Audio", "components": [{"type": "AudioManager"}]},
        {"name": "Runner", "tag": "Player"},
        {"name": "FinalDump", "tag": "finalDump"},
        {"name": "Final", "tag": "final", "position": [0, 0, 100], "children": [
          {"name": "BestDepth", "active": false},
          {"name": "Wall", "components": [{"type": "finalCreate", "finalCube": {"template": "cube"},
                                           "highScore": {"ref": "Final/BestDepth"},
                                           "healthList": [10, 10, 10, 10, 10, 10, 10, 10, 10, 10]}]}]}]})");
    level["assets"]["material"] = materials;
    level["objects"][3]["children"][1]["components"][0]["materials"] = rows;
    json manager = json::object();
    manager["name"] = "GameManager";
    manager["components"] = json::array({gameManager});
    level["objects"].insert(level["objects"].begin(), manager);
    return level;
}

}  // namespace testsupport
