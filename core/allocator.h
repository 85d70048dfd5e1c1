#pragma once

// How the game keeps its picture memory.

#include <cstddef>

namespace mozaika {

// The heap serves pictures up to this size, and freed memory up to this much
// stays in the process: a deal's picture and a swap's bitmaps come and go,
// and fresh pages for each would cost a page fault every 4 KiB.
constexpr std::size_t kHeapPictureBytes = 32 * 1024 * 1024;
constexpr std::size_t kKeptFreeBytes = 64 * 1024 * 1024;

// Call once the program's start is over: the start's own large pictures (a
// background decoded whole before it is scaled) go back to the system when
// they are freed, instead of staying in the process for nothing. Tests and
// benchmarks that measure the game's play call it too.
void keepPictureMemory();
// Call first thing in main: one heap for every thread.
void useOneHeap();

} // namespace mozaika
