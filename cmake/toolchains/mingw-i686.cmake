# 32-bit x86 Windows: the deliverables, and their tests under 32-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(SUITE_MINGW_TRIPLE i686-w64-mingw32)
# SSE2 arithmetic instead of the x87 unit: single and double precision
# rounded as on every other build, so the 32-bit libraries compute exactly
# what the 64-bit ones do.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
# The 32-bit Windows heap aligns to 8 bytes, while the compiler assumes 16 for
# a plain `new`: objects holding 16-byte vectors take the aligned `new` (the
# C library's aligned allocation) once their alignment is above 8.
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -faligned-new=8")
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake")
