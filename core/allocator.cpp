// How the game keeps its picture memory, where the system lets it choose.

#include "core/allocator.h"

#include "system/system.h"

namespace mozaika {

void keepPictureMemory() { sys::keepFreedMemory(kHeapPictureBytes, kKeptFreeBytes); }

void useOneHeap() { sys::oneHeapForAllThreads(); }

} // namespace mozaika
