# minizip and JsonCpp compiled from their Debian source packages (fetched by
# scripts/fetch-deps into GC_DEPS_DIR); zlib from libz-mingw-w64-dev;
# SimpleIni is a single header copied next to them.
set(GC_DEPS_DIR "" CACHE PATH "folder filled by scripts/fetch-deps")
if(NOT EXISTS "${GC_DEPS_DIR}/minizip/unzip.c" OR NOT EXISTS "${GC_DEPS_DIR}/jsoncpp/src/lib_json/json_reader.cpp")
  message(FATAL_ERROR "GC_DEPS_DIR must hold the sources fetched by scripts/fetch-deps")
endif()

find_library(GC_ZLIB NAMES libz.a z REQUIRED)
add_library(zlib_static STATIC IMPORTED)
set_target_properties(zlib_static PROPERTIES IMPORTED_LOCATION ${GC_ZLIB})

add_library(minizip STATIC ${GC_DEPS_DIR}/minizip/unzip.c ${GC_DEPS_DIR}/minizip/ioapi.c)
target_include_directories(minizip SYSTEM PUBLIC ${GC_DEPS_DIR}/minizip)
target_compile_definitions(minizip PRIVATE NOCRYPT NOUNCRYPT)
target_compile_options(minizip PRIVATE -w)
target_link_libraries(minizip PUBLIC zlib_static)

file(GLOB GC_JSONCPP_SOURCES CONFIGURE_DEPENDS ${GC_DEPS_DIR}/jsoncpp/src/lib_json/*.cpp)
add_library(jsoncpp STATIC ${GC_JSONCPP_SOURCES})
target_include_directories(jsoncpp SYSTEM PUBLIC ${GC_DEPS_DIR}/jsoncpp/include)
target_include_directories(jsoncpp PRIVATE ${GC_DEPS_DIR}/jsoncpp/src/lib_json)
target_compile_options(jsoncpp PRIVATE -w)

add_library(simpleini INTERFACE)
target_include_directories(simpleini SYSTEM INTERFACE ${GC_DEPS_DIR}/include)
# CSimpleIniA only copies bytes; the same comparison on every platform.
target_compile_definitions(simpleini INTERFACE SI_NO_CONVERSION)
