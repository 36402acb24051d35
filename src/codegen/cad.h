// The layout of the generated program's `cad` array, the run-time record
// of element counts and axis lengths.
//
// cad holds two kinds of record.  The value in work (the result that an
// operation has just produced, or a descriptor's value being handed over)
// has its count in cad[1] and the length of its axis a in cad[2 + a].
// Each scratch buffer t (0..3, the variables v4..v7, one per element
// type) keeps the value it holds in a block of ten slots of its own: its
// count in cad[11 + 10t], the length of its axis a in cad[12 + 10t + a],
// and in cad[19 + 10t] the count of a value copied out of the buffer.
// A buffer whose count is known at compile time has the count written
// as a number where it is read, not taken from its slot.
//
// Every slot number that the code generator computes for the generated C
// comes from here, and so does the length of cad that the file head
// declares; the *_text helpers give a slot's C text ("cad[12]").  Lines
// of fixed text name the value in work's slots as they are (cad[1],
// cad[2+u0]).
#pragma once

#include <cassert>
#include <string>

#include "analysis/typeshape/shapes.h"
#include "tables/store.h"

namespace kav::cad_slot {

// A record holds the lengths of up to MaxRank axes.
inline constexpr int ScratchBuffers = FirstScalarTempVar - FirstScratchVar;  // 4
inline constexpr int BlockSize = 10;  // slots per scratch buffer

// The value in work.
inline constexpr int WorkCount = 1;
constexpr int work_length(int axis) { return 2 + axis; }

// Scratch buffer t (its type code).
constexpr int buffer_count(int t)
{
    assert(t >= 0 && t < ScratchBuffers);
    return 11 + BlockSize * t;
}
constexpr int buffer_length(int t, int axis) { return buffer_count(t) + 1 + axis; }
// The count of the value that buffer t held when an operation copied it
// away to put its own result there: the result's count takes the count
// slot, while the operation still reads its operand's count here.
constexpr int copied_count(int t) { return buffer_length(t, MaxRank); }

// The same slots by the buffer's variable number (4..7).  No other
// variable has slots in cad.
inline int var_count(int var)
{
    assert(is_scratch_buffer(var));
    return buffer_count(var - FirstScratchVar);
}
inline int var_length(int var, int axis)
{
    assert(is_scratch_buffer(var));
    return buffer_length(var - FirstScratchVar, axis);
}

// The C text of a slot: by its number, or by an index that is itself a C
// text (a sum with a loop counter).
inline std::string slot_text(const std::string& index) { return "cad[" + index + "]"; }
inline std::string slot_text(int slot) { return slot_text(std::to_string(slot)); }

inline std::string work_length_text(int axis) { return slot_text(work_length(axis)); }
inline std::string buffer_count_text(int t) { return slot_text(buffer_count(t)); }
inline std::string buffer_length_text(int t, int axis) { return slot_text(buffer_length(t, axis)); }
inline std::string var_count_text(int var) { return slot_text(var_count(var)); }
inline std::string var_length_text(int var, int axis) { return slot_text(var_length(var, axis)); }
inline std::string copied_count_text(int t) { return slot_text(copied_count(t)); }

// The declared length of cad: the last buffer's block, and room to spare.
inline constexpr int ArrayLength = 50;

// The records do not overlap, and the last one fits.
static_assert(WorkCount < work_length(0) && work_length(MaxRank - 1) < buffer_count(0));
static_assert(buffer_length(0, MaxRank - 1) < buffer_count(1));
static_assert(copied_count(0) < buffer_count(1));
static_assert(buffer_count(1) - buffer_count(0) == BlockSize);
static_assert(buffer_length(ScratchBuffers - 1, MaxRank - 1) < ArrayLength);
// The slot numbers generated programs have always had.
static_assert(buffer_count(0) == 11 && buffer_length(0, 0) == 12 && buffer_count(3) == 41);

}  // namespace kav::cad_slot
