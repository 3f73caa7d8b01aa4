# Store benchmarks: printed figures, nothing asserted, not part of ctest.
add_executable(store_walk_bench ${CMAKE_CURRENT_LIST_DIR}/store_walk.cpp)
target_link_libraries(store_walk_bench PRIVATE ringlore_store ringlore_tablestool ringlore_benchtables SQLite::SQLite3)
add_executable(bulk_load_bench ${CMAKE_CURRENT_LIST_DIR}/bulk_load.cpp)
target_link_libraries(bulk_load_bench PRIVATE ringlore_store ringlore_tablestool SQLite::SQLite3)
