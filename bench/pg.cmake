# Server benchmarks: printed figures, nothing asserted, not part of ctest. They start
# their own throwaway server (tests/support/pgserver) unless told of one.
add_executable(pg_tick_bench ${CMAKE_CURRENT_LIST_DIR}/pg_tick.cpp ${PROJECT_SOURCE_DIR}/tests/support/pgserver.cpp)
target_link_libraries(pg_tick_bench PRIVATE ringlore_pg)
