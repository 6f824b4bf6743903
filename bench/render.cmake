# Frame time and draw calls of the GLES renderer, offscreen.
hookrun_add_bench(bench_render SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/render_bench.cpp LIBS hookrun_render)
