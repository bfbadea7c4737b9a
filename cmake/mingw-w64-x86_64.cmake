# Cross-building the Windows grader with Debian's mingw-w64 compiler in its
# POSIX thread model (package g++-mingw-w64-x86-64-posix), whose C++ library
# has std::thread and std::mutex (on winpthreads, linked statically as the
# rest of the runtime is); the win32 model's has neither.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RUV_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER ${RUV_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${RUV_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${RUV_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
