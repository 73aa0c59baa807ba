# Build helpers for the system's libraries, programs, modules and tests.
#
#   quiv_add_library(target [STATIC|SHARED] [UNICODE] SOURCES ... [LIBS ...] [INCLUDES ...])
#   quiv_add_program(target NAME file.exe [ENTRY WinMain|main] [UNICODE]
#                    SOURCES ... [LIBS ...] [RC file.rc])
#   quiv_add_dll(target NAME file.dll DEF file.def [UNICODE]
#                SOURCES ... [LIBS ...] [RC file.rc])
#   quiv_add_test(target SOURCES ... [LIBS ...])
#   quiv_windows_stdio(target)      fopen, remove and rename on Windows paths
#   quiv_add_resource_module(target NAME file.dll RC file.rc)   (QuivModule.cmake)
#
# A program's ENTRY says which entry its sources define: WinMain or wWinMain
# (the default; platform/crt supplies main and calls it) or main (the
# platform starts from its library constructor and the program's own main
# runs as usual).

include(QuivModule)

function(_quiv_common target)
  cmake_parse_arguments(Q "UNICODE" "" "LIBS;INCLUDES" ${ARGN})
  if(Q_UNICODE)
    target_compile_definitions(${target} PRIVATE UNICODE _UNICODE)
  endif()
  if(Q_INCLUDES)
    target_include_directories(${target} PRIVATE ${Q_INCLUDES})
  endif()
  target_link_libraries(${target} PRIVATE ${Q_LIBS} quiv_kernel)
endfunction()

# The system's fopen, remove and rename take Windows paths: its references
# to them are bound to the platform's forms at link time, never by macro
# (quiv/kernel/stdio_paths.h). A program or shared library links with
# --wrap; a static library has the references in its objects renamed, so
# that whatever links it (a unit test included) gets them, while the
# linking code's own calls stay the host's.
set(_QUIV_STDIO_FUNCTIONS fopen remove rename)
function(quiv_windows_stdio target)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "STATIC_LIBRARY")
    set(renames)
    foreach(f IN LISTS _QUIV_STDIO_FUNCTIONS)
      list(APPEND renames --redefine-sym ${f}=__wrap_${f})
    endforeach()
    add_custom_command(TARGET ${target} POST_BUILD COMMAND ${CMAKE_OBJCOPY} ${renames} $<TARGET_FILE:${target}> VERBATIM)
  else()
    foreach(f IN LISTS _QUIV_STDIO_FUNCTIONS)
      target_link_options(${target} PRIVATE -Wl,--wrap=${f})
    endforeach()
  endif()
endfunction()

function(quiv_add_library target)
  cmake_parse_arguments(Q "STATIC;SHARED;UNICODE" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  set(kind STATIC)
  if(Q_SHARED)
    set(kind SHARED)
  endif()
  add_library(${target} ${kind} ${Q_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  if(Q_UNICODE)
    target_compile_definitions(${target} PRIVATE UNICODE _UNICODE)
  endif()
  if(Q_INCLUDES)
    target_include_directories(${target} PRIVATE ${Q_INCLUDES})
  endif()
  target_link_libraries(${target} PUBLIC ${Q_LIBS} quiv_kernel)
  quiv_windows_stdio(${target})
endfunction()

function(quiv_add_program target)
  cmake_parse_arguments(Q "UNICODE" "NAME;ENTRY;RC" "SOURCES;LIBS;INCLUDES" ${ARGN})
  if(NOT Q_NAME)
    message(FATAL_ERROR "quiv_add_program(${target}): NAME is required")
  endif()
  add_executable(${target} ${Q_SOURCES})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${Q_NAME} SUFFIX "")
  set(unicode_flag)
  if(Q_UNICODE)
    set(unicode_flag UNICODE)
  endif()
  _quiv_common(${target} ${unicode_flag} LIBS ${Q_LIBS} INCLUDES ${Q_INCLUDES})
  if(NOT Q_ENTRY STREQUAL "main")
    target_link_libraries(${target} PRIVATE quiv_crt)
  endif()
  target_link_options(${target} PRIVATE -rdynamic)
  quiv_windows_stdio(${target})
  if(Q_RC)
    quiv_module_rc(${target} ${Q_RC})
  endif()
  quiv_module_mark(${target})
endfunction()

function(quiv_add_dll target)
  cmake_parse_arguments(Q "UNICODE" "NAME;DEF;RC" "SOURCES;LIBS;INCLUDES" ${ARGN})
  if(NOT Q_NAME)
    message(FATAL_ERROR "quiv_add_dll(${target}): NAME is required")
  endif()
  add_library(${target} SHARED ${Q_SOURCES})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${Q_NAME} PREFIX "" SUFFIX "")
  set(unicode_flag)
  if(Q_UNICODE)
    set(unicode_flag UNICODE)
  endif()
  _quiv_common(${target} ${unicode_flag} LIBS ${Q_LIBS} INCLUDES ${Q_INCLUDES})
  quiv_windows_stdio(${target})
  if(Q_DEF)
    quiv_module_def(${target} ${Q_DEF})
  endif()
  if(Q_RC)
    quiv_module_rc(${target} ${Q_RC})
  endif()
  quiv_module_mark(${target})
endfunction()

function(quiv_add_test target)
  cmake_parse_arguments(Q "UNICODE" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_executable(${target} ${Q_SOURCES})
  set(unicode_flag)
  if(Q_UNICODE)
    set(unicode_flag UNICODE)
  endif()
  _quiv_common(${target} ${unicode_flag} LIBS ${Q_LIBS} quiv_testing GTest::gtest GTest::gmock GTest::gtest_main INCLUDES ${Q_INCLUDES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  include(GoogleTest)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_LIST ${target}_TESTS)
  # Every test case sees where the build puts programs and fixtures and
  # where the sources are (quiv::testing::BinDir and friends). The
  # variables are set from a script CTest runs after the discovered cases
  # are added: gtest_discover_tests would split a list of them, handing on
  # only the first.
  set(environment "QUIV_BIN_DIR=${QUIV_BIN_DIR};QUIV_FIXTURE_DIR=${QUIV_FIXTURE_DIR};QUIV_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  # Under the sanitizers too, an allocation that cannot be had gives NULL
  # (and the API's error) as in a release build.
  set(modification)
  if(QUIV_SANITIZE)
    set(modification "ENVIRONMENT_MODIFICATION [==[ASAN_OPTIONS=string_append::allocator_may_return_null=1]==]")
  endif()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
  file(CONFIGURE OUTPUT ${script} @ONLY CONTENT [=[
if(@target@_TESTS)
  set_tests_properties(${@target@_TESTS} PROPERTIES ENVIRONMENT [==[@environment@]==] @modification@)
endif()
]=])
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()
