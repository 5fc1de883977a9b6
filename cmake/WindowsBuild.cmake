# GameClient.exe and the Windows-side tests.
option(GC_WINDOWS_TESTS "register the Windows tests with ctest (needs an emulator such as Wine)" OFF)

set(GC_WIN_DEFINITIONS UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0601 WINVER=0x0601)
target_compile_definitions(gc_core PUBLIC ${GC_WIN_DEFINITIONS})
set(GC_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)
set(GC_SYSTEM_LIBS gdiplus ole32 oleaut32 uuid comctl32 ws2_32 wininet shlwapi shell32 winmm)

add_library(gc_win STATIC ${GC_WIN_SOURCES})
target_link_libraries(gc_win PUBLIC gc_core ${GC_SYSTEM_LIBS})
gc_strict(gc_win)

set(GC_GENERATED ${CMAKE_CURRENT_BINARY_DIR}/generated)
add_custom_command(
  OUTPUT ${GC_GENERATED}/GameClient.ico
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GC_GENERATED}
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/scripts/make_icon.py ${GC_GENERATED}/GameClient.ico
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/scripts/make_icon.py
  VERBATIM)
enable_language(RC)
set(GC_RC ${CMAKE_CURRENT_SOURCE_DIR}/app/GameClient.rc)
set_source_files_properties(${GC_RC} PROPERTIES
  OBJECT_DEPENDS "${GC_GENERATED}/GameClient.ico;${CMAKE_CURRENT_SOURCE_DIR}/app/GameClient.manifest;${CMAKE_CURRENT_SOURCE_DIR}/app/resource.h")

add_library(gc_client_main OBJECT app/LauncherApp.cpp framework/WinMain.cpp ${GC_RC} ${GC_GENERATED}/GameClient.ico)
target_include_directories(gc_client_main PRIVATE ${GC_GENERATED} ${CMAKE_CURRENT_SOURCE_DIR}/app)
target_link_libraries(gc_client_main PRIVATE gc_win)
gc_strict(gc_client_main)
add_executable(GameClient WIN32 $<TARGET_OBJECTS:gc_client_main>)
target_link_libraries(GameClient PRIVATE gc_win)
target_link_options(GameClient PRIVATE -municode ${GC_STATIC_RUNTIME})
if(GC_SHIPPED)
  # Line tables of the client's own code (-g1, which changes no code): what
  # turns the module+offset lines of a player's crash report into functions,
  # files and lines (cgpack symbolize).
  foreach(target gc_core gc_win gc_client_main)
    target_compile_options(${target} PRIVATE -g1)
  endforeach()
  # The same program with its symbols and line tables, for reading crash
  # reports (cgpack symbolize); never shipped.
  add_executable(GameClientUnstripped WIN32 $<TARGET_OBJECTS:gc_client_main>)
  target_link_libraries(GameClientUnstripped PRIVATE gc_win)
  target_link_options(GameClientUnstripped PRIVATE -municode ${GC_STATIC_RUNTIME})
  set_target_properties(GameClientUnstripped PROPERTIES GC_KEEP_SYMBOLS ON OUTPUT_NAME GameClient
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/unstripped)
endif()

# GoogleTest from Debian's sources, built with this toolchain.
set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_library(gc_test_support STATIC tests/support/ZipWriter.cpp tests/support/PngWriter.cpp)
target_include_directories(gc_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gc_test_support PUBLIC gc_core zlib)
gc_strict(gc_test_support)

file(GLOB GC_WIN_TEST_HELPERS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/win/support/*.cpp)
file(GLOB GC_WIN_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/win/*_test.cpp)
# The tests carry the program's resources (its dialog templates above all)
# and a few of their own.
add_executable(win_tests ${GC_WIN_TESTS} ${GC_WIN_TEST_HELPERS} ${GC_RC} tests/win/tests.rc)
target_include_directories(win_tests PRIVATE ${GC_GENERATED} ${CMAKE_CURRENT_SOURCE_DIR}/app)
target_link_libraries(win_tests PRIVATE gc_win gc_test_support gtest_main)
target_link_options(win_tests PRIVATE ${GC_STATIC_RUNTIME})
add_dependencies(win_tests GameClient)
# A release's broken program, for the update tests to stage.
add_executable(broken_release WIN32 tests/win/programs/broken_release.cpp)
target_link_options(broken_release PRIVATE ${GC_STATIC_RUNTIME})
add_dependencies(win_tests broken_release)
gc_strict(win_tests)

# The whole-program tests can run a GameClient.exe built apart from the
# tests: the shipped build, exactly as released.
set(GC_CLIENT_UNDER_TEST "" CACHE FILEPATH "GameClient.exe for the whole-program tests (default: the one built here)")

if(GC_WINDOWS_TESTS)
  # The texts' table runs apart, once in each locale below.
  add_test(NAME win_tests COMMAND win_tests --gtest_filter=-*TextLocale*)
  set_tests_properties(win_tests PROPERTIES TIMEOUT 900)
  # The client's texts on Simplified-Chinese (936), Western (1252), Japanese
  # (932) and Traditional-Chinese (950) systems: Wine takes each process's
  # code page from its locale (GC_LOCALE, scripts/lib/wine-env.sh). The run
  # in 936 keeps the pictures of the title band that the others compare with.
  set(text_tests "")
  foreach(locale zh_CN.UTF-8:936 en_US.UTF-8:1252 ja_JP.UTF-8:932 zh_TW.UTF-8:950)
    string(REPLACE ":" ";" parts "${locale}")
    list(GET parts 0 name)
    list(GET parts 1 codepage)
    add_test(NAME win_tests_text_${codepage} COMMAND win_tests --gtest_filter=*TextLocale*)
    set_tests_properties(win_tests_text_${codepage} PROPERTIES TIMEOUT 600
                         ENVIRONMENT "GC_LOCALE=${name};GC_EXPECT_ACP=${codepage}")
    if(codepage STREQUAL "936")
      set_tests_properties(win_tests_text_${codepage} PROPERTIES FIXTURES_SETUP text_band_pictures)
    else()
      set_tests_properties(win_tests_text_${codepage} PROPERTIES FIXTURES_REQUIRED text_band_pictures)
    endif()
    list(APPEND text_tests win_tests_text_${codepage})
  endforeach()
  if(GC_CLIENT_UNDER_TEST)
    set(client "${GC_CLIENT_UNDER_TEST}")
    if(client MATCHES "^/")
      # A path of the machine running Wine, whose drive Z: is that machine's root.
      string(REPLACE "/" "\\" client "Z:${client}")
    endif()
    foreach(test win_tests ${text_tests})
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "GC_CLIENT_EXE=${client}")
    endforeach()
  endif()
  # The launcher as the X display shows it: read from the root window and
  # driven with real pointer events, not through Wine's own window system;
  # in the Wine that runs this build's tests, on the program under test.
  if(GC_CLIENT_UNDER_TEST)
    set(on_screen_client "${GC_CLIENT_UNDER_TEST}")
  else()
    set(on_screen_client "$<TARGET_FILE:GameClient>")
  endif()
  # Packages from the zip tools operators use, made at test time and read
  # by this build's package store (tests/packages/zip_tools.py holds the table).
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME zip_tools_client
      COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/packages/zip_tools.py --work ${CMAKE_CURRENT_BINARY_DIR}/zip_tools
              --client-tests $<TARGET_FILE:win_tests> --runner ${CMAKE_CROSSCOMPILING_EMULATOR})
    set_tests_properties(zip_tools_client PROPERTIES TIMEOUT 600)
  endif()
  # A player's crash report turned into functions and files by cgpack
  # symbolize with the unstripped program (the operators' cgpack of
  # build/release, which scripts/build makes).
  if(GC_CLIENT_UNDER_TEST)
    get_filename_component(client_folder "${GC_CLIENT_UNDER_TEST}" DIRECTORY)
    set(symbolize_client "${GC_CLIENT_UNDER_TEST}")
    set(symbolize_program "${client_folder}/unstripped/GameClient.exe")
  else()
    set(symbolize_client "$<TARGET_FILE:GameClient>")
    set(symbolize_program "$<TARGET_FILE:GameClient>")
  endif()
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME crash_symbolize
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/win/crash_symbolize.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
              $<TARGET_FILE:win_tests> ${symbolize_client} ${symbolize_program}
              ${CMAKE_CURRENT_SOURCE_DIR}/build/release/cgpack)
    set_tests_properties(crash_symbolize PROPERTIES TIMEOUT 300)
  endif()
  # The signature check in a Wine without GnuTLS: nothing verifies.
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME crypto_without_gnutls
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/win/without_gnutls.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
              $<TARGET_FILE:win_tests> ${CMAKE_CURRENT_BINARY_DIR}/without_gnutls)
    set_tests_properties(crypto_without_gnutls PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  endif()
  # The sound switch again, where Wine has a playback device: a PulseAudio
  # server of the test's own with a null sink, reached through Wine's winepulse.
  add_test(NAME game_sound_pulse
    COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/win/with_pulse.py ${CMAKE_CROSSCOMPILING_EMULATOR}
            $<TARGET_FILE:win_tests> --gtest_filter=GameSound.*)
  set_tests_properties(game_sound_pulse PROPERTIES TIMEOUT 300)
  add_test(NAME launcher_on_screen
    COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/screen/launcher_on_screen.py ${on_screen_client})
  set_tests_properties(launcher_on_screen PROPERTIES TIMEOUT 900)
  # Its soft edges on a composited desktop of their own, Wine without its
  # virtual desktop (in a prefix of that kind, kept apart from the tests' one).
  add_test(NAME launcher_edges_composited
    COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/screen/launcher_edges_composited.py ${on_screen_client})
  set_tests_properties(launcher_edges_composited PROPERTIES TIMEOUT 900)
  # The game window covering a desktop without panels, on the same kind of
  # desktop: it takes the lookups' answers and shows them.
  add_test(NAME game_on_desktop
    COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/screen/game_on_desktop.py ${on_screen_client})
  set_tests_properties(game_on_desktop PROPERTIES TIMEOUT 900)
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set_property(TEST launcher_on_screen launcher_edges_composited game_on_desktop APPEND PROPERTY ENVIRONMENT
      "GC_WINE_RUN=${CMAKE_CROSSCOMPILING_EMULATOR}")
  endif()

  # The windows at other display scales: the tests that read the scale from
  # the display (Dpi*) again, each DPI in a Wine prefix of its own whose
  # display has it (made on first use by scripts/wine-prefix or
  # scripts/wine32-prefix), and the launcher on screen at the first of them.
  set(GC_DPI_TESTS "120;144;192" CACHE STRING "display DPIs the scaled windows are tested at, besides 96")
  foreach(dpi IN LISTS GC_DPI_TESTS)
    set(dpi_environment "GC_DPI=${dpi}" "WINEPREFIX=${CMAKE_CURRENT_SOURCE_DIR}/build/wineprefix-dpi${dpi}"
        "GC_WINE32_PREFIX=${CMAKE_CURRENT_SOURCE_DIR}/build/wine32prefix-dpi${dpi}")
    add_test(NAME win_tests_dpi${dpi} COMMAND win_tests --gtest_filter=Dpi*)
    set_tests_properties(win_tests_dpi${dpi} PROPERTIES TIMEOUT 600 ENVIRONMENT "${dpi_environment}")
    if(GC_CLIENT_UNDER_TEST)
      set_property(TEST win_tests_dpi${dpi} APPEND PROPERTY ENVIRONMENT "GC_CLIENT_EXE=${client}")
    endif()
    if(dpi EQUAL 144)
      add_test(NAME launcher_on_screen_dpi${dpi}
        COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/screen/launcher_on_screen.py ${on_screen_client})
      set_tests_properties(launcher_on_screen_dpi${dpi} PROPERTIES TIMEOUT 900 ENVIRONMENT "${dpi_environment}")
      if(CMAKE_CROSSCOMPILING_EMULATOR)
        set_property(TEST launcher_on_screen_dpi${dpi} APPEND PROPERTY ENVIRONMENT
                     "GC_WINE_RUN=${CMAKE_CROSSCOMPILING_EMULATOR}")
      endif()
    endif()
  endforeach()
endif()

# The start-up benchmark's own programs: the floor and the probe that times
# a program until its window shows (scripts/bench builds them).
add_executable(bench_floor WIN32 EXCLUDE_FROM_ALL bench/floor.cpp)
target_compile_definitions(bench_floor PRIVATE ${GC_WIN_DEFINITIONS})
target_link_options(bench_floor PRIVATE ${GC_STATIC_RUNTIME})
gc_strict(bench_floor)
add_executable(bench_platform_floor WIN32 EXCLUDE_FROM_ALL bench/floor.cpp bench/platform_floor.rc)
target_compile_definitions(bench_platform_floor PRIVATE ${GC_WIN_DEFINITIONS} GC_PLATFORM_FLOOR)
target_include_directories(bench_platform_floor PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/app)
target_link_libraries(bench_platform_floor PRIVATE ${GC_SYSTEM_LIBS})
target_link_options(bench_platform_floor PRIVATE ${GC_STATIC_RUNTIME})
gc_strict(bench_platform_floor)
add_executable(bench_start EXCLUDE_FROM_ALL bench/start_probe.cpp)
target_compile_definitions(bench_start PRIVATE ${GC_WIN_DEFINITIONS})
target_link_libraries(bench_start PRIVATE psapi)
target_link_options(bench_start PRIVATE -municode ${GC_STATIC_RUNTIME})
gc_strict(bench_start)
