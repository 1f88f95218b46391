# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the bash completion of a console program from its own --help, so that the script
# offers exactly the options the program takes. Run as a build step:
#   cmake -DPROGRAM=<path> -DNAME=<command> -DOUTPUT=<file> -P BashCompletion.cmake
# Each option line of the help begins with two blanks and a dash: the option's names (commas
# between them), then the name of its value (upper case, such as N or FILE.KRVN) if it takes
# one. A value named FILE.KRVN completes document names, FILE any file name, others nothing.

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${rc})")
endif()
# Only the names matter: semicolons and brackets would split CMake's lists.
string(REGEX REPLACE "[][;]" " " help "${help}")
string(REGEX MATCHALL "\n  -[^\n]*" lines "${help}")

set(words "")
set(documents "")
set(files "")
set(values "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^\n  (-[^ ]+)( ([A-Z][A-Z0-9.:_]*)([ =\n]|$))?")
    message(FATAL_ERROR "cannot read the option line '${line}' of ${PROGRAM} --help")
  endif()
  string(REPLACE "," ";" names "${CMAKE_MATCH_1}")
  set(type "${CMAKE_MATCH_3}")
  foreach(name IN LISTS names)
    if(NOT name MATCHES "^--?[A-Za-z0-9][A-Za-z0-9-]*$")
      message(FATAL_ERROR "'${name}' in ${PROGRAM} --help is not an option name")
    endif()
    string(APPEND words " ${name}")
    if(type STREQUAL "FILE.KRVN")
      string(APPEND documents "|${name}")
    elseif(type MATCHES "^FILE")
      string(APPEND files "|${name}")
    elseif(NOT type STREQUAL "")
      string(APPEND values "|${name}")
    endif()
  endforeach()
endforeach()
if(words STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help lists no options")
endif()

string(MAKE_C_IDENTIFIER "_${NAME}" function)
set(arms "")
if(documents)
  string(SUBSTRING "${documents}" 1 -1 documents)
  string(APPEND arms "        ${documents})
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -d -- \"$cur\") $(compgen -f -X '!*.[Kk][Rr][Vv][Nn]' -- \"$cur\"))
            return ;;
")
endif()
if(files)
  string(SUBSTRING "${files}" 1 -1 files)
  string(APPEND arms "        ${files})
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- \"$cur\"))
            return ;;
")
endif()
if(values)
  string(SUBSTRING "${values}" 1 -1 values)
  string(APPEND arms "        ${values})
            COMPREPLY=()
            return ;;
")
endif()
string(STRIP "${words}" words)

file(WRITE ${OUTPUT} "# bash completion for ${NAME}, made by the build from ${NAME} --help.

${function}() {
    local cur=\${COMP_WORDS[COMP_CWORD]} prev=
    if ((COMP_CWORD > 0)); then
        prev=\${COMP_WORDS[COMP_CWORD - 1]}
    fi
    local IFS=$'\\n'
    case $prev in
${arms}    esac
    IFS=$' \\t\\n'
    COMPREPLY=($(compgen -W '${words}' -- \"$cur\"))
}
complete -F ${function} ${NAME}
")
