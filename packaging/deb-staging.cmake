# SPDX-License-Identifier: MIT
# Run by CPack on the staged files of the Debian package: Debian wants the
# man page and the larger docs compressed, and the binary without the
# compilers' .comment notes.
file(GLOB_RECURSE staged LIST_DIRECTORIES false
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/*.1"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/*/changelog"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/*/README.md"
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/*/doc/*.md")
# The pages link each other by their names: after compression those names
# end in .gz, so the links are rewritten to them first.
foreach(file ${staged})
  if(file MATCHES "\\.md$")
    file(READ "${file}" text)
    string(REGEX REPLACE "\\]\\(([^)#]*\\.md)([)#])" "](\\1.gz\\2" text "${text}")
    file(WRITE "${file}" "${text}")
  endif()
  execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
file(GLOB_RECURSE binaries LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
foreach(file ${binaries})
  execute_process(COMMAND "${CPACK_MERIVAST_OBJCOPY}" --remove-section=.comment "${file}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
