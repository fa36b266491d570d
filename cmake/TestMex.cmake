# The project's own MEX layer, for GoogleTest: modules built against it are
# object libraries whose mexFunction a test calls directly.
add_library(liq_testmex STATIC ${PROJECT_SOURCE_DIR}/modules/mex/testmex/testmex.cpp)
target_include_directories(liq_testmex PUBLIC ${PROJECT_SOURCE_DIR}/modules/mex/testmex)

add_library(liq_host_test INTERFACE)
target_link_libraries(liq_host_test INTERFACE liq_testmex)
target_compile_definitions(liq_host_test INTERFACE LIQ_HOST_TEST)
