#pragma once
// The shipped level that the speed benchmarks play: the one that costs most to run headless. Named
// here only. Level 7 throws blocks back behind the runner all the way, and every burst there sets
// a handful of debris bodies falling, so the physics world holds the most moving bodies of the pack.
// To pick again after the pack changes, tools/level_reports.py prints each level's wall time.
#include <cstdint>

namespace benchsupport {

inline constexpr int32_t kHeaviestLevel = 6;  // build index in assets/scenes.json (levels/level7.json)

}  // namespace benchsupport
