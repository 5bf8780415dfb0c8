# Writes the man page of vandrel-cli from its own --help, so that the page cannot drift from
# the program: the help text as it stands takes the place of the line %HELP% in the page
# written around it, then gzip (Debian installs man pages compressed).
# Without CLI the page is only compressed.
#   cmake [-DCLI=path/to/vandrel-cli] -DTEMPLATE=page.1 -DOUT=man/page.1 -P man_page.cmake
set(help "")
if(DEFINED CLI)
  execute_process(COMMAND "${CLI}" --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR help STREQUAL "")
    message(FATAL_ERROR "${CLI} --help failed (${status})")
  endif()
endif()

# Text for troff: a backslash is the escape character, "-" is a hyphen unless written "\-"
# (options must stay copyable), and a line starting with "." or "'" would be a request.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(REGEX REPLACE "\n+$" "" help "${help}")

file(READ "${TEMPLATE}" page)
string(REPLACE "%HELP%" "${help}" page "${page}")
file(WRITE "${OUT}" "${page}")
execute_process(COMMAND gzip -9nf "${OUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${OUT} failed (${status})")
endif()
