# 32-bit big-endian MIPS with Debian's mips-linux-gnu cross compilers; the
# programs and tests run under qemu user-mode emulation.
#
# KX_TARGET_PREFIX names the folder holding the target's own SQLite and
# GoogleTest (lib/, include/), which scripts/cross-test.sh builds.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips)

set(CMAKE_C_COMPILER mips-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mips-linux-gnu-g++)
set(KX_TARGET_ROOT /usr/mips-linux-gnu)

list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KX_TARGET_PREFIX)
set(CMAKE_FIND_ROOT_PATH ${KX_TARGET_ROOT} ${KX_TARGET_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config would otherwise offer the build machine's libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${KX_TARGET_ROOT}/lib/pkgconfig:${KX_TARGET_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# By its full path: tests start it with execv.
find_program(KX_QEMU_MIPS qemu-mips REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KX_QEMU_MIPS} -L ${KX_TARGET_ROOT})
