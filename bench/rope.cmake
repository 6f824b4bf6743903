# One rope step with the throwers' two presets (24 segments).
hookrun_add_bench(bench_rope SOURCES ${CMAKE_CURRENT_LIST_DIR}/rope_bench.cpp LIBS hookrun_rig)
