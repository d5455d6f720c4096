# Running the Windows test programs under Wine: every test program's emulator
# is the session's `run`, and a setup and a cleanup test around them start and
# stop the session (X display, wineserver). 64-bit programs run under this
# machine's Wine (wine-session.sh), 32-bit ones under 32-bit Wine in a root
# filesystem of their own (root32.sh): natively where the machine runs 32-bit
# x86 code, elsewhere in an emulated machine, skipped (exit status 77) where
# that would be needed and there is no QEMU.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  find_program(SUITE_DEBOOTSTRAP debootstrap PATHS /usr/sbin REQUIRED)
  set(suite_wine_session "${CMAKE_CURRENT_LIST_DIR}/root32.sh")
else()
  find_program(SUITE_XVFB Xvfb REQUIRED)
  if(NOT EXISTS /usr/lib/wine/wine64)
    message(FATAL_ERROR "wine64 is needed to run the Windows tests (tools/install-deps.sh installs it)")
  endif()
  set(suite_wine_session "${CMAKE_CURRENT_LIST_DIR}/wine-session.sh")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR "${suite_wine_session};run;${CMAKE_BINARY_DIR}")

add_test(NAME Wine.StartSession COMMAND "${suite_wine_session}" start "${CMAKE_BINARY_DIR}")
add_test(NAME Wine.StopSession COMMAND "${suite_wine_session}" stop "${CMAKE_BINARY_DIR}")
set_tests_properties(Wine.StartSession PROPERTIES FIXTURES_SETUP wine SKIP_RETURN_CODE 77)
set_tests_properties(Wine.StopSession PROPERTIES FIXTURES_CLEANUP wine SKIP_RETURN_CODE 77)

# suite_add_wine_test(<test program> [EXCLUDE <test names...>]): the whole
# program as one test (one Wine process), without the excluded cases.
function(suite_add_wine_test name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  set(arguments "")
  if(ARG_EXCLUDE)
    list(JOIN ARG_EXCLUDE ":" filter)
    set(arguments "--gtest_filter=-${filter}")
  endif()
  add_test(NAME ${name} COMMAND ${name} ${arguments})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine SKIP_RETURN_CODE 77
    ENVIRONMENT "MESA_SHADER_CACHE_DISABLE=true")
endfunction()
