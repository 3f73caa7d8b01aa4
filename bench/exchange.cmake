# Import and export benchmarks: printed figures, nothing asserted, not part of ctest.
# The table tool is run in processes of its own, so that its peak memory can be told.
add_executable(exchange_bench ${CMAKE_CURRENT_LIST_DIR}/exchange_bench.cpp)
target_link_libraries(exchange_bench PRIVATE ringlore_tablestool SQLite::SQLite3)
target_compile_definitions(exchange_bench PRIVATE TABLES_TOOL="$<TARGET_FILE:ringlore-tables>")
add_dependencies(exchange_bench ringlore-tables)

# The import in batches against parsing plus one transaction, as it wrote before.
add_executable(import_batches_bench ${CMAKE_CURRENT_LIST_DIR}/import_batches.cpp)
target_link_libraries(import_batches_bench PRIVATE ringlore_tablestool)

# Reading and mapping alone, beside a plain pass over the same file.
add_executable(parse_cards_bench ${CMAKE_CURRENT_LIST_DIR}/parse_cards.cpp)
target_link_libraries(parse_cards_bench PRIVATE ringlore_tablestool)
