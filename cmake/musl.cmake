# SPDX-License-Identifier: MIT
# Shared by the musl toolchain files: builds the same sources with the
# host's (or a cross) gcc against musl instead of glibc, and links static,
# without PIE and without a program interpreter. The including file sets
# CMAKE_SYSTEM_PROCESSOR, CMAKE_C_COMPILER, CMAKE_CXX_COMPILER, musl_triple
# and, for another machine, musl_emulator: the qemu-user command that runs
# its programs (and musl_other_emulator, one that runs them as another CPU).
# MERIVAST_CROSS_ROOT, when set, is a directory holding the Debian packages
# unpacked rather than installed (tools/fetch-toolchain).
set(CMAKE_SYSTEM_NAME Linux)
set(MERIVAST_STATIC ON) # other build files key on it
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MERIVAST_CROSS_ROOT)
set(root "${MERIVAST_CROSS_ROOT}")
set(musl_include ${root}/usr/include/${musl_triple})
set(musl_lib ${root}/usr/lib/${musl_triple})
if(NOT EXISTS ${musl_lib}/libc.a)
  message(FATAL_ERROR "${musl_lib}/libc.a missing (Debian package musl-dev for this architecture)")
endif()
if(root)
  set(CMAKE_C_COMPILER ${root}/usr/bin/${CMAKE_C_COMPILER}-12)
  set(CMAKE_CXX_COMPILER ${root}/usr/bin/${CMAKE_CXX_COMPILER}-12)
endif()
# musl's rules for the gcc driver (musl-gcc.specs) name its files by absolute path.
file(READ ${musl_lib}/musl-gcc.specs driver_rules)
string(REPLACE " /usr/" " ${root}/usr/" driver_rules "${driver_rules}")
string(REPLACE "-L/usr/" "-L${root}/usr/" driver_rules "${driver_rules}")
file(WRITE ${CMAKE_BINARY_DIR}/musl-gcc.specs "${driver_rules}")

# No system include directory of glibc: libstdc++'s headers, then gcc's own,
# then musl's. libstdc++'s configuration asks __GLIBC_PREREQ, which the
# forced header answers.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -xc++ -E -v /dev/null
                OUTPUT_QUIET ERROR_VARIABLE search RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not run")
endif()
string(REGEX MATCH "#include <\\.\\.\\.> search starts here:\n(.*)End of search list" search "${search}")
string(REGEX REPLACE "[ \t]*\n[ \t]*" ";" search "${CMAKE_MATCH_1}")
set(cxx_includes)
foreach(dir IN LISTS search)
  string(STRIP "${dir}" dir)
  if(dir MATCHES "/c\\+\\+/")
    get_filename_component(dir ${dir} REALPATH)
    string(APPEND cxx_includes " -isystem ${dir}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=include
                OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
set(c_includes "-nostdinc -isystem ${gcc_include} -isystem ${musl_include}")
set(CMAKE_C_FLAGS_INIT "-fno-pie ${c_includes}")
set(CMAKE_CXX_FLAGS_INIT "-fno-pie -nostdinc ${cxx_includes} -isystem ${gcc_include} -isystem ${musl_include} -include ${CMAKE_CURRENT_LIST_DIR}/musl-compat.h")
# musl's own link rules: its start files, libc.a and libgcc, and no
# other library directory (glibc's libc.a must not be found).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -no-pie -specs=${CMAKE_BINARY_DIR}/musl-gcc.specs")

set(CMAKE_FIND_ROOT_PATH ${musl_lib})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Named here, not left to binfmt handlers, which a machine may not have.
if(musl_emulator)
  list(POP_FRONT musl_emulator qemu)
  find_program(qemu_program ${qemu})
  if(NOT qemu_program)
    message(WARNING "${qemu} missing (Debian package qemu-user): the tests cannot run")
    set(qemu_program ${qemu})
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${qemu_program} ${musl_emulator})
  if(musl_other_emulator)
    list(POP_FRONT musl_other_emulator)
    set(MERIVAST_OTHER_EMULATOR ${qemu_program} ${musl_other_emulator})
  endif()
endif()
