// Code-line emitters and labels: the only writers of the code-line matrix.
//
// Every line of the generated C file is appended here, one 72-column row
// of CodeLines (tables/store.h) at a time, and written to the file at the
// end of the run.  GEN is the one line writer: it cuts the trailing blanks
// of a text and, when more than 72 characters remain, splits it into rows
// of 71 characters each closed by a backslash in column 72, which C's line
// splicing joins again, and a last row of the rest.  The fixed-line
// emitters (loop heads, jumps, labels, else, break, the generator comment,
// the run-time length and domain stops, the checked count) build their
// line and hand it to GEN, so no line ever leaves its row.  Rows are
// never handed out as pointers: they are read back as texts
// (code_line_text), so a growth of the matrix cannot leave anything
// dangling.
//
// Reads ExprNodes (codegen/naming.h) and GenLine for the length check.
// Leaves the rows, CodeLineCount, NextLabel and the constant rows named
// c<N> and h<N>, which the constant tables declare (codegen/consttables.h).  CodeLines only grows at
// its end, with one exception for the function-segment generator: the
// declarations of the variables made while a body was generated are
// inserted at the row where the segment's locals end (insert_code_lines).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kav {

// The last internal label number handed out; the first of a run is 2 and
// the numbering runs on through the whole file.
inline int NextLabel = 1;
// The number of the source line whose code is being generated.
inline int GenLine = 0;

// The rest of code generation's reset after create_code_lines: the labels
// start again.
void reset_labels();

// The constant rows that the generated code names, each once, in the
// order first named.  Every name made here needs its table in the file.
class NamedRows {
public:
    void note(int row);
    void clear();
    const std::vector<int>& rows() const { return rows_; }

private:
    std::vector<int> rows_;
    std::vector<bool> seen_;  // by row
};
inline NamedRows NamedNumConsts;   // named c<N>
inline NamedRows NamedCharConsts;  // named h<N>

// ---- the fixed names of the generated program ------------------------
std::string var_name(int n);         // v<n>: a variable
std::string num_const_name(int c);   // c<c>: a numeric constant table; noted in NamedNumConsts
std::string char_const_name(int h);  // h<h>: a character constant table; noted in NamedCharConsts
std::string line_label(int n);       // lj<n>: a source line (lj0 the exit)
std::string label_name(int n);       // l<n>: an internal label

// ---- the line writer and the fixed-line emitters ---------------------
// Appends text, trailing blanks cut, as one row or as continuation rows.
void GEN(std::string_view text);
void GENV(int k, std::string_view bound);   // "  for (vK=0; vK<S; vK++)"
void GENF(int k, std::string_view bound);   // "  for (uK=0; uK<S; uK++)"
void GENV1(int k, std::string_view bound);  // "  for (vK=1; vK<S; vK++)"
void GENF1(int k, std::string_view bound);  // "  for (uK=1; uK<S; uK++)"
void GENV2(int k, std::string_view bound);  // "  for (vK=S-2; vK>=0; vK--)"
void GENF2(int k, std::string_view bound);  // "  for (uK=S-2; uK>=0; uK--)"
// The loop over r0 elements; with a label k >= 0 first the jump past it
// when r0 is 0.
void GENF0(int k);
// "<open>C=countmul(A,B);": the count C as the product A x B, checked
// once, outside the element loops that it bounds.  Every count that the
// generated program multiplies from lengths or counts is made here, so that
// one too large for an int stops the program (the runtime's out-of-memory
// stop) before anything is reserved or written.  `open` is the line's
// lead, a brace where the product opens a block.
void GENCOUNT(std::string_view count, std::string_view a, std::string_view b, std::string_view open = "  ");
void GENJUMP(std::string_view condition, int k);  // "if (S==0) goto lK;"
void GENGOTO(int k);                              // "  goto lK;"
void GENNOP(int k);                               // "lK:;"
void GENE();                                      // "    else"
void GENBR();                                     // "   break;"
void GENCOM(std::string_view generator);          // "/*   S generates the following code */"
// "  LEMSG(N,L);": the first node of ExprNodes and GenLine.
void GENLE();
// "  DOMSG(N,L);": the same place, for a value outside the primitive's domain.
void GENDE();
// "  IDMSG(N,L);": the same place, for an index outside its axis; the body
// of the guarding "if (" line written before it.
void GENIDXE();
// "if (r0==0) goto lK;" in a row of its own, unsplit: the jump over the
// element loops of a value with no elements.
void GENEXIT(int k);
// A new internal label number.
int NEXTLB();

// ---- the registers of the generated program ---------------------------
// The lines that declare them and where each stands (codegen/registers.def).
enum class RegisterHome { FileHead, EverySegment, RuntimeHeader };
enum class DeclLine {
#define DECL_LINE(id, home, lead, separator) id,
#define REGISTER(name, ctype, line, local, text, role, writers)
#include "codegen/registers.def"
#undef DECL_LINE
#undef REGISTER
    NoLine
};
// The lines of one home, in the file's order.
std::vector<DeclLine> declaration_lines(RegisterHome home);
// A declaration line as the file has it: its lead, its registers'
// declarators and ";".  `bound` gives the length of a register whose
// declarator ends in "[]".
std::string declaration_line(DeclLine line, const std::function<std::string(std::string_view name)>& bound = {});
// Whether id is a register that the generated file declares or uses.
bool register_name(std::string_view id);

// ---- registers held by open loops and kept counts --------------------
// In a build with assertions or sanitizers (KAV_HELD_REGISTER_CHECK), the
// lines that GEN writes are followed as C: the counter of an open for
// loop is held from its header to the end of its body, and a register that hold_register names is held until
// release_register.  A line that writes a held register (an assignment,
// a compound assignment, ++ or --, outside the loop's own header) stops
// code generation with an internal error.  A segment starts with nothing
// held and must end so.  Elsewhere these do nothing.
#if !defined(NDEBUG) || defined(KAV_HELD_REGISTER_CHECK)
inline constexpr bool HeldRegisterCheck = true;
#else
inline constexpr bool HeldRegisterCheck = false;
#endif
void hold_register(std::string_view name);
void release_register(std::string_view name);
void start_segment_lines();
void end_segment_lines();

// ---- reading and placing rows ----------------------------------------
// Row `row` (0 .. CodeLineCount - 1) as the file gets it: trailing blanks
// cut, so a blank row reads as the empty text.
std::string code_line_text(int row);
// Inserts the texts, each split as GEN splits it, before row `row`
// (0 .. CodeLineCount); the rows from there on move down.
void insert_code_lines(int row, const std::vector<std::string>& texts);

}  // namespace kav
