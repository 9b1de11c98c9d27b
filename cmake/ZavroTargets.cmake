# Helpers shared by every folder's CMakeLists.txt.

# Warnings are on everywhere and kept clean.
set(ZAVRO_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
# GCC 12 at -O3 takes "text" + std::string(...) for a memcpy of 2^63 bytes that may overlap (its
# bug 105329, in libstdc++'s inlined string code, not ours): only the release build sees it.
list(APPEND ZAVRO_WARNINGS
     "$<$<AND:$<CONFIG:Release>,$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>")

# zavro_add_library(NAME [SHARED] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A library whose public headers sit at the root of its folder. Headers are included by folder
# ("update/PackageSelection.h"): the folder's parent is the include root, so no two headers of
# different libraries can shadow each other.
function(zavro_add_library name)
  cmake_parse_arguments(ARG "SHARED" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  get_filename_component(include_root ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  target_include_directories(${name} PUBLIC ${include_root})
  target_compile_options(${name} PRIVATE ${ZAVRO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# zavro_add_program(NAME SOURCES ... [LIBS ...]) -> build/bin/NAME
function(zavro_add_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${ZAVRO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(ZAVRO_SANITIZE)
    target_link_libraries(${name} PRIVATE zavro_sanitized_exit)
  endif()
endfunction()

# zavro_add_test(NAME SOURCES ... [LIBS ...] [LABELS ...] [ENVIRONMENT VAR=value] [TIMEOUT s])
# One GoogleTest executable; its cases are registered with CTest one by one.
function(zavro_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${ZAVRO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(ZAVRO_SANITIZE)
    target_link_libraries(${name} PRIVATE zavro_sanitizer_reports zavro_sanitized_exit)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # Tests find the build and source folders through tests/support (BuildPaths.h).
  set(properties TIMEOUT ${ARG_TIMEOUT})
  if(ARG_ENVIRONMENT)
    # One variable per test target: gtest discovery splits a longer list apart.
    list(LENGTH ARG_ENVIRONMENT count)
    if(count GREATER 1)
      message(FATAL_ERROR "zavro_add_test(${name}): give at most one ENVIRONMENT variable")
    endif()
    list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  if(ARG_LABELS)
    list(APPEND properties LABELS "${ARG_LABELS}")
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${properties})
endfunction()

# Adds every immediate sub-folder of DIR that has a CMakeLists.txt, and DIR itself if it has one.
function(zavro_add_subdirectories dir)
  set(base ${PROJECT_SOURCE_DIR}/${dir})
  if(EXISTS ${base}/CMakeLists.txt)
    add_subdirectory(${base} ${PROJECT_BINARY_DIR}/${dir})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${base} ${base}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${base}/${child} AND EXISTS ${base}/${child}/CMakeLists.txt)
      add_subdirectory(${base}/${child} ${PROJECT_BINARY_DIR}/${dir}/${child})
    endif()
  endforeach()
endfunction()

# zavro_install_program(NAME) -> NAME in the installed bin folder.
# A program that links our shared libraries (libquorl) finds them in the build tree through its own
# folder ($ORIGIN/../lib), the same search path it is linked with, so the build never has to leave
# room for a rewrite: CMake would pad the build tree's path with an empty entry, which the loader
# takes for the current folder. Installed, the system's library folder needs no search path at
# all, and another library folder is named relative to the program.
function(zavro_install_program name)
  set(build_path "\$ORIGIN/../lib")
  set_target_properties(${name} PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "${build_path}")
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(installed "\$ENV{DESTDIR}${CMAKE_INSTALL_FULL_BINDIR}/$<TARGET_FILE_NAME:${name}>")
  file(RELATIVE_PATH relative ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  if(CMAKE_INSTALL_FULL_LIBDIR IN_LIST CMAKE_C_IMPLICIT_LINK_DIRECTORIES)
    install(CODE "file(RPATH_REMOVE FILE \"${installed}\")")
  elseif(NOT "\$ORIGIN/${relative}" STREQUAL build_path)
    install(CODE "file(RPATH_SET FILE \"${installed}\" NEW_RPATH \"\$ORIGIN/${relative}\")")
  endif()
endfunction()
