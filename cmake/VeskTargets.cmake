# Helpers shared by the build files: source globs, one test program per *_test.cpp.

# Collects the .cpp files of the given source folders (new files are picked up on the next build).
function(vesk_glob_sources out)
  set(all)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND all ${found})
  endforeach()
  if(NOT all)
    # A layer with no sources yet still builds, so the targets that depend on it do too.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${out}_empty.cpp)
    file(WRITE ${empty} "")
    set(all ${empty})
  endif()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# Every tests/<folder>/<Name>_test.cpp becomes one test program linked with <library> (and any
# further libraries named after it).
# Files named *_gui_test.cpp open windows: they run under a private Xvfb and carry the label "gui".
# Files named *_ttrss_test.cpp talk to a real Tiny Tiny RSS server that tests/sync/ttrss-server
# starts around them (as root, after scripts/setup); they carry the label "ttrss" (*_ttrss_gui_test.cpp
# also runs under the private Xvfb, and is not in "gui").
function(vesk_add_tests folder library)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp)
  # A program whose GoogleTest summary lists skipped tests is reported as skipped, not passed; but
  # only when nothing failed: CTest lets this rule win over the exit status, so the rule requires
  # that neither a "[  FAILED  ]" line (a failing run lists its failures after the skipped ones) nor
  # a sanitizer's "ERROR:" (a leak report comes after the summary) follows the list. A crashed
  # program prints no summary at all.
  set(skipped "\\[  SKIPPED \\] [0-9]+ tests?, listed below:"
              "([^[E]|\\[[^ ]|\\[ [^ ]|\\[  [^F]|E[^R]|ER[^R]|ERR[^O]|ERRO[^R]|ERROR[^:])*$")
  string(CONCAT skipped ${skipped})
  foreach(file IN LISTS files)
    get_filename_component(name ${file} NAME_WE)
    set(target ${folder}_${name})
    add_executable(${target} ${file})
    target_link_libraries(${target} PRIVATE ${library} ${ARGN} vesk_testsupport GTest::gtest GTest::gmock
                                            GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE VESK_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
                               VESK_BINARY_DIR="${CMAKE_BINARY_DIR}")
    if(name MATCHES "_ttrss_gui_test$")
      # A window against the real server: the server around the display around the program.
      add_test(NAME ${target} COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/sync/ttrss-server
                                      ${CMAKE_CURRENT_SOURCE_DIR}/with-display $<TARGET_FILE:${target}>)
      set_tests_properties(${target} PROPERTIES LABELS ttrss TIMEOUT 300 SKIP_REGULAR_EXPRESSION "${skipped}")
    elseif(name MATCHES "_gui_test$")
      add_test(NAME ${target} COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/with-display $<TARGET_FILE:${target}>)
      set_tests_properties(${target} PROPERTIES LABELS gui TIMEOUT 300 SKIP_REGULAR_EXPRESSION "${skipped}")
    elseif(name MATCHES "_ttrss_test$")
      add_test(NAME ${target} COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/sync/ttrss-server $<TARGET_FILE:${target}>)
      set_tests_properties(${target} PROPERTIES LABELS ttrss TIMEOUT 300 SKIP_REGULAR_EXPRESSION "${skipped}")
    else()
      add_test(NAME ${target} COMMAND ${target})
      set_tests_properties(${target} PROPERTIES LABELS core TIMEOUT 300 SKIP_REGULAR_EXPRESSION "${skipped}")
    endif()
  endforeach()
endfunction()
