# SPDX-License-Identifier: MIT
# cmake -DFILE=PATH -DLIMIT=BYTES -P check_size.cmake: fails when FILE holds
# more than LIMIT bytes, or LIMIT is not a number, and then removes FILE, so
# that the build that made it fails and the next one makes it again rather
# than finding it up to date.
file(SIZE "${FILE}" size)
if(NOT LIMIT MATCHES "^[0-9]+$")
  file(REMOVE "${FILE}")
  message(FATAL_ERROR "check_size.cmake: LIMIT must be a number of bytes, not '${LIMIT}'")
endif()
if(size GREATER LIMIT)
  file(REMOVE "${FILE}")
  message(FATAL_ERROR "${FILE} is ${size} bytes, more than its limit of ${LIMIT}")
endif()
