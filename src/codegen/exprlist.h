// Expression lists: the code of one statement.
//
// TREELIST walks a statement's parse tree from the first node to evaluate
// up to the root, right to left as the language evaluates: a leaf or a
// value the constant phases know becomes an operand without code, a known
// value climbs through the parents that are known too (storing it into
// the variables they assign), and every other operation gets a target and
// goes to the generators.  Each operation ends by handing its value to
// the parent as its right operand; the list ends at the root with the
// description of its value.  The walk itself is in codegen/exprwalk.h.
//
// The small routines below serve the walk and the generators it calls:
// partial saves of the record (storetmp), the scratch-buffer state across
// nested lists (ADDBVL, QRESTOREBV), the release of operand temporaries
// (PURGE), operand types (QIDT) and the index parts of a ';' list
// (UNPACKIDX).  None of them emits a line.
//
// Reads the node, operation, variable, constant and shape tables, the
// segment's stream lists and the expression-list state
// (codegen/exprstate.h).  Leaves code lines through the store and the
// generators, the record, and TempInUse.
#pragma once

#include <array>
#include <vector>

#include "codegen/exprstate.h"
#include "codegen/genstore.h"
#include "codegen/naming.h"
#include "codegen/output.h"

namespace kav {

// The code of the list from first[0] up to top[0]; its ListResult.
std::vector<double> TREELIST(const std::vector<int>& top, const std::vector<int>& first);

// The routines through which the walk stores and prints a value: GENSTORE
// and GENOUTPT, unless a test puts a recorder in their place.
using ListStoreRoutine = void (*)(NamingState& n, const std::vector<int>& targets, const std::vector<double>& ref);
using ListOutputRoutine = void (*)(const OperandRef& ref);
inline ListStoreRoutine ListStore = GENSTORE;
inline ListOutputRoutine ListOutput = GENOUTPT;
// Stores through ListStore a value that no fused loop computes (a leaf, a
// known value, a value computed before the loop) as outside a stream, also
// while one is being fused: the store is made here, before the loop.
void store_before_loop(NamingState& n, const std::vector<int>& targets, const std::vector<double>& ref);

// A partial save of the record around a call that overwrites operand
// fields.  The save is the caller's own object, so a routine it calls can
// save and restore in its turn without touching it; restore may be called
// more than once.
class storetmp {
public:
    enum Fields {
        SearchFields,  // modes 0 / 1: the operand and position fields around SEARCHAS
        IndexTarget,   // modes 2 / 3: LeftOpInfo, LeftOpVar and TARG around GENINDEXA
        RightInfo,     // modes 4 / 5: RightOpInfo around PFREDUCT
    };
    explicit storetmp(Fields fields);
    void restore() const;

private:
    Fields fields_;
    OperandInfo RightOpInfo_, LeftOpInfo_, ThirdOpInfo_;
    int LeftOpVar_, LeftOpConst_, RightOpVar_, RightOpConst_, TARG_;
    int LeftOpTypes_, RightOpTypes_;
    double ThirdOpConst_;
    std::vector<double> IndexPart2_;
    std::vector<int> ExprNodes_, LeftNodes_;
};

// Puts the buffer state that d (an extended operand reference: constant,
// variable, type, the four BufferState fields) carries back into the
// record, when d is a value in a scratch buffer.
void QRESTOREBV(const std::vector<double>& d);
// The four BufferState fields of the scratch buffer that holds d; four -1
// when d is a constant or not in a scratch buffer.
std::array<double, 4> ADDBVL(const std::vector<double>& d);
// Releases the typed temporaries that the operands of the finished
// operation occupy: the right one always, the left one unless KeepTemps.
void PURGE();
// The element types of the operands named by constant rows c (when c[0]
// is not negative) or by the variables v.
std::vector<int> QIDT(const std::vector<int>& c, const std::vector<int>& v);
// Splits the packed index parts (k, k constant rows, k variables) into
// IndexPart2 and IndexPart1.
void UNPACKIDX();

}  // namespace kav
