# Import and export benchmarks: printed figures, nothing asserted, not part of ctest.
add_executable(exchange_bench ${CMAKE_CURRENT_LIST_DIR}/exchange_bench.cpp)
target_link_libraries(exchange_bench PRIVATE ringlore_tablestool)

# The import in batches against parsing plus one transaction, as it wrote before.
add_executable(import_batches_bench ${CMAKE_CURRENT_LIST_DIR}/import_batches.cpp)
target_link_libraries(import_batches_bench PRIVATE ringlore_tablestool)
