/*
 * Holds the compiler's work areas; the allocated ones are null before allocate_work_areas and
 * after release_work_areas, so releasing after a run that stopped before allocating passes null to
 * free, which does nothing.
 */
#include "driver/workareas.h"

#include <cstdlib>

#include "kav3lib.h"

extern "C" {
char* heap = nullptr;
int r15 = kav::HeapBytes;
int th = 0;
}

namespace kav {

int* ivbf = nullptr;
double* evbf = nullptr;
int bvbf[BoolScratchWords];
char cvbf[CharScratchBytes];

void allocate_work_areas()
{
    heap = static_cast<char*>(amalloc(HeapBytes));
    r15 = HeapBytes;
    ivbf = static_cast<int*>(amalloc(IntScratchBytes));
    evbf = static_cast<double*>(amalloc(RealScratchBytes));
}

void release_work_areas()
{
    std::free(heap);
    std::free(ivbf);
    std::free(evbf);
    heap = nullptr;
    ivbf = nullptr;
    evbf = nullptr;
}

}  // namespace kav
