# libFuzzer targets with ASan and UBSan (clang). The client's libraries are
# instrumented too, so that the fuzzer sees inside them: minizip, zlib and
# JsonCpp are what the hostile input reaches first.
set(GC_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
include(Deps)
foreach(dep ${GC_DEP_TARGETS})
  target_compile_options(${dep} PRIVATE ${GC_FUZZ_FLAGS} -fsanitize=fuzzer-no-link)
endforeach()

add_library(fuzz_core STATIC ${GC_CORE_SOURCES})
target_include_directories(fuzz_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(fuzz_core PUBLIC ${GC_FUZZ_FLAGS} PRIVATE -fsanitize=fuzzer-no-link)
target_link_options(fuzz_core PUBLIC ${GC_FUZZ_FLAGS})
target_link_libraries(fuzz_core PUBLIC minizip jsoncpp simpleini)

set(GC_FUZZ_SECONDS 20 CACHE STRING "seconds each target runs under ctest")
foreach(target package settings replies release)
  add_executable(fuzz_${target} tests/fuzz/fuzz_${target}.cpp)
  target_compile_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_${target} PRIVATE fuzz_core)
  add_test(NAME fuzz_${target}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/run.sh $<TARGET_FILE:fuzz_${target}> ${target}
            ${GC_FUZZ_SECONDS} ${CMAKE_CURRENT_BINARY_DIR}/fuzz-work)
  set_tests_properties(fuzz_${target} PROPERTIES TIMEOUT 600)
endforeach()
