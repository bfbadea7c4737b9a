# Cross-building the Windows grader with Debian's mingw-w64 compiler
# (package g++-mingw-w64-x86-64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RUV_MINGW_PREFIX x86_64-w64-mingw32)
# The POSIX thread model: the contest runner's std::mutex and std::thread
# need it (the win32 model of GCC 12 has neither); linked statically, it
# adds no DLL.
set(CMAKE_CXX_COMPILER ${RUV_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${RUV_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${RUV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
