// TEMPCOPY: the exact lines that copy an operand the result would
// overwrite, per type and kind of operand, and the operand texts it
// leaves; TRANSF's byte counts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codegen/heap_lines.h"
#include "codegen/naming.h"
#include "result_binding_fixture.h"

using namespace kav;
using namespace kavtest;

namespace {

using Lines = std::vector<std::string>;

const std::string Head = "/* TEMPCOPY Generates the following instructions:  */";

// One operand and what TEMPCOPY must make of it. The operand is a function, not a number, because
// the table is built once, before fresh_binding_state runs for each row; a variable made while
// building the table would not belong to the row's own state.
struct CopyRow {
    const char* name;
    // 0 puts the operand on the right side, 1 on the left; this picks which of the Naming texts
    // the loop compares and which it guards against change.
    int side;
    // Makes the operand (and its texts as the namer left them); returns
    // its variable number.
    std::function<int()> operand;
    // The scratch-buffer rows write v4 to v7 outright, since those numbers are FirstScratchVar
    // plus the type and do not depend on the row.
    Lines lines;          // "{V}" stands for the operand's number
    std::string array;    // the side's array text afterwards
    std::string element;  // and its element text
    // Left empty, the count text is not compared at all. The rows that set it are those whose
    // buffer count is open, where the copy stores r8 in a cad slot of its own.
    std::string count = "";  // its count text, where the copy sets one
};

// Whose heap reservation of the operand's block precedes the copy: the
// node in hand's (new_v tells whether it kept the block), another node's
// (new_v is stale for this one), or none.
enum class Reserved { InHand, ByOtherNode, OtherVariable, None };

// A descriptor operand whose side's texts read `pointer`: the namer's,
// named in this operation, or (named false) what an earlier operation of
// the list left on that side.
std::function<int()> descriptor_read_by(int type, int side, const std::string& pointer, bool named = true,
                                        Reserved reserved = Reserved::InHand)
{
    // Captured by value, since the arguments are gone by the time a row runs the function.
    return [=] {
        // The variable comes first: its number goes into the reservation below, and the returned
        // number replaces {V} in the expected lines.
        const int v = descriptor(type, OpenVectorShape);
        (side == 0 ? Naming.RightArrayText : Naming.LeftArrayText) = pointer;
        (side == 0 ? Naming.RightElemText : Naming.LeftElemText) = pointer + "[v1]";
        // The texts are set even when Named is false, so such a row shows that TEMPCOPY goes by
        // this flag and not by finding a text: it adds no pointer move for "c21" or "lo2".
        Naming.CopiedOperands[side].Named = named;
        // Two variants miss on one part each: ByOtherNode has the right variable with the wrong
        // node, OtherVariable the right node with the wrong variable. The rows expect a test of
        // new_v only when both match. None keeps whatever fresh_binding_state set.
        if (reserved == Reserved::InHand)
            Naming.LastReservation = {node_in_hand(), v};
        else if (reserved == Reserved::ByOtherNode)
            Naming.LastReservation = {node_in_hand() + 1, v};
        else if (reserved == Reserved::OtherVariable)
            Naming.LastReservation = {node_in_hand(), v + 1};
        return v;
    };
}

// Scratch buffer of the type holding `count` elements (negative: open).
std::function<int()> buffer_of(int type, double count)
{
    return [=] {
        // A negative count sends TEMPCOPY to cad for the number: cad[21] for the integer buffer,
        // saved again in cad[29]. A known count such as 100 goes straight into the text as r8=
        // 100.
        Naming.BufferLen[type] = count;
        return FirstScratchVar + type;
    };
}

// A scratch buffer of known count whose element text the function's text
// has wrapped (a reduction's call opening, a conversion).
std::function<int()> wrapped_buffer(int type, double count, int side, const std::string& element)
{
    return [=] {
        Naming.BufferLen[type] = count;
        // The array text has to name the same variable as the element text passed in, v5 for
        // TypeInt or v6 for TypeReal, as that name is what the copy replaces inside the wrapping.
        const int v = FirstScratchVar + type;
        (side == 0 ? Naming.RightArrayText : Naming.LeftArrayText) = "v" + std::to_string(v);
        (side == 0 ? Naming.RightElemText : Naming.LeftElemText) = element;
        return v;
    };
}

// A fixed-size C array of `count` elements.
std::function<int()> fixed_of(int type, double count)
{
    return [=] {
        const int v = make_variable(type, StoreFixedArray, make_shape(1, count));
        // The count stands both in the shape and here; keep the two equal, because a row expects
        // one number in r8.
        VarAllocSize[v] = count;
        return v;
    };
}

// Each row's lines follow one path: count into r8, byte count into r1, room taken downwards from
// r15 into th, the type's pointer t0 to t3, then memcpy. A conditional copy opens its brace on the
// second line and closes it on the last, so the closing brace sits on the memcpy line when no
// pointer move follows.
TEST(Tempcopy, LinesByTypeAndOperandKind)
{
    // For the 40-bit boolean array r1 is (40+31)>>5 = 2 words, then 2<<2 = 8 bytes. r8 is turned
    // from bits into the same 2 words before memcpy, or r8<<2 would copy 160 bytes. For 6 reals r1
    // is 48, and the shifts by 3 round th down to a multiple of 8: with r15 at 100, th goes from
    // 52 to 48, which still leaves 48 bytes because it only moves away from r15.
    const std::vector<CopyRow> rows = {
        {"integer descriptor, right: copied only when its block is kept",
         0,
         descriptor_read_by(TypeInt, 0, "ro1"),
         {Head, "if (new_v==0) {r8=v{V}.reall;", "  r1=r8<<2;", "  th= r15-r1;", "  if (th<0) alloc(4);",
          "  t1 = (  int  *) &heap[th];", "  memcpy(&heap[th], v{V}.valp, r8<<2);", "  ro1= (  int  *) &heap[th];}"},
         "ro1",
         "ro1[v1]"},
        {"real descriptor, left: the copy on an 8-byte bound",
         1,
         descriptor_read_by(TypeReal, 1, "lo2"),
         {Head, "if (new_v==0) {r8=v{V}.reall;", "  r1=r8<<3;", "  th= r15-r1;", "  th>>=3; th<<=3;",
          "  if (th<0) alloc(4);", "  t2 = (double *) &heap[th];", "  memcpy(&heap[th], v{V}.valp, r8<<3);",
          "  lo2= (double *) &heap[th];}"},
         "lo2",
         "lo2[v1]"},
        {"boolean descriptor: whole words",
         0,
         descriptor_read_by(TypeBool, 0, "ro0"),
         {Head, "if (new_v==0) {r8=v{V}.reall;", "  r1=r8+31; r1>>=5; r1<<=2;", "  th= r15-r1;",
          "  if (th<0) alloc(4);", "  t0 = (  int  *) &heap[th];", " r8=(r8+31)>>5;",
          "  memcpy(&heap[th], v{V}.valp, r8<<2);", "  ro0= (  int  *) &heap[th];}"},
         "ro0",
         "ro0[v1]"},
        {"character descriptor, left: bytes rounded to words, no cast",
         1,
         descriptor_read_by(TypeChar, 1, "lo3"),
         {Head, "if (new_v==0) {r8=v{V}.reall;", "  r1=r8+3; r1>>=2; r1<<=2;", "  th= r15-r1;",
          "  if (th<0) alloc(4);", "  t3 = (char   *) &heap[th];", "  memcpy(&heap[th], v{V}.valp, r8<<0);",
          "  lo3= (char   *) &heap[th];}"},
         "lo3",
         "lo3[v1]"},
        {"descriptor read through a numbered stream pointer: that pointer moves",
         0,
         descriptor_read_by(TypeInt, 0, "ro10"),
         {Head, "if (new_v==0) {r8=v{V}.reall;", "  r1=r8<<2;", "  th= r15-r1;", "  if (th<0) alloc(4);",
          "  t1 = (  int  *) &heap[th];", "  memcpy(&heap[th], v{V}.valp, r8<<2);", "  ro10= (  int  *) &heap[th];}"},
         "ro10",
         "ro10[v1]"},
        {"real descriptor not yet named, right: no pointer move, whatever an earlier operation left",
         0,
         descriptor_read_by(TypeReal, 0, "c21", false),
         {Head, "if (new_v==0) {r8=v{V}.reall;", "  r1=r8<<3;", "  th= r15-r1;", "  th>>=3; th<<=3;",
          "  if (th<0) alloc(4);", "  t2 = (double *) &heap[th];", "  memcpy(&heap[th], v{V}.valp, r8<<3);}"},
         "c21",
         "c21[v1]"},
        {"integer descriptor not yet named, left: an earlier pointer of another type is not moved",
         1,
         descriptor_read_by(TypeInt, 1, "lo2", false),
         {Head, "if (new_v==0) {r8=v{V}.reall;", "  r1=r8<<2;", "  th= r15-r1;", "  if (th<0) alloc(4);",
          "  t1 = (  int  *) &heap[th];", "  memcpy(&heap[th], v{V}.valp, r8<<2);}"},
         "lo2",
         "lo2[v1]"},
        {"integer descriptor, right, no reservation in the node: copied whatever new_v holds",
         0,
         descriptor_read_by(TypeInt, 0, "ro1", true, Reserved::None),
         {Head, "    r8=v{V}.reall;", "  r1=r8<<2;", "  th= r15-r1;", "  if (th<0) alloc(4);",
          "  t1 = (  int  *) &heap[th];", "  memcpy(&heap[th], v{V}.valp, r8<<2);", "  ro1= (  int  *) &heap[th];"},
         "ro1",
         "ro1[v1]"},
        {"real descriptor not yet named, reserved by another node: copied whatever new_v holds",
         0,
         descriptor_read_by(TypeReal, 0, "c21", false, Reserved::ByOtherNode),
         {Head, "    r8=v{V}.reall;", "  r1=r8<<3;", "  th= r15-r1;", "  th>>=3; th<<=3;", "  if (th<0) alloc(4);",
          "  t2 = (double *) &heap[th];", "  memcpy(&heap[th], v{V}.valp, r8<<3);"},
         "c21",
         "c21[v1]"},
        {"character descriptor, left, the node reserved another variable: copied whatever new_v holds",
         1,
         descriptor_read_by(TypeChar, 1, "lo3", true, Reserved::OtherVariable),
         {Head, "    r8=v{V}.reall;", "  r1=r8+3; r1>>=2; r1<<=2;", "  th= r15-r1;", "  if (th<0) alloc(4);",
          "  t3 = (char   *) &heap[th];", "  memcpy(&heap[th], v{V}.valp, r8<<0);", "  lo3= (char   *) &heap[th];"},
         "lo3",
         "lo3[v1]"},
        {"integer buffer of open count, left: count from cad, kept in the copy's slot, texts name the copy",
         1,
         buffer_of(TypeInt, -1),
         {Head, "    r8=cad[21];", "  cad[29]= r8;", "  r1=r8<<2;", "  th= r15-r1;", "  if (th<0) alloc(4);",
          "  t1 = (  int  *) &heap[th];", "  memcpy(&heap[th], (char *) v5, r8<<2);"},
         "t1",
         "t1[v1]",
         "cad[29]"},
        {"integer buffer of known count",
         0,
         buffer_of(TypeInt, 100),
         {Head, "    r8= 100;", "  r1=r8<<2;", "  th= r15-r1;", "  if (th<0) alloc(4);",
          "  t1 = (  int  *) &heap[th];", "  memcpy(&heap[th], (char *) v5, r8<<2);"},
         "t1",
         "t1[v1]"},
        {"boolean buffer of open count",
         0,
         buffer_of(TypeBool, -1),
         {Head, "    r8=cad[11];", "  cad[19]= r8;", "  r1=r8+31; r1>>=5; r1<<=2;", "  th= r15-r1;",
          "  if (th<0) alloc(4);", "  t0 = (  int  *) &heap[th];", " r8=(r8+31)>>5;",
          "  memcpy(&heap[th], (char *) v4, r8<<2);"},
         "t0",
         "t0[v1]",
         "cad[19]"},
        {"real buffer of known count",
         0,
         buffer_of(TypeReal, 6),
         {Head, "    r8= 6;", "  r1=r8<<3;", "  th= r15-r1;", "  th>>=3; th<<=3;", "  if (th<0) alloc(4);",
          "  t2 = (double *) &heap[th];", "  memcpy(&heap[th], (char *) v6, r8<<3);"},
         "t2",
         "t2[v1]"},
        {"character buffer of open count: no cast, shift 0",
         1,
         buffer_of(TypeChar, -1),
         {Head, "    r8=cad[41];", "  cad[49]= r8;", "  r1=r8+3; r1>>=2; r1<<=2;", "  th= r15-r1;",
          "  if (th<0) alloc(4);", "  t3 = (char   *) &heap[th];", "  memcpy(&heap[th], v7, r8<<0);"},
         "t3",
         "t3[v1]",
         "cad[49]"},
        {"fixed-size real array: its declared count, unconditional, texts name the copy",
         0,
         fixed_of(TypeReal, 12),
         {Head, "    r8= 12;", "  r1=r8<<3;", "  th= r15-r1;", "  th>>=3; th<<=3;", "  if (th<0) alloc(4);",
          "  t2 = (double *) &heap[th];", "  memcpy(&heap[th], (char *) v{V}, r8<<3);"},
         "t2",
         "t2[v1]"},
        {"fixed-size boolean array of 40 bits, left",
         1,
         fixed_of(TypeBool, 40),
         {Head, "    r8= 40;", "  r1=r8+31; r1>>=5; r1<<=2;", "  th= r15-r1;", "  if (th<0) alloc(4);",
          "  t0 = (  int  *) &heap[th];", " r8=(r8+31)>>5;", "  memcpy(&heap[th], (char *) v{V}, r8<<2);"},
         "t0",
         "t0[v1]"},
        {"integer buffer read inside a call: the copy is read inside it",
         0,
         wrapped_buffer(TypeInt, 4, 0, "min(v5[v1]"),
         {Head, "    r8= 4;", "  r1=r8<<2;", "  th= r15-r1;", "  if (th<0) alloc(4);",
          "  t1 = (  int  *) &heap[th];", "  memcpy(&heap[th], (char *) v5, r8<<2);"},
         "t1",
         "min(t1[v1]"},
        {"real buffer, left, inside a conversion and a call: both kept around the copy",
         1,
         wrapped_buffer(TypeReal, 6, 1, "log((double)v6[v1])"),
         {Head, "    r8= 6;", "  r1=r8<<3;", "  th= r15-r1;", "  th>>=3; th<<=3;", "  if (th<0) alloc(4);",
          "  t2 = (double *) &heap[th];", "  memcpy(&heap[th], (char *) v6, r8<<3);"},
         "t2",
         "log((double)t2[v1])"},
    };
    for (const CopyRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Comes first in the row, since the texts and the operand set below must outlast it.
        fresh_binding_state();
        // The other side's texts must stay as they are.
        (row.side == 0 ? Naming.LeftArrayText : Naming.RightArrayText) = "other";
        (row.side == 0 ? Naming.LeftElemText : Naming.RightElemText) = "other[v1]";
        // Made outside outcome_of, so that TEMPCOPY alone runs inside it.
        const int v = row.operand();
        const CallOutcome got = outcome_of([&] { TEMPCOPY(row.side, v); });
        // A stop ends the whole test, later rows included, as the lines and texts it left would
        // mean nothing.
        ASSERT_FALSE(got.stopped) << got.output;
        Lines want;
        // The operand's number is known only once the row has made it, so {V} is filled in here
        // and not in the table.
        for (const std::string& line : row.lines)
            want.push_back(with_var(line, v));
        // Whole lists are compared, so an added, missing or reordered line fails the row.
        EXPECT_EQ(got.lines, want);
        // A descriptor keeps its text, and the generated code moves that pointer to the copy if it
        // is already named; a buffer or fixed array is read under t0 to t3 from here on.
        EXPECT_EQ(row.side == 0 ? Naming.RightArrayText : Naming.LeftArrayText, row.array);
        // Only the operand's name changes inside a wrapped text: min(v5[v1] becomes min(t1[v1],
        // with its call still open.
        EXPECT_EQ(row.side == 0 ? Naming.RightElemText : Naming.LeftElemText, row.element);
        if (!row.count.empty()) {
            EXPECT_EQ(row.side == 0 ? Naming.RightLenText : Naming.LeftLenText, row.count);
        }
        EXPECT_EQ(row.side == 0 ? Naming.LeftArrayText : Naming.RightArrayText, "other");
        EXPECT_EQ(row.side == 0 ? Naming.LeftElemText : Naming.RightElemText, "other[v1]");
    }
}

// Flattens the parts in order. Inside this unnamed namespace the name hides any joined that the
// using directive brings from kavtest, so the calls below land here.
Lines joined(const std::vector<Lines>& parts)
{
    Lines out;
    for (const Lines& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The pointer of a descriptor operand is moved to its copy once, by the
// one of copy and namer that comes second.  A copy made first finds on
// its side only what an earlier operation of the list left there.  Both
// depend on new_v only after a reservation of the operand's block in the
// node (an indexed assignment makes none).
TEST(Tempcopy, WhicheverOfCopyAndNamerComesSecondMovesThePointer)
{
    // Stops short of the memcpy line, because the rows differ from there on: the closing brace, if
    // there is one, sits on that line or on the pointer move after it.
    const Lines tail = {"  r1=r8<<3;", "  th= r15-r1;", "  th>>=3; th<<=3;", "  if (th<0) alloc(4);",
                        "  t2 = (double *) &heap[th];"};
    const Lines copy = joined({{Head, "if (new_v==0) {r8=v{V}.reall;"}, tail});
    // Differs from copy by the test and its brace, so a row built on copy must close the block
    // itself and one built on this must not.
    const Lines copy_always = joined({{Head, "    r8=v{V}.reall;"}, tail});
    // The namer binds both pointers to the block's original address. Run after the copy, it must
    // therefore add the move of ro2 to t2, or ro2 would go on reading the block that the result
    // overwrites.
    const Lines names = {"p2 = (double *) v{V}.valp;", "ro2 = (double *) v{V}.valp;"};
    // The four pairings of order and reservation. With the copy first and a reservation, the
    // namer's move repeats the test of new_v because t2 is set only under that test; an
    // unconditional move could give ro2 a t2 that this copy never set.
    const struct {
        const char* name;
        bool copy_first;
        bool reserved;
        Lines lines;
    } rows[] = {
        {"copied, then named: the namer moves the pointer it binds",
         true,
         true,
         joined({copy, {"  memcpy(&heap[th], v{V}.valp, r8<<3);}"}, names, {"if (new_v==0) ro2= t2;"}})},
        {"named, then copied: the copy moves it",
         false,
         true,
         joined({names, copy, {"  memcpy(&heap[th], v{V}.valp, r8<<3);", "  ro2= (double *) &heap[th];}"}})},
        {"copied, then named, without a reservation: neither tests new_v",
         true,
         false,
         joined({copy_always, {"  memcpy(&heap[th], v{V}.valp, r8<<3);"}, names, {"ro2= t2;"}})},
        {"named, then copied, without a reservation: neither tests new_v",
         false,
         false,
         joined({names, copy_always, {"  memcpy(&heap[th], v{V}.valp, r8<<3);", "  ro2= (double *) &heap[th];"}})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fresh_binding_state(TypeReal);
        // Makes the node being compiled, so it has to precede the reservation below, which refers
        // to the node in hand.
        compile_node(TypeReal, OpenVectorShape, OpenVectorShape, OpenVectorShape);
        const int z = descriptor(TypeReal, OpenVectorShape);
        // Target and right operand are one variable, the case in which writing the result would
        // overwrite the operand.
        Naming.TARG = z;
        set_right(-1, z, TypeReal);
        // Stands for what an earlier operation left on this side. A copy made first has no pointer
        // of its own operation to move, and a move of c21 would show as an extra line.
        Naming.RightArrayText = "c21";
        if (row.reserved)
            Naming.LastReservation = {node_in_hand(), z};
        // SETNAMES runs exactly once in either order, and both calls share one outcome, so the
        // lines of the two appear in the order they were produced.
        const CallOutcome got = outcome_of([&] {
            if (!row.copy_first)
                SETNAMES(Naming, 0, 4);
            TEMPCOPY(0, z);
            if (row.copy_first)
                SETNAMES(Naming, 0, 4);
        });
        ASSERT_FALSE(got.stopped) << got.output;
        Lines want;
        for (const std::string& line : row.lines)
            want.push_back(with_var(line, z));
        EXPECT_EQ(got.lines, want);
        // Both orders must end with the same name, so whatever reads the operand text later need
        // not know which call came first.
        EXPECT_EQ(Naming.RightArrayText, "ro2");
    }
}

// Packed types are rounded up to whole words: 33 bits in r8 give (33+31)>>5 = 2 words, or 8 bytes,
// and 5 characters give (5+3)>>2 = 2 words, also 8 bytes. Integers and reals need no rounding,
// only a shift by 2 or 3.
TEST(Transf, ByteCountOfARegisterByType)
{
    // The register number goes into the text while the result lands in r1 each time. Types 4 and
    // -1 lie outside the four that have a rule and must give no line.
    const struct {
        int type, reg;
        Lines lines;
    } rows[] = {
        {TypeBool, 8, {"  r1=r8+31; r1>>=5; r1<<=2;"}},
        {TypeInt, 0, {"  r1=r0<<2;"}},
        {TypeReal, 12, {"  r1=r12<<3;"}},
        {TypeChar, 8, {"  r1=r8+3; r1>>=2; r1<<=2;"}},
        {4, 8, {}},
        {-1, 8, {}},
    };
    for (const auto& row : rows) {
        fresh_binding_state();
        const CallOutcome got = outcome_of([&] { TRANSF(row.type, row.reg); });
        // The type is printed on failure because no trace names the row here.
        EXPECT_EQ(got.lines, row.lines) << row.type;
    }
}

}  // namespace
