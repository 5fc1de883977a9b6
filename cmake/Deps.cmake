# The client's libraries, compiled from the one copy of their Debian sources
# that scripts/fetch-deps puts in GC_DEPS_DIR, the same way for every build:
# the client, cgpack, the native and Windows tests and the fuzz targets read
# packages and settings with exactly the same code. (Debian's separate
# minizip package is an older minizip than zlib's own, and reads the sizes
# in zip64 records differently.)
#   zlib      zlib's sources, prefixed (Z_PREFIX): a tool that also links
#             Debian's libz.so through libpng keeps both apart
#   minizip   zlib's contrib/minizip, the reading half only
#   jsoncpp   JsonCpp's source package
#   simpleini the header of Debian's libsimpleini-dev package
# Each build adds its own options to these targets (sanitizers, fuzzing).
set(GC_DEPS_DIR "${CMAKE_CURRENT_SOURCE_DIR}/build/deps" CACHE PATH "folder filled by scripts/fetch-deps")
foreach(required zlib/inflate.c minizip/unzip.c jsoncpp/src/lib_json/json_reader.cpp simpleini/SimpleIni.h)
  if(NOT EXISTS "${GC_DEPS_DIR}/${required}")
    message(FATAL_ERROR "${GC_DEPS_DIR}/${required} is missing: run scripts/fetch-deps ${GC_DEPS_DIR}")
  endif()
endforeach()

set(GC_DEP_TARGETS zlib minizip jsoncpp)

set(GC_ZLIB_SOURCES adler32.c compress.c crc32.c deflate.c infback.c inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c)
list(TRANSFORM GC_ZLIB_SOURCES PREPEND ${GC_DEPS_DIR}/zlib/)
add_library(zlib STATIC ${GC_ZLIB_SOURCES})
target_include_directories(zlib SYSTEM PUBLIC ${GC_DEPS_DIR}/zlib)
target_compile_definitions(zlib PUBLIC Z_PREFIX)

add_library(minizip STATIC ${GC_DEPS_DIR}/minizip/unzip.c ${GC_DEPS_DIR}/minizip/ioapi.c)
target_include_directories(minizip SYSTEM PUBLIC ${GC_DEPS_DIR}/minizip)
target_compile_definitions(minizip PRIVATE NOCRYPT NOUNCRYPT)
target_link_libraries(minizip PUBLIC zlib)

file(GLOB GC_JSONCPP_SOURCES CONFIGURE_DEPENDS ${GC_DEPS_DIR}/jsoncpp/src/lib_json/*.cpp)
add_library(jsoncpp STATIC ${GC_JSONCPP_SOURCES})
target_include_directories(jsoncpp SYSTEM PUBLIC ${GC_DEPS_DIR}/jsoncpp/include)
target_include_directories(jsoncpp PRIVATE ${GC_DEPS_DIR}/jsoncpp/src/lib_json)

foreach(dep ${GC_DEP_TARGETS})
  target_compile_options(${dep} PRIVATE -w)
endforeach()

add_library(simpleini INTERFACE)
target_include_directories(simpleini SYSTEM INTERFACE ${GC_DEPS_DIR}/simpleini)
# CSimpleIniA only copies bytes; the same comparison on every platform.
target_compile_definitions(simpleini INTERFACE SI_NO_CONVERSION)
