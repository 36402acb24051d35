// The runtime work areas of the compiler itself: the heap that the
// runtime library's reservations carve from (heap, r15, th are shared with
// the library) and the scratch buffers of compile-time evaluation.
#pragma once

extern "C" {
extern char* heap;
extern int r15;
extern int th;
}

namespace kav {

inline constexpr int HeapBytes = 104857600;
inline constexpr int IntScratchBytes = 655360;    // 163840 ints
inline constexpr int RealScratchBytes = 1310720;  // 163840 reals
inline constexpr int BoolScratchWords = 5120;      // 163840 bits
inline constexpr int CharScratchBytes = 163840;

extern int* ivbf;
extern double* evbf;
extern int bvbf[BoolScratchWords];
extern char cvbf[CharScratchBytes];

// Takes the heap and the integer and real scratch buffers (status 1 when
// memory cannot be had), and gives them back.
void allocate_work_areas();
void release_work_areas();

}  // namespace kav
