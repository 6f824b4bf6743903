# The game's frame, first frame and start-of-play frame on the heaviest level with 20x its blocks.
hookrun_add_bench(bench_many_blocks SOURCES ${CMAKE_CURRENT_LIST_DIR}/many_blocks_bench.cpp LIBS hookrun_app_lib)
