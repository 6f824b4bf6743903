hookrun_add_bench(bench_physics SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/physics_bench.cpp LIBS hookrun_physics)
