# The system calls the terminal platform may use where the system has them,
# each found by a check at configure time; where one is missing (or with
# HIDDENVERSE_PORTABLE, which takes every portable path on any system) the
# platform takes the portable path beside it (system/*.cpp). The results go
# into the generated header terminal/system/features.h, which only the
# files of src/terminal/system/ and the curses header include (and the tests,
# to know which path they test).
include(CheckCXXSymbolExists)
include(CheckIncludeFileCXX)

if(HIDDENVERSE_PORTABLE)
  set(HIDDENVERSE_PORTABLE_01 1)
else()
  set(HIDDENVERSE_PORTABLE_01 0)
endif()

# Each: the result's name, the symbol, the headers it is declared in.
set(checks
  "SIGNALFD|signalfd|sys/signalfd.h"
  "TIMERFD|timerfd_create|sys/timerfd.h"
  "PR_SET_PDEATHSIG|PR_SET_PDEATHSIG|sys/prctl.h"
  "PR_SET_NAME|PR_SET_NAME|sys/prctl.h"
  "PIDFD_OPEN|SYS_pidfd_open|sys/syscall.h"
  "PIDFD_SEND_SIGNAL|SYS_pidfd_send_signal|sys/syscall.h"
  "CLOSE_RANGE|close_range|unistd.h"
  "CLOSEFROM|closefrom|unistd.h"
  "CLOCK_MONOTONIC_COARSE|CLOCK_MONOTONIC_COARSE|time.h"
  "MALLOC_TRIM|malloc_trim|malloc.h"
  "PPOLL|ppoll|poll.h"
  "PROGRAM_PATH_LINK|__linux__|sys/types.h")
foreach(check IN LISTS checks)
  string(REPLACE "|" ";" parts "${check}")
  list(GET parts 0 name)
  list(GET parts 1 symbol)
  list(GET parts 2 header)
  # A header that is missing leaves the symbol missing, without an error.
  string(MAKE_C_IDENTIFIER "HIDDENVERSE_HEADER_${header}" headerResult)
  string(TOUPPER "${headerResult}" headerResult)
  check_include_file_cxx(${header} ${headerResult})
  if(${headerResult})
    check_cxx_symbol_exists(${symbol} ${header} HIDDENVERSE_SYSTEM_${name})
  else()
    set(HIDDENVERSE_SYSTEM_${name} FALSE)
  endif()
  if(HIDDENVERSE_PORTABLE OR NOT HIDDENVERSE_SYSTEM_${name})
    set(HIDDENVERSE_HAVE_${name} 0)
    list(APPEND portablePaths ${name})
  else()
    set(HIDDENVERSE_HAVE_${name} 1)
  endif()
endforeach()
# pidfd_open and pidfd_send_signal go together.
if(NOT HIDDENVERSE_HAVE_PIDFD_OPEN OR NOT HIDDENVERSE_HAVE_PIDFD_SEND_SIGNAL)
  set(HIDDENVERSE_HAVE_PIDFD 0)
else()
  set(HIDDENVERSE_HAVE_PIDFD 1)
endif()
if(HIDDENVERSE_PORTABLE)
  message(STATUS "System calls: the portable path of each (HIDDENVERSE_PORTABLE)")
elseif(portablePaths)
  string(REPLACE ";" ", " portablePaths "${portablePaths}")
  message(STATUS "System calls: the portable path where this system lacks ${portablePaths}")
endif()

# The curses headers, as FindCurses found them (each variable holds the
# header's path where it is there): the wide-character library's own folder
# first, as Debian has it, then ncurses.h, then plain curses.h (a BSD,
# macOS), each named relative to the include folder; term.h lies beside it.
set(HIDDENVERSE_CURSES_HEADER)
foreach(found IN ITEMS CURSES_HAVE_NCURSES_CURSES_H CURSES_HAVE_NCURSES_NCURSES_H CURSES_HAVE_NCURSES_H
    CURSES_HAVE_CURSES_H)
  if(${found} AND NOT HIDDENVERSE_CURSES_HEADER)
    file(RELATIVE_PATH header "${CURSES_INCLUDE_PATH}" "${${found}}")
    get_filename_component(folder "${header}" DIRECTORY)
    set(HIDDENVERSE_CURSES_HEADER "<${header}>")
    if(folder)
      set(HIDDENVERSE_TERM_HEADER "<${folder}/term.h>")
    else()
      set(HIDDENVERSE_TERM_HEADER "<term.h>")
    endif()
  endif()
endforeach()
if(NOT HIDDENVERSE_CURSES_HEADER)
  set(HIDDENVERSE_CURSES_HEADER "<curses.h>")
  set(HIDDENVERSE_TERM_HEADER "<term.h>")
endif()
message(STATUS "Curses: ${HIDDENVERSE_CURSES_HEADER}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/features.h.in
  ${PROJECT_BINARY_DIR}/generated/terminal/system/features.h @ONLY)
# What includes the header: the terminal platform, the tests of it, the fuzz target of the key decoder.
add_library(hiddenverse_system_features INTERFACE)
target_include_directories(hiddenverse_system_features INTERFACE ${PROJECT_BINARY_DIR}/generated)
target_include_directories(hiddenverse_system_features SYSTEM INTERFACE ${CURSES_INCLUDE_DIRS})
