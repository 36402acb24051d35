/* kavmacros.h -- macros and descriptor types of generated KAV programs.
 *
 * Every generated C file includes this header after kav3lib.h.  It holds
 * the statement-level macros the emitted code is written in (heap
 * reservation, run-time length and index errors, bit masks) and the array
 * descriptor types.  Definitions are added here as the code generators
 * that emit them are built; the routines themselves live in kav3lib.h.
 */
#ifndef KAVMACROS_H
#define KAVMACROS_H

#include "kav3lib.h"

#endif /* KAVMACROS_H */
