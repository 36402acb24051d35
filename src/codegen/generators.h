// The generators of the primitive functions, named in one table.
//
// The dispatch of TREELIST and the indexed assignment reach every
// generator through its slot here: a routine of the scalar-function,
// operator, structural, selection, take-and-drop, reverse-and-rotate or
// indexing generators, called with the request the dispatch hands it.
// Every routine has the one signature: the request and the naming state
// of the operation in hand (what SETNAMES fills, the operand descriptors,
// TARG) in, a result out; the dispatch hands it the one live state.  A
// slot without its routine stops the run as the dispatch stops for a
// code it cannot compile: a dyadic operation through ERROR with "TREELIST:
// Dyadic <spelling> not yet implemented", a monadic one with the stop
// line.  A generator family is one row in generators.cpp (its routine in
// the row's entry) and one file of its own, so the dispatch does not
// change as the families arrive; a test may put recorders in the slots.
//
// request_in_hand reads the expression-list record and the naming state
// it is given; generate reads nothing more; lend_operands writes both
// for a sibling call.  The generators read and write that record
// themselves.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "codegen/naming.h"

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

// What a generator is handed: the operation in hand, named.  The
// dispatch builds it with request_in_hand(Naming) and changes the fields that
// differ for the routine (a target of the caller's choice, a rewritten
// code); a routine reads what it takes from here and from the operand
// texts that SETNAMES gives it.  A routine that calls another of its
// family with only a code ({code}) hands it a request whose other fields
// say "none".
struct GenRequest {
    int Code = -1;                     // the operation's code (ExprOpCodes); an operator's DerivedCode
    int TARG = -1;                     // where the value goes: a variable, a scratch buffer, 0 none yet
    OperandRef LeftOpRef{};            // the left operand: constant row, variable, type
    OperandRef RightOpRef{};           // the right operand
    OperandInfo LeftOpInfo{};          // their descriptors (the indexed array of an index)
    OperandInfo RightOpInfo{};
    std::vector<double> LeftValues{};  // the elements of a constant left operand: the count of a
                                       // take or drop of a shape

    // The same request with another code, into another target, or with
    // its left and right operands exchanged.
    GenRequest with_code(int c) const;
    GenRequest into(int t) const;
    GenRequest swapped() const;
};

// What a generator answers; a field it does not set keeps its default.
struct GenResult {
    int GenReturn = -1;                      // the routine's code, kept in GenReturn: 20 + t for a value
                                             // bound in the scratch buffer of type t, 24 for a variable;
                                             // a scan's 1 along the first axis, 0 along the last
    bool ListDone = false;                   // the list's value stands complete: the dispatch ends the list
    std::optional<int> TARG = std::nullopt;  // the variable that holds the value, when the routine chose it
    int RightOpConst = -1;                   // the constant row that is the value, -1 none
    bool BothSingletons = false;             // (SingletonResult) SFSHAPECK: both arguments of the
                                             // node are singletons
};

// The one signature of every generator: what it is asked, and the naming
// state it names the operation's target and operands in.
using Generator = GenResult (*)(const GenRequest&, NamingState&);

// The operation in hand as the expression-list record and the naming state
// n hold it: its code, TARG, both operand references and descriptors.
GenRequest request_in_hand(const NamingState& n);

// A sibling call's operands in the shared state.  A generator that calls
// another on other operands (the divide's product, the transpose's grade,
// the scan of a transposed boolean, nor and nand) builds the callee's
// request.  The routines the callee reaches (TRANSFAD, BOOL2INT, INCHEAPP,
// CKCOLLISION, the inner product's lengths) read the target and the
// operands where the dispatch leaves them, in the naming state and the
// expression-list record: lend_operands makes both say what the request
// says, and its answer's put_back makes them say again what they said
// before, with the target's type, which the callee's TRANSFAD sets.
struct LentOperands {
    int TARG, TargetTypes, LeftOpTypes, RightOpTypes;
    OperandInfo LeftOpInfo, RightOpInfo;
    int LeftOpConst, LeftOpVar, RightOpConst, RightOpVar;
    std::array<int, 3> LeftOpRef;
    OperandRef RightOpRef;

    void put_back(NamingState& n) const;
};
LentOperands lend_operands(const GenRequest& request, NamingState& n);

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

// Calls the routine of slot g on the request and the naming state n.  An
// empty slot stops the run: `seam_code` names the dyadic code whose
// spelling the message gives, or is negative for a monadic operation,
// which ends in the stop line.
GenResult generate(Gen g, const GenRequest& request, NamingState& n, int seam_code);

// The stop of a dyadic code the dispatch cannot compile.
[[noreturn]] void dyadic_seam(int code);

}  // namespace kav
