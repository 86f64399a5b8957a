# The user guide's pictures of the real windows (`make screenshots`); built with everything so it
# keeps up with the windows, run only on demand.
add_executable(quorvex-screenshots docs/screenshots.cpp)
target_link_libraries(quorvex-screenshots PRIVATE qvui Qt6::Test)
target_include_directories(quorvex-screenshots PRIVATE ${PROJECT_SOURCE_DIR}/tests)
