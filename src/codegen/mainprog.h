// The generated main(): it reads the main function's arguments from their
// argument files, checks each file's header, calls the main function
// between two clock readings, prints the elapsed time and the result, and
// exits.
//
// An argument file is named after the main function (or after the
// program's first command-line argument), a dot, LEF or RIG, and for an
// item of a nested argument the item number.  Its first line holds the
// type letter (B I E C), the rank and the lengths; the values follow.
// The emitted code checks all of it: a wrong type letter or a header that
// does not scan, a wrong rank, a length that does not scan, is negative
// or makes more than 2147483647 elements, a length that differs from one
// the specification fixes, and a value that does not scan or is missing
// each stop the program with its message and status 99; a file that does
// not open stops it with status 1, and so do boolean values other than 0
// or 1.  A fixed-size argument, and a descriptor argument whose lengths
// are all fixed, reads its declared count of values whatever the header
// says.
//
// Reads the main function's parameters, result and specification, the
// storage formats decided before, DeclaredVars, MainArgNested and
// OutputName.  Leaves MainParmVars, ArgContext, OutputNode and
// OutputOfVariable, and the lines of main().
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kav {

// The main function's parameter variables, left before right.
inline std::vector<int> MainParmVars;

// What PARMTPSP settles for the value code of one argument.
struct ArgumentContext {
    int var = -1;             // the argument variable (set by PASSPARM first)
    char side = 'r';          // 'l' left, 'r' right or only
    int nested = 0;           // the side is a nested list of items
    int items = 0;            // the side's item count
    std::string index;        // "" or "[j]"; "[k]" for item k
    std::string scan;         // the fscanf conversion: d, lf or c
    std::string name;         // the receiving variable: g<N> or v<N>
    std::string length_tail;  // appended to the length line of an item
    std::string file_base;    // the default base name of the files
};
inline ArgumentContext ArgContext;

// The lines of main(), the last stage of DECLARE; the call names the
// main function by the head's C name text.
void emit_main_program();
void emit_main_program(std::string_view call_name);
// The rank tables of nested arguments.
void DECLRANKS();
// The opening and header check of one argument's file(s): side 0 left,
// 1 right or only; type the argument's TypeCode.
void PARMTPSP(int side, int type);
// The argument-file code of every argument; the argument text of the call.
std::string PASSPARM(int mode);

}  // namespace kav
