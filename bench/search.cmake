# Searching and lists on large sample tables, each beside one SQLite query giving the
# same answer on the same file. Printed, not asserted; not part of ctest.
#   search_bench [cards...]      default: 100000 1000000
add_executable(search_bench ${CMAKE_CURRENT_LIST_DIR}/search_bench.cpp)
target_link_libraries(search_bench PRIVATE ringlore_search ringlore_resources ringlore_tablestool
                      SQLite::SQLite3 Qt6::Widgets)
