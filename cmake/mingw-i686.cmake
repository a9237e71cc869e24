# Cross build for 32-bit Windows with Debian's mingw-w64 toolchain.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ZV3_MINGW_PREFIX i686-w64-mingw32)
# The posix thread model: its runtime has std::thread and std::mutex, which
# the test programs use (the default win32 model of GCC 12 has neither).
# winpthread is linked in statically like the rest of the runtime.
set(CMAKE_C_COMPILER ${ZV3_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZV3_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZV3_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${ZV3_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${ZV3_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# SSE2 arithmetic: doubles are rounded to double at every step, as the
# sensor characteristics must be (x87 would keep 80-bit intermediates).
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# Everything static: the executables import system DLLs only.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
