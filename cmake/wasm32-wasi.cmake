# The page's build: Debian's clang for wasm32-wasi, with wasi-libc, libc++ and the
# compiler-rt builtins of the -wasm32 packages. The sysroot made here holds only the WASI
# headers and libraries, so no header of the build machine (SDL, libpng) can slip in.
set(CMAKE_SYSTEM_NAME Generic)  # CMake has no platform file for WASI
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)

set(ZOLT_WASI_SYSROOT ${CMAKE_BINARY_DIR}/wasi-sysroot)
foreach(part include lib)
  if(NOT EXISTS ${ZOLT_WASI_SYSROOT}/${part}/wasm32-wasi)
    file(MAKE_DIRECTORY ${ZOLT_WASI_SYSROOT}/${part})
    file(CREATE_LINK /usr/${part}/wasm32-wasi ${ZOLT_WASI_SYSROOT}/${part}/wasm32-wasi SYMBOLIC)
  endif()
endforeach()
set(CMAKE_SYSROOT ${ZOLT_WASI_SYSROOT})
# The modules choose their page files (the web backend, one render thread) by this.
set(ZOLT_WEB ON)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Debian's wasm libc++ is built without exceptions, as ZOLT's code is written.
set(CMAKE_CXX_FLAGS_INIT -fno-exceptions)
# A plain static program: the compiler checks need no shared libraries.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
