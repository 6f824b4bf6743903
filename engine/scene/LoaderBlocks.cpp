// Block structures: a palette and rows of characters, each block a copy of one template.
#include "engine/scene/LoaderState.h"

#include <cstdio>

namespace engine::loader {

namespace {

const std::vector<std::string> kBlockKeys = {"template", "size", "spacing", "palette", "layers"};

}  // namespace

// Checks the whole description before it adds the first block, so the second walk over the rows
// needs no checks. Objects and components are made at once, while colours are queued in pending_.
// Returns false after a failure.
bool Loader::expandBlocks(GameObject& o, const json& b, Scope& scope, const Source& src, int depth) {
    where_.field = "blocks";
    if (!b.is_object()) {
        fail("an object with \"template\", \"palette\" and \"layers\"", b);
        return false;
    }
    if (!checkKeys(b, kBlockKeys, "blocks.")) return false;
    where_.field = "blocks.template";
    if (!b.contains("template")) {
        failText("a template name", "nothing");
        return false;
    }
    std::string templateName;
    if (!read(b["template"], templateName)) return false;
    Vec3 size{1.0f};
    // A factor on the block size, not a distance: size 2 with spacing 1.5 puts block origins 3
    // apart.
    float spacing = 1.0f;
    if (b.contains("size")) {
        where_.field = "blocks.size";
        if (!read(b["size"], size) || !withinWorld(b["size"], size, "a block size")) return false;
    }
    if (b.contains("spacing")) {
        where_.field = "blocks.spacing";
        if (!read(b["spacing"], spacing) || !withinWorld(b["spacing"], Vec3(spacing), "a block spacing")) return false;
    }
    where_.field = "blocks.palette";
    if (!b.contains("palette")) {
        failText("an object of character -> colour", "nothing");
        return false;
    }
    const json& palette = b["palette"];
    if (!palette.is_object()) {
        fail("an object of character -> colour", palette);
        return false;
    }
    std::map<char, std::string> colours;
    for (auto p = palette.begin(); p != palette.end(); ++p) {
        where_.field = "blocks.palette." + p.key();
        const std::string& k = p.key();
        // Rows are walked byte by byte, so a key must be exactly one byte; a character of several
        // UTF-8 bytes could never match. "." and space are refused because they mark empty cells.
        const bool ascii = k.size() == 1 && k[0] > ' ' && k[0] < 127 && k[0] != '.';
        if (!ascii) {
            failText("a single printable ASCII character other than \".\"", quote(k));
            return false;
        }
        std::string colour;
        if (!readName(p.value(), colour)) return false;
        colours[k[0]] = colour;
    }
    where_.field = "blocks.layers";
    if (!b.contains("layers")) {
        failText("an array of layers, each an array of rows", "nothing");
        return false;
    }
    const json& layers = b["layers"];
    if (!layers.is_array()) {
        fail("an array of layers, each an array of rows", layers);
        return false;
    }
    // width becomes the longest row of all layers and count the number of filled cells. Rows and
    // layers may differ in length.
    size_t width = 0;
    size_t count = 0;
    for (size_t k = 0; k < layers.size(); ++k) {
        where_.field = "blocks.layers[" + std::to_string(k) + "]";
        if (!layers[k].is_array()) {
            fail("an array of row strings", layers[k]);
            return false;
        }
        for (size_t r = 0; r < layers[k].size(); ++r) {
            const json& row = layers[k][r];
            where_.field = "blocks.layers[" + std::to_string(k) + "][" + std::to_string(r) + "]";
            if (!row.is_string()) {
                fail("a row string", row);
                return false;
            }
            const std::string& s = row.get_ref<const std::string&>();
            for (size_t c = 0; c < s.size(); ++c) {
                if (s[c] == '.' || s[c] == ' ') continue;
                if (!colours.count(s[c])) {
                    failText("palette characters, \".\" or \" \"",
                             quote(std::string(1, s[c])) + " at column " + std::to_string(c));
                    return false;
                }
                ++count;
            }
            // Empty cells count towards the width: "r.." is 3 wide, so padding at the end of the
            // longest row shifts the whole structure.
            width = std::max(width, s.size());
        }
    }
    where_.field = "blocks.template";
    // The blocks become children of `o`, hence depth + 1. The number of copies is passed along
    // before any of them is made.
    TemplateEntry* t = templateForInstance(templateName, depth + 1, count);
    if (!t) return false;

    const Vec3 step = size * spacing;
    // Centres the columns on x = 0: a width of 4 gives 1.5, so the columns lie at -1.5, -0.5, 0.5
    // and 1.5 steps. The test for zero keeps the unsigned subtraction from wrapping when there are
    // no cells.
    const float mid = static_cast<float>(width > 0 ? width - 1 : 0) * 0.5f;
    size_t tallest = 0;
    for (const json& layer : layers) tallest = std::max(tallest, layer.size());
    // The farthest block origin on each axis: half the width in x, but the full extent in y and z,
    // which start at 0. Five columns, three rows and two layers with a step of 1 give (2, 2, 1).
    // abs() is needed because a size or spacing may be negative.
    const Vec3 reach = glm::abs(step) * Vec3(mid, static_cast<float>(tallest > 0 ? tallest - 1 : 0),
                                             static_cast<float>(layers.empty() ? 0 : layers.size() - 1));
    // Size and spacing each passed their own check, but their product can still be too large: 1e6
    // and 1e6 make a step of 1e12.
    if (!(std::max(reach.x, std::max(reach.y, reach.z)) <= kMaxWorldCoordinate)) {
        where_.field = b.contains("spacing") ? "blocks.spacing" : "blocks.size";
        char found[96];
        std::snprintf(found, sizeof found, "blocks reaching (%g, %g, %g)", static_cast<double>(reach.x),
                      static_cast<double>(reach.y), static_cast<double>(reach.z));
        failText(std::string("a size times spacing that keeps every block within ") + kWorldBoundText +
                     " of the structure",
                 found);
        return false;
    }
    std::vector<Component*> made;
    for (size_t k = 0; k < layers.size(); ++k) {
        const json& layer = layers[k];
        const size_t rows = layer.size();
        for (size_t r = 0; r < rows; ++r) {
            const std::string& s = layer[r].get_ref<const std::string&>();
            for (size_t c = 0; c < s.size(); ++c) {
                if (s[c] == '.' || s[c] == ' ') continue;
                const std::string& colour = colours[s[c]];
                CloneMap map;
                // The order matters: objects are copied, posed and attached first, and components
                // follow, so that none of them sees its object move into place. The map links both
                // cloning steps and is new for each block.
                auto copy = cloneObjects(*t->root, map);
                copy->setName(colour);
                // Rows are written from top to bottom, so the last row lies at y = 0 and, of three
                // rows, the first is 2 steps up. Each layer uses its own row count, so layers of
                // different height share one floor. Layers advance along +z.
                copy->setLocalPosition(Vec3((static_cast<float>(c) - mid) * step.x,
                                            static_cast<float>(rows - 1 - r) * step.y, static_cast<float>(k) * step.z));
                copy->setLocalScale(size);
                GameObject* blk = o.addChild(std::move(copy));
                // The vector is reused; without clearing it, the components of earlier blocks
                // would get this block's colour too.
                made.clear();
                cloneComponents(*t->root, *blk, map, made);
                remapClone(made, map);
                for (Component* comp : made) {
                    const BlockColours::Fn* fn = BlockColours::global().find(comp->type()->name());
                    if (!fn) continue;
                    // The colour has to wait for the second pass, because it is applied after the
                    // fields have been read.
                    Pending p;
                    p.kind = Pending::Kind::Colour;
                    p.component = comp;
                    p.object = comp->object();
                    p.scope = &scope;
                    p.src = &src;
                    // Points into the global table. Map entries do not move, so the pointer holds
                    // until the type's function is removed, which must not happen before the queue
                    // has run.
                    p.colourFn = fn;
                    p.colour = colour;
                    // Kept as text so that a message in the second pass can still name the palette
                    // entry, such as blocks.palette.r.
                    p.colourField = "blocks.palette." + std::string(1, s[c]);
                    p.structure = &o;
                    pending_.push_back(std::move(p));
                }
            }
        }
    }
    return true;
}

}  // namespace engine::loader
