#pragma once
// Building GLES 3.0 shader programs. Needs a current GL context.
#include <cstdint>
#include <string>

namespace engine {

// Compiles and links a vertex and a fragment shader. On failure returns 0 and sets `error` to the
// stage and the driver's log.
[[nodiscard]] uint32_t linkProgram(const char* vertexSource, const char* fragmentSource, std::string& error);

}  // namespace engine
