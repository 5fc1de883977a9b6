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
# The digest's test of threads signing at once, again under ThreadSanitizer,
# which cannot share a build with ASan: a data race is reported on its
# first overlap instead of showing only when a digest comes out wrong.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -fsanitize=thread)
set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=thread)
check_cxx_source_compiles("int main() { return 0; }" GC_HAVE_TSAN)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(GC_HAVE_TSAN)
  add_executable(md5_tsan_tests tests/native/md5_test.cpp util/Md5.cpp util/Ccommon.cpp)
  target_include_directories(md5_tsan_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(md5_tsan_tests PRIVATE -fsanitize=thread -g)
  target_link_options(md5_tsan_tests PRIVATE -fsanitize=thread)
  target_link_libraries(md5_tsan_tests PRIVATE GTest::gtest_main)
  gc_strict(md5_tsan_tests)
  add_test(NAME md5_tsan COMMAND md5_tsan_tests)
  set_tests_properties(md5_tsan PROPERTIES ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1")
endif()

# The 32-bit lane's scripts: what lane32-setup removes and refuses, the
# emulator's binfmt_misc entries, and what scripts/wine32 waits for. Skipped
# (77) where they cannot run: without root, user namespaces or the lane.
foreach(script lane32_setup lane32_binfmt)
  add_test(NAME ${script} COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/${script}_test.sh)
  set_tests_properties(${script} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endforeach()
add_test(NAME wine32_waits
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/scripts/wine32_waits_test.sh ${CMAKE_CURRENT_BINARY_DIR}/wine32_waits)
set_tests_properties(wine32_waits PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 2400)

# The package reader's benchmark; scripts/bench builds it without the
# sanitizers. Its floor inflates with the client's own zlib.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(package_bench EXCLUDE_FROM_ALL bench/package_bench.cpp)
  target_link_libraries(package_bench PRIVATE gc_core benchmark::benchmark zlib)
  gc_strict(package_bench)
endif()
