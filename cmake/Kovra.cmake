# Helpers shared by every folder: one static library per layer or subsystem,
# one GoogleTest binary per tested folder, all on one precompiled header.

set(KOVRA_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# The precompiled header target every other target reuses. It is named by its
# include form, not its path, so the generated header is the same text in every
# checkout and the compiler cache can share it (and everything built on it).
add_library(kovra_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(kovra_pch PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets)
target_compile_options(kovra_pch PRIVATE ${KOVRA_WARNINGS})
target_include_directories(kovra_pch PUBLIC ${CMAKE_SOURCE_DIR}/cmake)
target_precompile_headers(kovra_pch PRIVATE "<pch.h>")

# kovra_library(NAME <target> SOURCES ... [DEPS ...])
function(kovra_library)
  cmake_parse_arguments(K "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_library(${K_NAME} STATIC ${K_SOURCES})
  target_include_directories(${K_NAME} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${K_NAME} PUBLIC ${K_DEPS} Qt6::Core Qt6::Gui Qt6::Widgets)
  target_compile_options(${K_NAME} PRIVATE ${KOVRA_WARNINGS})
  target_precompile_headers(${K_NAME} REUSE_FROM kovra_pch)
endfunction()

# kovra_test(NAME <target> SOURCES ... [DEPS ...]): one binary, one CTest entry.
# Each binary gets its own database on the test server (tests/support).
function(kovra_test)
  cmake_parse_arguments(K "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${K_NAME} ${K_SOURCES})
  target_link_libraries(${K_NAME} PRIVATE kovra_test_support ${K_DEPS} GTest::gtest GTest::gmock)
  target_compile_options(${K_NAME} PRIVATE ${KOVRA_WARNINGS})
  target_precompile_headers(${K_NAME} REUSE_FROM kovra_pch)
  add_test(NAME ${K_NAME} COMMAND ${K_NAME})
  set_tests_properties(${K_NAME} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KOVRA_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT 900)
endfunction()

# Layer order of the folders under src/ and tests/; a folder joins the build
# as soon as it has a CMakeLists.txt.
set(KOVRA_FOLDERS
  core data
  ui report office devices
  shell ledger goods sales payroll money retail books statutory
  stockreports payrollreports hr_assets production transport verticals exchange
  app)

function(kovra_add_folders base)
  foreach(folder IN LISTS KOVRA_FOLDERS)
    if(EXISTS ${base}/${folder}/CMakeLists.txt)
      add_subdirectory(${folder})
    endif()
  endforeach()
endfunction()
