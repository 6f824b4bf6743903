hookrun_add_bench(bench_hook SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/hook_bench.cpp LIBS hookrun_game)
