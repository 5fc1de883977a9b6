# Debian's mingw-w64 with the posix thread model, so that std::thread exists
# for the test programs; the runtime is linked statically (see WindowsBuild).
set(CMAKE_C_COMPILER ${GC_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GC_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${GC_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${GC_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
