#pragma once

// Where a jump buffer is set, as the compiler of each system needs it.
// libjpeg reports errors through a callback that must not return: it jumps
// back to the decoder. MinGW's setjmp asks Windows's longjmp to unwind the
// frames in between as an exception would, which GCC's frames do not survive;
// without a frame to unwind to, it restores the registers only, as elsewhere.

#include <csetjmp>

#if defined(__MINGW32__)
#define MOZAIKA_SETJMP(buffer) _setjmp(buffer, nullptr)
#else
#define MOZAIKA_SETJMP(buffer) setjmp(buffer)
#endif
