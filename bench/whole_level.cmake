# A whole level headless (load to Win + 3 s) on the heaviest shipped level: its speed-up over real time.
hookrun_add_bench(bench_whole_level SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/whole_level_bench.cpp LIBS hookrun_app_lib)
