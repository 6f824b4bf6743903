# Frame rate, CPU time and draw calls of the first level drawn at 540x960 offscreen.
hookrun_add_bench(bench_level_render SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/level_render_bench.cpp LIBS hookrun_app_lib)
