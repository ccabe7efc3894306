# Makes the wine prefix of the tests, once, before any program of the build
# runs under wine. ctest reads this file before it lists the tests, and the
# listing already starts the test programs under wine (their discovery).
# The first process of a new prefix makes it and the folder of its wine
# server; a second one started beside it finds neither ready and ends with
# status 1 and nothing said. So one process alone makes the prefix, under a
# lock beside it that keeps another test run of the same prefix waiting.
#   WINE, WINESERVER  the programs
#   LOG               where the making's output goes
if(NOT "$ENV{WINEPREFIX}" STREQUAL "")
  set(prefix "$ENV{WINEPREFIX}")
else()
  set(prefix "$ENV{HOME}/.wine")
endif()
# Written once the prefix is whole: a making cut short is done again.
set(made "${prefix}/photonym-tests-ready")

if(NOT EXISTS "${made}")
  get_filename_component(parent "${prefix}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  # (Held by the process: a lock guarded by the file makes ctest crash.)
  file(LOCK "${prefix}.lock" TIMEOUT 600)
  if(NOT EXISTS "${made}")
    # A server that a run cut short left behind would never end, and the
    # wait below would wait for it.
    execute_process(COMMAND "${WINESERVER}" -k INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET)
    # The log is a file, not a pipe: the server and the services that the
    # first process starts stay a few seconds after it, holding its streams.
    # They end within that time; -w waits for them, so that the registry is
    # on disk before the next process reads it. Alone, a first process has
    # nothing to race with: an attempt that fails anyway is made again.
    foreach(attempt 1 2 3)
      execute_process(COMMAND "${WINE}" cmd.exe /c exit INPUT_FILE /dev/null OUTPUT_FILE "${LOG}"
                      ERROR_FILE "${LOG}" RESULT_VARIABLE status TIMEOUT 300)
      execute_process(COMMAND "${WINESERVER}" -w INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET TIMEOUT 300)
      if(status EQUAL 0)
        break()
      endif()
    endforeach()
    if(NOT status EQUAL 0)
      file(READ "${LOG}" said)
      message(FATAL_ERROR "wine could not make its prefix ${prefix} (status ${status}):\n${said}")
    endif()
    file(TOUCH "${made}")
  endif()
  file(LOCK "${prefix}.lock" RELEASE)
endif()
