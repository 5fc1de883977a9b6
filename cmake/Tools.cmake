# cgpack, the operators' tool for config.zip. It reads packages with the
# client's own window-free code (gc_core).
add_library(cgpack_lib STATIC
  tools/cgpack/IniIndex.cpp
  tools/cgpack/PackageBuild.cpp
  tools/cgpack/PackageCheck.cpp
  tools/cgpack/PngInfo.cpp
  tools/cgpack/Publish.cpp
  tools/cgpack/SettingsDump.cpp
  tools/cgpack/SettingsSchema.cpp
  tools/cgpack/Symbolize.cpp
  tools/cgpack/TextCodec.cpp
  tools/cgpack/ValueCheck.cpp
  tools/cgpack/ZipWriter.cpp
)
target_include_directories(cgpack_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(cgpack_lib PUBLIC gc_core zlib)
# The update key's signatures: CNG in cgpack.exe, Debian's OpenSSL here.
if(WIN32)
  target_sources(cgpack_lib PRIVATE tools/cgpack/Signing_win.cpp framework/Crypto.cpp)
else()
  find_package(OpenSSL REQUIRED)
  target_sources(cgpack_lib PRIVATE tools/cgpack/Signing_openssl.cpp)
  target_link_libraries(cgpack_lib PUBLIC OpenSSL::Crypto)
endif()
gc_strict(cgpack_lib)

add_executable(cgpack tools/cgpack/main.cpp)
target_link_libraries(cgpack PRIVATE cgpack_lib)
gc_strict(cgpack)

# The preview: the same layout and raster code on every platform, PNG and
# text through what each has (Debian's libpng and FreeType here; GDI+, with
# the client's own picture loader, and GDI on Windows).
add_library(cgpack_preview STATIC
  tools/cgpack/Preview.cpp
  tools/cgpack/Raster.cpp
  tools/cgpack/TextPainter.cpp
)
if(WIN32)
  target_sources(cgpack_preview PRIVATE
    tools/cgpack/PngCodec_win.cpp
    tools/cgpack/TextEngine_win.cpp
    framework/Image.cpp
  )
  target_link_libraries(cgpack_preview PUBLIC cgpack_lib gdiplus gdi32 ole32)
else()
  find_package(PNG REQUIRED)
  find_package(Freetype REQUIRED)
  target_sources(cgpack_preview PRIVATE tools/cgpack/PngCodec.cpp tools/cgpack/TextEngine.cpp)
  target_link_libraries(cgpack_preview PUBLIC cgpack_lib PNG::PNG Freetype::Freetype)
  # The setup program runs Debian's makensis: the Linux build only.
  add_library(cgpack_dist STATIC tools/cgpack/Dist.cpp)
  target_link_libraries(cgpack_dist PUBLIC cgpack_lib)
  gc_strict(cgpack_dist)
  target_link_libraries(cgpack PRIVATE cgpack_dist)
endif()
gc_strict(cgpack_preview)
target_link_libraries(cgpack PRIVATE cgpack_preview)
if(WIN32)
  target_link_options(cgpack PRIVATE -municode ${GC_STATIC_RUNTIME})
else()
  target_link_libraries(native_tests PRIVATE cgpack_lib cgpack_preview cgpack_dist)
  # The end-to-end tests run the cgpack built here, under the sanitizers, and
  # the operators' one that scripts/build makes apart without them
  # (build/release/cgpack, named by GC_RELEASE_CGPACK).
  set(GC_RELEASE_CGPACK "" CACHE FILEPATH "the release build's cgpack, run by the end-to-end tests too")
  function(gc_cgpack_end_to_end program suffix)
    add_test(NAME cgpack_end_to_end${suffix}
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tools/cgpack/end_to_end.sh ${program}
              ${CMAKE_CURRENT_BINARY_DIR}/cgpack_e2e${suffix})
    # Both demo packages must pass the operators' check clean.
    foreach(variant launcher game)
      set(option "")
      if(variant STREQUAL "game")
        set(option "--game")
      endif()
      add_test(NAME demo_package_${variant}_check${suffix}
        COMMAND bash -c "python3 '${CMAKE_CURRENT_SOURCE_DIR}/scripts/make_demo_package.py' \"$1\" ${option} && \"$0\" check \"$1\""
                ${program} ${CMAKE_CURRENT_BINARY_DIR}/demo_${variant}${suffix}.zip)
    endforeach()
  endfunction()
  gc_cgpack_end_to_end($<TARGET_FILE:cgpack> "")
  if(GC_RELEASE_CGPACK)
    gc_cgpack_end_to_end(${GC_RELEASE_CGPACK} _release)
  endif()
  # cgpack.exe under Wine against this cgpack, the shipped 32-bit one in the
  # 32-bit lane, the 64-bit build in the host's Wine: its preview against
  # this preview, and releases each publishes verifying in the other.
  foreach(bits 32 64)
    foreach(command preview publish)
      add_test(NAME cgpack_${command}_wine${bits}
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tools/cgpack/${command}_wine.sh $<TARGET_FILE:cgpack>
                ${CMAKE_CURRENT_BINARY_DIR}/${command}_wine${bits} ${bits})
      set_tests_properties(cgpack_${command}_wine${bits} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
    endforeach()
  endforeach()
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
endif()
