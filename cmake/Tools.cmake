# cgpack, the operators' tool for config.zip. It reads packages with the
# client's own window-free code (gc_core).
add_library(cgpack_lib STATIC
  tools/cgpack/IniIndex.cpp
  tools/cgpack/PackageBuild.cpp
  tools/cgpack/PackageCheck.cpp
  tools/cgpack/PngInfo.cpp
  tools/cgpack/SettingsDump.cpp
  tools/cgpack/SettingsSchema.cpp
  tools/cgpack/TextCodec.cpp
  tools/cgpack/ValueCheck.cpp
  tools/cgpack/ZipWriter.cpp
)
target_include_directories(cgpack_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(cgpack_lib PUBLIC gc_core zlib)
gc_strict(cgpack_lib)

add_executable(cgpack tools/cgpack/main.cpp)
target_link_libraries(cgpack PRIVATE cgpack_lib)
gc_strict(cgpack)

# The release tools, preview and dist, need Debian's libpng and FreeType and
# run makensis: the Linux build only.
if(NOT WIN32)
  find_package(PNG REQUIRED)
  find_package(Freetype REQUIRED)
  add_library(cgpack_release STATIC
    tools/cgpack/Dist.cpp
    tools/cgpack/PngCodec.cpp
    tools/cgpack/Preview.cpp
    tools/cgpack/Raster.cpp
    tools/cgpack/TextPainter.cpp
  )
  target_link_libraries(cgpack_release PUBLIC cgpack_lib PNG::PNG Freetype::Freetype)
  gc_strict(cgpack_release)
  target_link_libraries(cgpack PRIVATE cgpack_release)
endif()
if(WIN32)
  target_link_options(cgpack PRIVATE -municode ${GC_STATIC_RUNTIME})
else()
  target_link_libraries(native_tests PRIVATE cgpack_lib cgpack_release)
  add_test(NAME cgpack_end_to_end
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tools/cgpack/end_to_end.sh $<TARGET_FILE:cgpack>
            ${CMAKE_CURRENT_BINARY_DIR}/cgpack_e2e)
  # Packages from the zip tools operators use, in each of their methods:
  # Store and Deflate check clean, every other is refused with its cause.
  add_test(NAME zip_tools
    COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/tests/packages/zip_tools.py --work ${CMAKE_CURRENT_BINARY_DIR}/zip_tools
            --cgpack $<TARGET_FILE:cgpack>)
  set_tests_properties(zip_tools PROPERTIES TIMEOUT 600)
  # The setup program installed, run and uninstalled under Wine: the shipped
  # 32-bit client in the 32-bit lane, the 64-bit build in the host's Wine.
  foreach(bits 32 64)
    add_test(NAME cgpack_dist_wine${bits}
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tools/cgpack/dist_wine.sh $<TARGET_FILE:cgpack>
              ${CMAKE_CURRENT_BINARY_DIR}/dist_wine${bits} ${bits})
    set_tests_properties(cgpack_dist_wine${bits} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 1200)
  endforeach()
  # Both demo packages must pass the operators' check clean.
  foreach(variant launcher game)
    set(option "")
    if(variant STREQUAL "game")
      set(option "--game")
    endif()
    add_test(NAME demo_package_${variant}_check
      COMMAND bash -c "python3 '${CMAKE_CURRENT_SOURCE_DIR}/scripts/make_demo_package.py' \"$1\" ${option} && \"$0\" check \"$1\""
              $<TARGET_FILE:cgpack> ${CMAKE_CURRENT_BINARY_DIR}/demo_${variant}.zip)
  endforeach()
endif()
