# SPDX-License-Identifier: MIT
# MERIVAST.COM: the same core compiled as 16-bit real-mode code for MS-DOS,
# with the host g++ and the 32-bit headers of g++-multilib.
set(dos_dir ${PROJECT_SOURCE_DIR}/src/platform/dos)
# -Oz, no frame pointer and data aligned only as the ABI asks: the smallest
# code this compiler makes (MERIVAST.COM must stay well under 4 KB).
set(dos_flags -std=c++17 -m16 -march=i386 -Oz -fomit-frame-pointer -malign-data=abi
    -ffreestanding -fno-exceptions -fno-rtti
    -fno-pic -fno-asynchronous-unwind-tables -fno-stack-protector -fno-tree-loop-distribute-patterns
    -ffunction-sections -fdata-sections -mregparm=3 -mpreferred-stack-boundary=2 -flto -Wall -Wextra -Wpedantic -Werror
    -I${PROJECT_SOURCE_DIR}/src -I${MERIVAST_GENERATED})

execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${dos_flags} -fsyntax-only ${dos_dir}/runtime.cpp
                RESULT_VARIABLE dos_probe OUTPUT_QUIET ERROR_QUIET)
if(NOT dos_probe EQUAL 0)
  if(MERIVAST_REQUIRE_DOS)
    message(FATAL_ERROR "g++ cannot build 16-bit DOS code here: install g++-multilib")
  endif()
  message(STATUS "MERIVAST.COM not built: install g++-multilib for the 16-bit build")
  set(MERIVAST_DOS_BUILT OFF)
  return()
endif()
set(MERIVAST_DOS_BUILT ON)

# The core's sources with DOS's own charset rules, then DOS's services.
set(dos_sources ${MERIVAST_CORE_SOURCES})
list(TRANSFORM dos_sources REPLACE "^src/path/charset\\.cpp$" src/platform/dos/charset.cpp)
list(APPEND dos_sources src/platform/dos/dos_system.cpp src/platform/dos/runtime.cpp)
file(GLOB dos_headers ${PROJECT_SOURCE_DIR}/src/path/*.h ${PROJECT_SOURCE_DIR}/src/command/*.h)
list(APPEND dos_headers ${MERIVAST_GENERATED}/command/version.h)

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/dos)
set(dos_objects ${CMAKE_BINARY_DIR}/dos/start.o)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/dos/start.o
  COMMAND ${CMAKE_CXX_COMPILER} -m16 -I${MERIVAST_GENERATED} -c ${dos_dir}/start.S
          -o ${CMAKE_BINARY_DIR}/dos/start.o
  DEPENDS ${dos_dir}/start.S ${MERIVAST_GENERATED}/command/version.h VERBATIM)
foreach(source ${dos_sources})
  get_filename_component(stem ${source} NAME_WE)
  set(object ${CMAKE_BINARY_DIR}/dos/${stem}.o)
  add_custom_command(OUTPUT ${object}
    COMMAND ${CMAKE_CXX_COMPILER} ${dos_flags} -c ${PROJECT_SOURCE_DIR}/${source} -o ${object}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${dos_headers} VERBATIM)
  list(APPEND dos_objects ${object})
endforeach()

# Linked as ELF, where --gc-sections drops what nothing calls (with a flat
# binary as the linker's output it keeps everything), then copied out flat.
# MERIVAST.COM may hold at most 3,584 bytes: a larger one fails the build.
set(MERIVAST_COM_LIMIT 3584)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/MERIVAST.COM
  COMMAND ${CMAKE_CXX_COMPILER} ${dos_flags} -nostdlib -static -Wl,--gc-sections -Wl,--build-id=none
          -Wl,--no-warn-rwx-segments -T ${dos_dir}/com.ld -o ${CMAKE_BINARY_DIR}/dos/MERIVAST.elf ${dos_objects}
  COMMAND ${CMAKE_OBJCOPY} -O binary ${CMAKE_BINARY_DIR}/dos/MERIVAST.elf ${CMAKE_BINARY_DIR}/MERIVAST.COM
  COMMAND ${CMAKE_COMMAND} -DFILE=${CMAKE_BINARY_DIR}/MERIVAST.COM -DLIMIT=${MERIVAST_COM_LIMIT}
          -P ${PROJECT_SOURCE_DIR}/cmake/check_size.cmake
  DEPENDS ${dos_objects} ${dos_dir}/com.ld VERBATIM)
add_custom_target(merivast_com ALL DEPENDS ${CMAKE_BINARY_DIR}/MERIVAST.COM)
