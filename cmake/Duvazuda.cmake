# Shared build settings and the two helpers every folder uses.

function(duvazuda_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(DUVAZUDA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(DUVAZUDA_SANITIZE AND DUVAZUDA_TSAN)
  message(FATAL_ERROR "DUVAZUDA_SANITIZE and DUVAZUDA_TSAN cannot be combined; use two build folders.")
endif()
if(DUVAZUDA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(DUVAZUDA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Where the application's modules go: next to the executable in the build tree, and into a folder of their
# own in the library folder when installed (inside the bundle on macOS). The executable finds the installed
# ones by this folder's path relative to its own.
set(DUVAZUDA_MODULE_BUILD_DIR ${PROJECT_BINARY_DIR}/src/app)
set(DUVAZUDA_MODULE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/duvazuda)
if(APPLE)
  set(DUVAZUDA_MODULE_DIR_FROM_EXECUTABLE ../PlugIns)
else()
  file(RELATIVE_PATH DUVAZUDA_MODULE_DIR_FROM_EXECUTABLE ${CMAKE_INSTALL_FULL_BINDIR}
       ${CMAKE_INSTALL_FULL_LIBDIR}/duvazuda)
endif()

# duvazuda_add_library(<name> [STATIC] LIBS <libs...>)
function(duvazuda_add_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_library(${name} STATIC)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  duvazuda_set_warnings(${name})
endfunction()

# duvazuda_add_module(<name> SOURCES <files...> LIBS <libs...>)
# One of the application's loadable modules: a library the executable opens on first use (the media
# plugin, see src/video/views/MediaBackend.h), built next to the executable and installed into
# DUVAZUDA_MODULE_INSTALL_DIR. Only its entry points are exported (the Qt plugin's metadata and
# instance); the static libraries it takes code from
# stay private to it, and it must resolve everything without the executable (--no-undefined).
function(duvazuda_add_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${DUVAZUDA_MODULE_BUILD_DIR})
  if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL)
    # Sanitizer runtimes may be left for the executable to bring (clang), so the check is for normal builds.
    if(NOT DUVAZUDA_SANITIZE AND NOT DUVAZUDA_TSAN AND NOT DUVAZUDA_FUZZ)
      target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
  endif()
  duvazuda_set_warnings(${name})
  if(DUVAZUDA_BUILD_UI)
    # Built with the application, so that it runs from the build tree.
    add_dependencies(duvazuda_ui ${name})
    if(APPLE)
      install(TARGETS ${name} LIBRARY DESTINATION Duvazuda.app/Contents/PlugIns)
    else()
      install(TARGETS ${name} LIBRARY DESTINATION ${DUVAZUDA_MODULE_INSTALL_DIR})
    endif()
  endif()
endfunction()

# duvazuda_add_test(<name> SOURCES <files...> LIBS <libs...> [ENV <k=v...>] [LABELS <labels...>])
# One executable per test class, registered with CTest, offscreen and with a fixed locale.
function(duvazuda_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test duvazuda_test_support ${ARG_LIBS})
  duvazuda_set_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    LABELS "${ARG_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=en_US.UTF-8;LC_ALL=en_US.UTF-8;DUVAZUDA_REDUCE_MOTION=1;${ARG_ENV}")
endfunction()

# duvazuda_sources([CORE <files...>] [UI <files...>])
# How every folder under src/ names its files, relative to the folder: CORE files (no widgets) go to
# duvazuda_core, UI files (the folder's views/) to duvazuda_ui. src/CMakeLists.txt adds the collected
# lists to the two libraries; a build without the UI leaves the UI list unused.
function(duvazuda_sources)
  cmake_parse_arguments(ARG "" "" "CORE;UI" ${ARGN})
  foreach(kind CORE UI)
    foreach(file ${ARG_${kind}})
      set_property(GLOBAL APPEND PROPERTY DUVAZUDA_${kind}_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endforeach()
  endforeach()
endfunction()
