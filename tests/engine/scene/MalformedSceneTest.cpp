// Bad level data: each scene below is rejected with one message that names the file, the object,
// the field, what was expected and what was found; none of them crashes or half-loads.
#include "tests/engine/scene/TestTypes.h"

namespace scenetest {
namespace {

// Runs a table of broken scene texts through the loader and compares the complete error text, so
// the wording of the messages is fixed here as well as the refusal. A row holds a title for the
// test output, the scene and the expected message, and track() supplies the surrounding objects
// for rows about a single component. The first test walks the table with the fixture's load() and
// then checks that the engine log is still empty. The second loads one text with several mistakes
// twice, to fix which of them is reported.
struct BadScene {
    // Shown only when a check fails, to tell which row of the table it was; the loader never sees
    // it.
    const char* what;
    // A std::string and not a plain pointer, because track() and the nesting row build their text
    // at run time. The nesting row is 300 opening and 300 closing brackets: well-formed JSON, but
    // deeper than the 200 levels allowed. It must be refused for its depth and not for being an
    // array at the top, and the limit keeps deep input from using up the stack.
    std::string json;
    // Compared as a whole, so spacing, quotes and the order of listed names count. Found values
    // are printed as compact JSON with sorted keys: a twin written with ref before component is
    // shown as {"component":"Dor","ref":"Track/Gate1"}. The tag list is sorted too, so hookable,
    // door becomes (door, hookable). Columns of syntax errors count from 1, but the column of a
    // bad block character counts from 0: in "r.x" the x is at column 2.
    std::string message;
};

// Wraps objects in a scene that has a Track with one gate.
std::string track(const std::string& gate) {
    // The argument is pasted unchanged between the brackets of Gate1's components array. It can
    // therefore be one component or several separated by commas, and it has to be valid JSON
    // there, or the row would test the parser instead of the field. The two names give the path
    // "Track/Gate1" that the expected messages contain, so renaming either object here means
    // changing those messages.
    return R"({"objects": [{"name": "Track", "children": [{"name": "Gate1", "components": [)" + gate + R"(]}]}]})";
}

// The size rows have worked numbers. At 4 bytes a pixel, 67108864 pixels take 268435456 bytes, so
// materials a and b fill the budget of 536870912 exactly and still pass; c, with 4 bytes more, is
// refused. 4000000000 pixels make 16000000000 bytes, which does not fit in 32 bits, so the sum
// needs a wider type. For spread blocks, size 1e5 and spacing 1e5 are each within 1e9, but their
// product, one step of 1e10, is not, so checking the two values separately would miss it.
const BadScene kBad[] = {
    {"malformed JSON", R"({"objects": [})",
     "levels/test.json: malformed JSON: parse error at line 1, column 14: syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal"},
    {"top level not an object", R"([])", "levels/test.json: expected a JSON object at the top, found []"},
    {"unknown top-level key", R"({"objeccts": []})",
     "levels/test.json: field \"objeccts\": expected one of name, include, layers, tags, assets, templates, objects, found an unknown key"},
    {"objects not an array", R"({"objects": {}})",
     "levels/test.json: field \"objects\": expected an array of objects, found {}"},
    {"object not an object", R"({"objects": [5]})",
     "levels/test.json: field \"objects[0]\": expected an object, found 5"},
    {"unknown object key", R"({"objects": [{"name": "A", "positon": [0, 0, 0]}]})",
     "levels/test.json: object \"A\", field \"positon\": expected one of name, id, tag, layer, active, position, rotation, scale, components, children, blocks, found an unknown key"},
    {"name with a slash", R"({"objects": [{"name": "A/B"}]})",
     "levels/test.json: field \"objects[0].name\": expected a name without \"/\" (paths use it), found \"A/B\""},
    {"position of two numbers", R"({"objects": [{"name": "A", "position": [1, 2]}]})",
     "levels/test.json: object \"A\", field \"position\": expected array of 3 numbers, found [1,2]"},
    {"rotation as text", R"({"objects": [{"name": "A", "rotation": "90"}]})",
     "levels/test.json: object \"A\", field \"rotation\": expected array of 3 numbers (Euler degrees), found \"90\""},
    {"unknown layer name", R"({"layers": {"names": {"hookable": 8}}, "objects": [{"name": "A", "layer": "hookabel"}]})",
     "levels/test.json: object \"A\", field \"layer\": expected layer number 0 to 31 or a layer name of this scene (Default, hookable), found \"hookabel\""},
    {"layer out of range", R"({"objects": [{"name": "A", "layer": 32}]})",
     "levels/test.json: object \"A\", field \"layer\": expected layer number 0 to 31 or a layer name of this scene (Default), found 32"},
    {"active as text", R"({"objects": [{"name": "A", "active": "yes"}]})",
     "levels/test.json: object \"A\", field \"active\": expected boolean, found \"yes\""},
    {"unknown component type", track(R"({"type": "Doorr"})"),
     "levels/test.json: object \"Track/Gate1\", field \"components[0].type\": expected a registered component type, found \"Doorr\""},
    {"component without a type", track(R"({"number": 1})"),
     "levels/test.json: object \"Track/Gate1\", field \"components[0].type\": expected a component type name, found nothing"},
    {"unknown field", track(R"({"type": "Door", "numbr": 1})"),
     "levels/test.json: object \"Track/Gate1\", component Door, field \"numbr\": expected a field of Door (number, step, open, label, mode, offset, turn, prices, target, prefab, twin, list), found an unknown field"},
    {"wrong field type", track(R"({"type": "Door", "number": "ten"})"),
     "levels/test.json: object \"Track/Gate1\", component Door, field \"number\": expected 32-bit integer, found \"ten\""},
    {"integer out of 32 bits", track(R"({"type": "Door", "number": 3000000000})"),
     "levels/test.json: object \"Track/Gate1\", component Door, field \"number\": expected 32-bit integer (-2147483648 to 2147483647), found 3000000000"},
    {"float out of single precision", track(R"({"type": "Door", "step": 1e39})"),
     "levels/test.json: object \"Track/Gate1\", component Door, field \"step\": expected number within single-precision range, found 1e+39"},
    {"enum name unknown", track(R"({"type": "Door", "mode": "speed"})"),
     "levels/test.json: object \"Track/Gate1\", component Door, field \"mode\": expected 32-bit integer or one of \"range\", \"rate\", \"power\", found \"speed\""},
    {"list element of the wrong type", track(R"({"type": "Door", "prices": [1, "x"]})"),
     "levels/test.json: object \"Track/Gate1\", component Door, field \"prices\": expected 32-bit integer, found \"x\""},
    {"enabled as a number", track(R"({"type": "Door", "enabled": 1})"),
     "levels/test.json: object \"Track/Gate1\", component Door, field \"enabled\": expected boolean, found 1"},
    {"reference to no object", track(R"({"type": "Door", "target": {"ref": "Track/Nope"}})"),
     "levels/test.json: object \"Track/Gate1\", component Door, field \"target\": expected object reference ({\"ref\": path}, {\"id\": id} or {\"template\": name}), found {\"ref\":\"Track/Nope\"} (no object at that path)"},
    {"reference to no id", track(R"({"type": "Door", "target": {"id": "g9"}})"),
     "levels/test.json: object \"Track/Gate1\", component Door, field \"target\": expected object reference ({\"ref\": path}, {\"id\": id} or {\"template\": name}), found {\"id\":\"g9\"} (no object has that id)"},
    {"reference to no template", track(R"({"type": "Door", "prefab": {"template": "gate"}})"),
     "levels/test.json: object \"Track/Gate1\", component Door, field \"prefab\": expected object reference ({\"ref\": path}, {\"id\": id} or {\"template\": name}), found {\"template\":\"gate\"} (no such template)"},
    {"reference written as a bare path", track(R"({"type": "Door", "target": "Track/Gate1"})"),
     "levels/test.json: object \"Track/Gate1\", component Door, field \"target\": expected object reference ({\"ref\": path}, {\"id\": id} or {\"template\": name}), found \"Track/Gate1\""},
    {"component reference to an object without it", track(R"({"type": "Door", "twin": {"ref": "Track"}})"),
     "levels/test.json: object \"Track/Gate1\", component Door, field \"twin\": expected reference to a Door component ({\"ref\": path}, {\"id\": id} or {\"template\": name}, with an optional \"component\": type), found {\"ref\":\"Track\"} (the object has no Door)"},
    {"component reference naming an unknown type",
     track(R"({"type": "Door", "twin": {"ref": "Track/Gate1", "component": "Dor"}})"),
     "levels/test.json: object \"Track/Gate1\", component Door, field \"twin\": expected reference to a Door component ({\"ref\": path}, {\"id\": id} or {\"template\": name}, with an optional \"component\": type), found {\"component\":\"Dor\",\"ref\":\"Track/Gate1\"} (no component type of that name)"},
    {"instance of an unknown template", R"({"templates": {"gate": {}}, "objects": [{"instance": "gaet"}]})",
     "levels/test.json: field \"objects[0].instance\": expected a template name (gate), found \"gaet\""},
    {"override of a component the template lacks",
     R"({"templates": {"gate": {}}, "objects": [{"instance": "gate", "overrides": {"Door": {"number": 1}}}]})",
     "levels/test.json: object \"gate\", field \"overrides.Door\": expected a component type that the object has, found \"Door\""},
    {"override of a missing child",
     R"({"templates": {"gate": {}}, "objects": [{"instance": "gate", "overrides": {"children": {"Label": {}}}}]})",
     "levels/test.json: object \"gate\", field \"overrides.children.Label\": expected a path of an object inside the instance, found \"Label\""},
    {"template that contains itself",
     R"({"templates": {"a": {"children": [{"instance": "b"}]}, "b": {"children": [{"instance": "a"}]}}, "objects": []})",
     "levels/test.json: template \"b\", field \"children[0].instance\": expected an instance of a template other than the ones it sits in, found \"a\""},
    {"duplicate id", R"({"objects": [{"name": "A", "id": "x"}, {"name": "B", "id": "x"}]})",
     "levels/test.json: object \"B\", field \"id\": expected an id no other object of this scene has, found \"x\""},
    {"tag not in the tag list", R"({"tags": ["hookable", "door"], "objects": [{"name": "A", "tag": "hookabel"}]})",
     "levels/test.json: object \"A\", field \"tag\": expected a tag listed in \"tags\" (door, hookable), found \"hookabel\""},
    {"unknown asset kind", R"({"assets": {"materail": {}}})",
     "levels/test.json: field \"assets.materail\": expected an asset kind (material), found \"materail\""},
    {"missing asset",
     R"({"assets": {"material": {"red": {}}}, "objects": [{"name": "Track", "components": [{"type": "Block", "material": "blue"}]}]})",
     "levels/test.json: object \"Track\", component Block, field \"material\": expected material name, found \"blue\" (the scene has no such material)"},
    {"assets depending on each other", R"({"assets": {"material": {"a": {"base": "b"}, "b": {"base": "a"}}}})",
     "levels/test.json: field \"assets.material.b\": expected an asset that does not depend on itself, found \"material a\" (a cycle)"},
    {"bad layer collision entry", R"({"layers": {"collisions": [[0, 1]]}})",
     "levels/test.json: field \"layers.collisions[0]\": expected [layer, layer, true or false], found [0,1]"},
    {"two names for one layer", R"({"layers": {"names": {"a": 8, "b": 8}}})",
     "levels/test.json: field \"layers.names.b\": expected a layer number no other name has, found 8 (already named \"a\")"},
    {"blocks without a palette",
     R"({"templates": {"block": {}}, "objects": [{"name": "Wall", "blocks": {"template": "block", "layers": [["r"]]}}]})",
     "levels/test.json: object \"Wall\", field \"blocks.palette\": expected an object of character -> colour, found nothing"},
    {"block character not in the palette",
     R"({"templates": {"block": {}}, "objects": [{"name": "Wall", "blocks": {"template": "block", "palette": {"r": "red"}, "layers": [["r.x"]]}}]})",
     "levels/test.json: object \"Wall\", field \"blocks.layers[0][0]\": expected palette characters, \".\" or \" \", found \"x\" at column 2"},
    {"nesting too deep", std::string(300, '[') + std::string(300, ']'),
     "levels/test.json: expected arrays and objects nested at most 200 deep, found deeper nesting"},
    {"position past the world's bound", R"({"objects": [{"name": "A", "position": [0, 0, 3e38]}]})",
     "levels/test.json: object \"A\", field \"position\": expected a position within +-1e9 on each axis, found [0,0,3e+38]"},
    {"scale past the world's bound", R"({"objects": [{"name": "Structure", "scale": [1e16, 1e16, 1e16]}]})",
     "levels/test.json: object \"Structure\", field \"scale\": expected a scale within +-1e9 on each axis, found [1e+16,1e+16,1e+16]"},
    {"block spacing past the world's bound",
     R"({"templates": {"block": {}}, "objects": [{"name": "Wall", "blocks": {"template": "block", "spacing": 1e20, "palette": {"r": "red"}, "layers": [["rr"]]}}]})",
     "levels/test.json: object \"Wall\", field \"blocks.spacing\": expected a block spacing within +-1e9 on each axis, found 1e+20"},
    {"blocks spread past the world's bound",
     R"({"templates": {"block": {}}, "objects": [{"name": "Wall", "blocks": {"template": "block", "size": [1e5, 1, 1], "spacing": 1e5, "palette": {"r": "red"}, "layers": [["r.r"]]}}]})",
     "levels/test.json: object \"Wall\", field \"blocks.spacing\": expected a size times spacing that keeps every block within +-1e9 of the structure, found blocks reaching (1e+10, 0, 0)"},
    {"assets past the level's budget",
     R"({"assets": {"material": {"a": {"pixels": 67108864}, "b": {"pixels": 67108864}, "c": {"pixels": 1}}}})",
     "levels/test.json: field \"assets.material.c\": expected assets of at most 536870912 bytes in all for one level (decoded textures and sound samples), found material \"c\" texture of 4 bytes, after 536870912 bytes of the assets before it"},
    {"one asset past the level's budget",
     R"({"assets": {"material": {"a": {"pixels": 1}, "b": {"pixels": 4000000000}}}})",
     "levels/test.json: field \"assets.material.b\": expected assets of at most 536870912 bytes in all for one level (decoded textures and sound samples), found material \"b\" texture of 16000000000 bytes, after 4 bytes of the assets before it"},
    {"required tag missing", R"({"objects": [{"name": "Runner", "components": [{"type": "Finder"}]}]})",
     "levels/test.json: object \"Runner\", component Finder: expected an active object tagged \"final\", found none"},
};

using MalformedScenes = SceneFixture;

// Cycles are reported at the entry that closes the circle. Template a holds an instance of b and b
// holds one of a, so the message names template b and its children[0].instance. Material a has
// base b and b has base a, so the message names assets.material.b. Without that stop, following
// the chain would never end.
TEST_F(MalformedScenes, EachIsRejectedWithItsMessage) {
    // A message names an object by its path once it has a usable name, and by its place in the
    // array before that. A wrong position on A says object "A", while the name "A/B" is reported
    // as objects[0].name and an unknown template as objects[0].instance.
    for (const auto& c : kBad) {
        // Numbers have to be checked before they are narrowed to the field's type. 3000000000 is
        // above the 32-bit maximum of 2147483647, and 1e39 is above the largest float, about
        // 3.4e38. A position of 3e38 does fit a float, so it passes that check and is stopped by
        // the 1e9 bound instead.
        auto r = load(c.json);
        // Ends the whole test at the first scene that is accepted, since there is then no error
        // text to compare. A wrong message in the next check only marks a failure and lets the
        // loop go on, so one run shows every message that changed.
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error(), c.message) << c.what;
    }
    // Looked at once after the loop, so a line logged by any of the rows fails it. The Finder row
    // matters most here: its objects and fields are well formed, and the missing tag still has to
    // be noticed before a component runs.
    EXPECT_TRUE(engine::Log::lines().empty()) << "a rejected scene logs nothing and wakes nothing";
}

// The first problem in file order is the one reported, the same on every load.
TEST_F(MalformedScenes, TheFirstProblemIsReportedDeterministically) {
    // The bad number and step sit in components[0] and the unregistered type in components[1], so
    // the type comes last in the text. It is still the one reported, because component types are
    // resolved for the whole scene before a field of any component is read. A loader that finished
    // one component before starting the next would report "ten" instead.
    const std::string twoProblems = track(R"({"type": "Door", "number": "ten", "step": "x"}, {"type": "Doorr"})");
    auto a = load(twoProblems);
    // The same text again in the same process, so a choice that depended on container order or on
    // something left over from the first load could show up as a different message.
    auto b = load(twoProblems);
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(a.error(), b.error());
    // The index in components[1].type counts from 0 and points at the second component pasted in
    // by track().
    EXPECT_EQ(a.error(),
              "levels/test.json: object \"Track/Gate1\", field \"components[1].type\": expected a registered "
              "component type, found \"Doorr\"")
        << "the structure is checked before fields are read";
}

}  // namespace
}  // namespace scenetest
