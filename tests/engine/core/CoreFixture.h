#pragma once
// A runtime with an empty scene, stepped at a fixed real delta: the way headless runs drive the game.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace enginetest {

class CoreFixture : public ::testing::Test {
protected:
    CoreFixture() {
        engine::Log::setSink({});
        engine::Log::clear();
        runtime.setScene(std::make_unique<engine::Scene>("test"));
    }
    engine::Scene& scene() { return runtime.scene(); }
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) runtime.frame(dt);
    }
    engine::Runtime runtime;
};

}  // namespace enginetest
