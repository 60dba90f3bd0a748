# What the test suites, the fuzz targets and the benchmarks share in CMake, defined before any of
# their folders is added, so the order of those folders does not matter.

# The GTK file managers' tests and benchmarks load the built modules as the file managers do.
pkg_check_modules(GMODULE REQUIRED IMPORTED_TARGET gmodule-2.0)

# One suite per folder. Each test case runs in its own process, so a suite may fix the
# process-wide storage root (TDL_HOME) per case.
# PREFIX names the suite's tests apart from another suite's built from the same sources.
function(tandrel_add_suite name)
  cmake_parse_arguments(suite "" "PREFIX" "" ${ARGN})
  add_executable(${name} ${suite_UNPARSED_ARGUMENTS} ${CMAKE_SOURCE_DIR}/tests/support/uninstrumented_tsan.cpp)
  target_link_libraries(${name} PRIVATE tandrel_fakes tandrel_test_support GTest::gtest_main GTest::gmock)
  # Listing a suite can take seconds on a loaded machine (restarts under nss_wrapper, sanitizers).
  # TEST_PREFIX only when given: newer CMake warns about an empty value (CMP0174).
  set(prefix)
  if(suite_PREFIX)
    set(prefix TEST_PREFIX "${suite_PREFIX}")
  endif()
  # The tests expect the texts of the C locale unless they choose a language themselves: the
  # command finds its catalogues beside it and would otherwise speak the developer's language.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${prefix}
                       PROPERTIES TIMEOUT 120 ENVIRONMENT LC_ALL=C.UTF-8)
endfunction()

# How one GTK file manager loads its built module and describes files (the host's `driver`
# source in tests/<host>/), with the player every host shares: one library for the host's tests
# and its benchmark.
function(tandrel_add_host_driver name module extension driver)
  add_library(${name} STATIC ${CMAKE_SOURCE_DIR}/tests/host_modules/host_module.cpp ${driver})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/tests/host_modules)
  target_link_libraries(${name} PUBLIC ${extension} PkgConfig::GMODULE)
  target_compile_definitions(${name} PRIVATE MODULE_PATH="$<TARGET_FILE:${module}>")
endfunction()

# The test body every GTK file manager's module runs (tests/host_modules/), against that host's
# driver library.
function(tandrel_add_host_module_tests name module driver)
  set(dir ${CMAKE_SOURCE_DIR}/tests/host_modules)
  tandrel_add_suite(${name} PREFIX "${name}."
    ${dir}/host_fixture.cpp
    ${dir}/menu_provider_test.cpp
    ${dir}/activation_test.cpp
    ${dir}/storage_watch_test.cpp
    ${dir}/module_dependencies_test.cpp)
  target_link_libraries(${name} PRIVATE ${driver} PkgConfig::GIO nlohmann_json::nlohmann_json)
  target_compile_definitions(${name} PRIVATE
    MODULE_PATH="$<TARGET_FILE:${module}>"
    TANDREL_COMMAND_PATH="$<TARGET_FILE:tandrel>"
    ARGV_RECORDER="$<TARGET_FILE:host_argv_recorder>"
    TDL_BUILD_LOCALEDIR="${TANDREL_LOCALE_BUILD_DIR}")
  # The module is loaded and the commands started at run time; the image tools load their codecs.
  add_dependencies(${name} ${module} tandrel host_argv_recorder tandrel_images tandrel_catalogs)
endfunction()

# Each module's menus against the extension's own menu building for the same selection; one
# body for every host (bench/host_modules/), with the host's driver library.
function(tandrel_add_host_module_bench name module driver)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/bench/host_modules/module_bench.cpp)
  target_link_libraries(${name} PRIVATE tandrel_host_common ${driver} PkgConfig::GIO benchmark::benchmark)
  # The module is loaded at run time.
  add_dependencies(${name} ${module})
endfunction()

# Production targets never reach test code: no source or include folder under tests/, bench/ or
# fuzz/, and no link to a target defined there. Called once every folder is added.
function(tandrel_check_production_targets)
  set(test_folders ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench ${CMAKE_SOURCE_DIR}/fuzz)
  set(faults)
  set(folders ${CMAKE_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${below})
    # Test folders, and others' sources built here (GoogleTest), are not ours to check.
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${folder}" NORMALIZE ours)
    set(test_code OFF)
    foreach(test_folder IN LISTS test_folders)
      cmake_path(IS_PREFIX test_folder "${folder}" NORMALIZE inside)
      if(inside)
        set(test_code ON)
      endif()
    endforeach()
    if(NOT ours OR test_code)
      continue()
    endif()
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      foreach(property SOURCES INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES LINK_LIBRARIES
                       INTERFACE_LINK_LIBRARIES)
        get_target_property(values ${target} ${property})
        if(NOT values)
          continue()
        endif()
        foreach(value IN LISTS values)
          if(value MATCHES "^\\$<")
            continue()
          endif()
          if(TARGET "${value}")
            get_target_property(imported "${value}" IMPORTED)
            if(imported)
              continue()
            endif()
            get_target_property(place "${value}" SOURCE_DIR)
          else()
            cmake_path(ABSOLUTE_PATH value BASE_DIRECTORY "${folder}" NORMALIZE OUTPUT_VARIABLE place)
          endif()
          foreach(test_folder IN LISTS test_folders)
            cmake_path(IS_PREFIX test_folder "${place}" NORMALIZE inside)
            if(inside)
              list(APPEND faults "${target} ${property}: ${value}")
            endif()
          endforeach()
        endforeach()
      endforeach()
    endforeach()
  endwhile()
  if(faults)
    list(JOIN faults "\n  " faults)
    message(FATAL_ERROR "Production targets reach test code:\n  ${faults}")
  endif()
endfunction()
