# Native tests of the window-free logic, under AddressSanitizer and
# UndefinedBehaviorSanitizer unless GC_SANITIZE is switched off.
option(GC_SANITIZE "build the native tests with ASan and UBSan" ON)
if(GC_SANITIZE)
  set(GC_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(gc_core PUBLIC ${GC_SAN_FLAGS})
  target_link_options(gc_core PUBLIC ${GC_SAN_FLAGS})
  foreach(dep ${GC_DEP_TARGETS})
    target_compile_options(${dep} PRIVATE ${GC_SAN_FLAGS})
  endforeach()
endif()

find_package(GTest REQUIRED)
add_library(gc_test_support STATIC tests/support/ZipWriter.cpp tests/support/PngWriter.cpp)
target_include_directories(gc_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gc_test_support PUBLIC gc_core)
gc_strict(gc_test_support)

file(GLOB GC_NATIVE_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/native/*_test.cpp)
add_executable(native_tests ${GC_NATIVE_TESTS})
target_link_libraries(native_tests PRIVATE gc_core gc_test_support GTest::gtest_main)
gc_strict(native_tests)
add_test(NAME native_tests COMMAND native_tests)
add_test(NAME demo_tests COMMAND python3 -m unittest discover -s ${CMAKE_CURRENT_SOURCE_DIR}/tests/demo -v)

# The package reader's benchmark; scripts/bench builds it without the
# sanitizers. Its floor inflates with the client's own zlib.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(package_bench EXCLUDE_FROM_ALL bench/package_bench.cpp)
  target_link_libraries(package_bench PRIVATE gc_core benchmark::benchmark zlib)
  gc_strict(package_bench)
endif()
