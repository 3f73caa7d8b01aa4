# The program as a user meets it on large card files: start-up to the first card as a
# real process beside a bare Qt dialog process, and the window's commands from the click
# to the window updated. Printed, not asserted; not part of ctest.
add_library(ringlore_benchtables STATIC ${CMAKE_CURRENT_LIST_DIR}/sampletables.cpp ${CMAKE_CURRENT_LIST_DIR}/sizeargs.cpp)
target_include_directories(ringlore_benchtables PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(ringlore_benchtables PUBLIC ringlore_tablestool)

add_executable(bare_dialog ${CMAKE_CURRENT_LIST_DIR}/bare_dialog.cpp)
target_link_libraries(bare_dialog PRIVATE Qt6::Widgets)

add_executable(startup_bench ${CMAKE_CURRENT_LIST_DIR}/startup_bench.cpp)
target_link_libraries(startup_bench PRIVATE ringlore_benchtables)
target_compile_definitions(startup_bench PRIVATE RINGLORE_PROGRAM="$<TARGET_FILE:ringlore>"
                           RINGLORE_BARE_DIALOG="$<TARGET_FILE:bare_dialog>")
add_dependencies(startup_bench ringlore bare_dialog)

add_executable(user_actions ${CMAKE_CURRENT_LIST_DIR}/user_actions.cpp)
target_link_libraries(user_actions PRIVATE ringlore_benchtables ringlore_app Qt6::Test)
