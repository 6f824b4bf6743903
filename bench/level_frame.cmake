# The game's own frame cost (no drawing) on the first level while a grabbed cluster is hauled in.
hookrun_add_bench(bench_level_frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/level_frame_bench.cpp LIBS hookrun_app_lib)
