# libFuzzer targets with ASan and UBSan (clang). minizip and JsonCpp are
# compiled from their Debian sources here too, so that the fuzzer sees inside
# them: they are what the hostile input reaches first.
set(GC_DEPS_DIR "" CACHE PATH "folder filled by scripts/fetch-deps")
set(GC_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
find_package(ZLIB REQUIRED)

add_library(fuzz_minizip STATIC ${GC_DEPS_DIR}/minizip/unzip.c ${GC_DEPS_DIR}/minizip/ioapi.c)
target_include_directories(fuzz_minizip SYSTEM PUBLIC ${GC_DEPS_DIR}/minizip)
target_compile_definitions(fuzz_minizip PRIVATE NOCRYPT NOUNCRYPT)
target_compile_options(fuzz_minizip PRIVATE -w ${GC_FUZZ_FLAGS} -fsanitize=fuzzer-no-link)
target_link_libraries(fuzz_minizip PUBLIC ZLIB::ZLIB)

file(GLOB GC_FUZZ_JSONCPP CONFIGURE_DEPENDS ${GC_DEPS_DIR}/jsoncpp/src/lib_json/*.cpp)
add_library(fuzz_jsoncpp STATIC ${GC_FUZZ_JSONCPP})
target_include_directories(fuzz_jsoncpp SYSTEM PUBLIC ${GC_DEPS_DIR}/jsoncpp/include)
target_include_directories(fuzz_jsoncpp PRIVATE ${GC_DEPS_DIR}/jsoncpp/src/lib_json)
target_compile_options(fuzz_jsoncpp PRIVATE -w ${GC_FUZZ_FLAGS} -fsanitize=fuzzer-no-link)

add_library(fuzz_simpleini INTERFACE)
target_include_directories(fuzz_simpleini SYSTEM INTERFACE ${GC_DEPS_DIR}/include)
target_compile_definitions(fuzz_simpleini INTERFACE SI_NO_CONVERSION)

add_library(fuzz_core STATIC ${GC_CORE_SOURCES})
target_include_directories(fuzz_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(fuzz_core PUBLIC ${GC_FUZZ_FLAGS} PRIVATE -fsanitize=fuzzer-no-link)
target_link_options(fuzz_core PUBLIC ${GC_FUZZ_FLAGS})
target_link_libraries(fuzz_core PUBLIC fuzz_minizip fuzz_jsoncpp fuzz_simpleini)

set(GC_FUZZ_SECONDS 20 CACHE STRING "seconds each target runs under ctest")
foreach(target package settings replies)
  add_executable(fuzz_${target} tests/fuzz/fuzz_${target}.cpp)
  target_compile_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_${target} PRIVATE fuzz_core)
  add_test(NAME fuzz_${target}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/run.sh $<TARGET_FILE:fuzz_${target}> ${target}
            ${GC_FUZZ_SECONDS} ${CMAKE_CURRENT_BINARY_DIR}/fuzz-work)
  set_tests_properties(fuzz_${target} PROPERTIES TIMEOUT 600)
endforeach()
