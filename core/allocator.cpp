#include "allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace mozaika {

void keepPictureMemory()
{
#if defined(__GLIBC__)
    // Up to the largest picture the game decodes whole (a screen-sized
    // background) from the heap, and no trimming below that.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

} // namespace mozaika
