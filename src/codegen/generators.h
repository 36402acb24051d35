// The generators of the primitive functions, named in one table.
//
// The dispatch of TREELIST and the indexed assignment reach every
// generator through its slot here: a routine of the scalar-function,
// operator, structural, selection, take-and-drop, reverse-and-rotate or
// indexing generators, called with the arguments the dispatch hands it.
// A slot without its routine stops the run as the dispatch stops for a
// code it cannot compile: a dyadic operation through ERROR with "TREELIST:
// Dyadic <spelling> not yet implemented", a monadic one with the stop
// line.  A generator family fills in its slots in generators.cpp, so the
// dispatch does not change as the families arrive; a test may put
// recorders in the slots.
//
// Reads the expression-list state for the seam's code.  The generators
// read and write that state themselves.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace kav {

enum class Gen : int {
    // scalar functions and conformability
    PFSCALAR, PFLOGIC, PFCOMPB, SFSHAPECK,
    // operators
    PFREDUCT, GENSCAN, PFOUTERP, PFINNERP,
    // structure
    PFRAVEL, GENRHO, PFTRANSP, PFCATENA, PFLAMI, GENRESHP,
    // selection and numeric functions
    PFIOTA, PFQDCR, PFGRADE, PFFORMAT, PFINVERT, PFMEMBSP, PFDEAL, PFCOMPRE, PFEXPAND, PFDECODE,
    PFENCODE, PFDIVIDE,
    // take and drop
    PFTAKE, PFDROP, PFTAKRHO, PFDRPRHO, GENRORO,
    // reverse and rotate
    PFREVERS, PFROTATE,
    // indexing
    GENINDEXA, GENINDEXV, GENIDXOF,
};
inline constexpr std::size_t GenCount = static_cast<std::size_t>(Gen::GENIDXOF) + 1;

// What a generator is given: the target list or the codes (`targets`), an
// operand reference or descriptor as integers (`operand`), a count as
// reals (`values`); each routine reads the ones it takes.  It answers an
// integer vector (empty when it has no result).
struct GenArgs {
    std::vector<int> targets;
    std::vector<int> operand;
    std::vector<double> values;
};
using Generator = std::vector<int> (*)(const GenArgs&);

// One row: the routine, its name, the codes that reach it.
struct GeneratorRow {
    Gen routine;
    std::string_view name;
    std::string_view codes;
    Generator entry;
};
extern const std::array<GeneratorRow, GenCount> GeneratorRows;

// The slots the dispatch calls, filled from GeneratorRows; tests may
// replace an entry and must put it back.
extern std::array<Generator, GenCount> GeneratorSlots;

// Calls the routine of slot g.  An empty slot stops the run: `seam_code`
// names the dyadic code whose spelling the message gives, or is negative
// for a monadic operation, which ends in the stop line.
std::vector<int> generate(Gen g, const GenArgs& args, int seam_code);

// The stop of a dyadic code the dispatch cannot compile.
[[noreturn]] void dyadic_seam(int code);

}  // namespace kav
