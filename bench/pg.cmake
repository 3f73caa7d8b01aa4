# Server benchmarks: printed figures, nothing asserted, not part of ctest. They start
# their own throwaway server (tests/support/pgserver) unless told of one.
add_executable(pg_tick_bench ${CMAKE_CURRENT_LIST_DIR}/pg_tick.cpp ${PROJECT_SOURCE_DIR}/tests/support/pgserver.cpp)
target_link_libraries(pg_tick_bench PRIVATE ringlore_pg)
add_library(ringlore_pgbench STATIC ${CMAKE_CURRENT_LIST_DIR}/pgbench.cpp ${PROJECT_SOURCE_DIR}/tests/support/pgserver.cpp)
target_include_directories(ringlore_pgbench PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(ringlore_pgbench PUBLIC ringlore_pg)
#   pg_store_bench [cards]          default 100000
add_executable(pg_store_bench ${CMAKE_CURRENT_LIST_DIR}/pg_store.cpp)
target_link_libraries(pg_store_bench PRIVATE ringlore_pgbench ringlore_search ringlore_resources Qt6::Widgets)
#   pg_adds_bench [clients [adds]]  default 8 500
add_executable(pg_adds_bench ${CMAKE_CURRENT_LIST_DIR}/pg_adds.cpp)
target_link_libraries(pg_adds_bench PRIVATE ringlore_pgbench ringlore_store)
add_executable(pg_bulk_bench ${CMAKE_CURRENT_LIST_DIR}/pg_bulk.cpp ${PROJECT_SOURCE_DIR}/tests/support/pgserver.cpp)
target_link_libraries(pg_bulk_bench PRIVATE ringlore_pg ringlore_tablestool)
