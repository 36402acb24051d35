/*
 * Normalizes a function's text in place and derives its labels and line blocks. PREPROC runs the
 * passes in a fixed order over Scan: comments are cut, labels taken off, end marks set, execute
 * rows expanded by PROCEXECU, and line_blocks builds the flow nodes last. Each pass relies on the
 * one before, since the tests for "!." and "->" look only at column 0, and blocks need the final
 * row numbers. LabelNameList and LabelLines run in parallel, but the names have the function's own
 * name in front, so label i is name 1 + i.
 */
#include "frontend/preproc.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "frontend/names.h"
#include "tables/diagnostics.h"
#include "tables/static_tables.h"
#include "tables/store.h"

namespace kav {

namespace {

constexpr char EndMark = '"';

// Only ever lengthens: a text longer than width is returned whole.
std::string padded(std::string_view text, int width)
{
    std::string row(text);
    row.resize(std::max<size_t>(width, row.size()), ' ');
    return row;
}

// The first 16 characters of a name, blank padded: the form in which
// labels are compared.
std::string first16(std::string_view name)
{
    std::string key(name.substr(0, NameSignificance));
    key.resize(NameSignificance, ' ');
    return key;
}

bool starts_with(std::string_view row, std::string_view two)
{
    return row.size() >= 2 && row.substr(0, 2) == two;
}

bool is_name_class(char cls)
{
    return cls == 'A' || cls == 'N' || cls == 'B' || cls == 'M';
}

int count_quotes(std::string_view s)
{
    return static_cast<int>(std::count(s.begin(), s.end(), '\''));
}

// Cuts a row at its first "//" that lies outside a quoted string; a row
// whose every "//" follows an odd number of quotes stays as it is.
void cut_comment(std::string& row, int width)
{
    size_t p = row.find("//");
    if (p == std::string::npos)
        return;
    // An odd number of quotes before the "//" means it lies inside a string; a doubled quote adds
    // two and leaves the parity alone. In A<-'//' // note the first "//" has one quote before it
    // and is passed over, the second has two and is cut.
    while (count_quotes(std::string_view(row).substr(0, p)) % 2 != 0) {
        size_t next = row.find("//", p + 2);
        if (next == std::string::npos)
            return;
        p = next;
    }
    row = padded(row.substr(0, p), width);
}

// Whether the row starts with a label: a letter, further name characters,
// then directly a colon.  The length of the name, or 0.
size_t label_length(std::string_view row)
{
    // Labels are looked for before mark_end removes leading blanks, so an indented name is not
    // taken as a label. For LOOP:A<-1 the result is 4, the position of the colon.
    if (row.empty() || char_class(row[0]) != 'A')
        return 0;
    size_t k = 0;
    while (k < row.size() && is_name_class(char_class(row[k])))
        ++k;
    return k < row.size() && row[k] == ':' ? k : 0;
}

// Writes the end mark after the row's last non-blank character and moves
// the text to column 0.
void mark_end(std::string& row, int width)
{
    size_t last = row.find_last_not_of(' ');
    // A blank row gets its mark in column 0, which is how later passes recognize it.
    size_t mark = last == std::string::npos ? 0 : last + 1;
    if (mark >= row.size())
        row.resize(mark + 1, ' ');
    row[mark] = EndMark;
    // The mark is already in the row, so this search finds a character even when the row has no
    // text.
    size_t first = row.find_first_not_of(' ');
    if (first > 0)
        row = padded(row.substr(first), width);
}

[[noreturn]] void not_restricted()
{
    ERRMSG("Execute fn not in restricted form.");
}

// Undoubles the quotes of an execute statement; they must come in pairs.
std::string undouble_quotes(std::string_view stmt)
{
    std::string out;
    for (size_t i = 0; i < stmt.size(); ++i) {
        if (stmt[i] != '\'') {
            out += stmt[i];
            continue;
        }
        // A quote that belongs to the statement was written twice inside the execute string, so
        // ''X'' becomes 'X' and a single one is an error.
        if (i + 1 >= stmt.size() || stmt[i + 1] != '\'')
            ERRMSG("Unbalanced quotes inside execute string.");
        out += '\'';
        ++i;
    }
    return out;
}

// The position in s of the quote that opens a statement which ends in a
// doubled quote: quotes counted from the end, a pair counting twice, the
// first odd count.
int opening_quote_by_parity(std::string_view s)
{
    // Example: in !.(C)/'A<-''X'' (closing quote already removed) the four quotes around X give
    // the even sums 2, 2, 4, 4. The opening quote is the fifth and has "/" before it, so the sum
    // is 5 and its position is returned.
    int count = 0;
    for (int i = static_cast<int>(s.size()) - 1; i >= 0; --i) {
        if (s[i] != '\'')
            continue;
        ++count;
        bool pair = i > 0 && s[i - 1] == '\'';
        if ((count + (pair ? 1 : 0)) % 2 != 0)
            return i;
    }
    return -1;
}

// Both parts are copies of the row's text. The statement still has its quotes doubled.
struct ExecuteParts {
    std::string condition;  // the condition text, or the variable's name
    std::string statement;
};

ExecuteParts split_execute(std::string_view t)
{
    ExecuteParts parts;
    // The row starts with "!.", so position 2 is the first character of the condition and must
    // exist.
    if (t.size() < 3)
        StopLine("mox8", 395);
    if (t[2] == '(') {
        if (t.back() != '\'')
            not_restricted();
        // The closing quote is dropped first, so the last quote left is either the opening one or
        // part of a doubled quote in the statement.
        std::string_view s = t.substr(0, t.size() - 1);
        size_t last_quote = s.rfind('\'');
        if (last_quote == std::string_view::npos || last_quote < 2)
            not_restricted();
        int q = static_cast<int>(last_quote);
        // With no quote directly before it, this is the opening quote. Otherwise it belongs to the
        // statement, and the opening one has to be found by counting.
        if (s[q - 1] == '\'') {
            q = opening_quote_by_parity(s);
            if (q < 0)
                ERRMSG("Unbalanced quotes in execute statement.");
        }
        // The opening quote must follow ")/". For !.(C)/'S' the quote is at 6 and the parenthesis
        // at 4, so the condition starts at 3 and has length 6 - 2 - 3 = 1.
        if (q < 2 || s[q - 2] != ')' || s[q - 1] != '/' || q - 2 < 3)
            not_restricted();
        parts.condition.assign(s.substr(3, q - 2 - 3));
        parts.statement.assign(s.substr(q + 1));
        return parts;
    }
    if (char_class(t[2]) != 'A')
        StopLine("mox8", 395);
    std::string classes = classes_of(t);
    int pos = 2;
    // nAME advances pos to the character after the name, which must be the "/" before the opening
    // quote.
    parts.condition = nAME(classes, t, pos);
    if (pos + 1 >= static_cast<int>(t.size()) || t[pos] != '/' || t[pos + 1] != '\'')
        not_restricted();
    // The second test rejects a row in which the opening quote is also the last character.
    if (t.back() != '\'' || pos + 1 >= static_cast<int>(t.size()) - 1)
        not_restricted();
    parts.statement.assign(t.substr(pos + 2, t.size() - 1 - (pos + 2)));
    return parts;
}

bool label_free(const std::string& name)
{
    // Names are compared in the same 16-character form in which the list holds them. The
    // function's own name is in the list too, so it also counts as taken.
    std::string key = first16(name);
    return std::find(Scan.LabelNameList.begin(), Scan.LabelNameList.end(), key) == Scan.LabelNameList.end();
}

}  // namespace

std::string classes_of(std::string_view text)
{
    std::string classes(text.size(), 'X');
    for (size_t i = 0; i < text.size(); ++i)
        classes[i] = char_class(text[i]);
    return classes;
}

// The view points into the row and holds only while the row is unchanged; a row without a mark is
// returned whole.
std::string_view line_text(std::string_view row)
{
    size_t mark = row.find(EndMark);
    return mark == std::string_view::npos ? row : row.substr(0, mark);
}

TextMatrix PROCEXECU(const TextMatrix& text, const std::vector<bool>& execute_rows)
{
    ScanState& s = Scan;
    const int old_count = static_cast<int>(text.size());
    // Every execute line is followed by a new blank row for its statement.
    std::vector<int> moved(old_count);
    int extra = 0;
    for (int k = 0; k < old_count; ++k) {
        // A row moves down by the number of execute rows above it. With six rows of which 2 and 4
        // are execute rows, the new positions are 0 1 2 4 5 7 and the count is 8, leaving rows 3
        // and 6 for the statements.
        moved[k] = k + extra;
        if (execute_rows[k])
            ++extra;
    }
    const int count = old_count + extra;
    TextMatrix out(count, std::string(s.TextWidth, ' '));
    std::vector<int> comments(count, -1);
    std::vector<bool> labels(count, false);
    for (int k = 0; k < old_count; ++k) {
        out[moved[k]] = text[k];
        comments[moved[k]] = s.Tree.LineCommentConst[k];
        labels[moved[k]] = s.LabelRowMask[k];
    }
    // Everything indexed by row must move with the text: comments, label mask and label lines.
    for (int& line : s.Tree.LabelLines)
        line = moved[line];
    s.LineCount = count;
    s.Tree.LineCommentConst = std::move(comments);
    s.LabelRowMask = std::move(labels);

    int execute_number = 0;
    for (int k = 0; k < old_count; ++k) {
        if (!execute_rows[k])
            continue;
        const int r = moved[k];
        ExecuteParts parts = split_execute(line_text(out[r]));
        std::string target;
        // Row r holds the branch and r + 1 the statement, so a false condition must jump to r + 2.
        // If no such row exists, the target is 0.
        const int after = r + 2;
        auto labelled = std::find(s.Tree.LabelLines.begin(), s.Tree.LabelLines.end(), after);
        if (after == count) {
            target = "0";
        } else if (labelled != s.Tree.LabelLines.end()) {
            // An existing label on that row is reused. Its name is stored blank padded, so the
            // blanks are cut before it goes into the branch.
            const std::string& row = s.LabelNameList[1 + (labelled - s.Tree.LabelLines.begin())];
            target = row.substr(0, row.find_last_not_of(' ') + 1);
        } else {
            // A generated label never takes the name of an existing one.
            int j = execute_number;
            // If the program itself has a label EXECUT0, the first generated one becomes EXECUT1.
            while (!label_free("EXECUT" + std::to_string(j)))
                ++j;
            target = "EXECUT" + std::to_string(j);
            // eNTER is called with LabelIndex set to the new label's number, as in PREPROC's label
            // loop. The mask, names, lines and count must then all grow together.
            s.LabelIndex = s.LabelCount;
            eNTER('L', target);
            s.LabelRowMask[after] = true;
            s.LabelNameList.push_back(first16(target));
            s.Tree.LabelLines.push_back(after);
            ++s.LabelIndex;
            ++s.LabelCount;
        }
        // The condition is negated because the branch skips the statement. The parentheses make
        // the negation cover the whole condition.
        std::string branch = "->(~" + parts.condition + ")/" + target + EndMark;
        std::string statement = undouble_quotes(parts.statement) + EndMark;
        int width = std::max({s.TextWidth, static_cast<int>(branch.size()) + 1, static_cast<int>(statement.size()) + 1});
        if (width > s.TextWidth) {
            // The rewritten line needs more room: widen every row.
            s.TextWidth = width;
            // All rows keep one common width, including those not yet rewritten.
            for (std::string& row : out)
                row.resize(width, ' ');
        }
        out[r] = padded(branch, s.TextWidth);
        out[r + 1] = padded(statement, s.TextWidth);
        ++execute_number;
    }
    return out;
}

void line_blocks()
{
    ScanState& s = Scan;
    const int lines = s.LineCount;
    std::vector<bool> branch(lines);
    for (int k = 0; k < lines; ++k)
        branch[k] = starts_with(s.FnText[k], "->");
    std::vector<bool> leader(lines, false);
    // A block starts at the first body line, after a branch, and at a label, so control enters
    // only at its first line and a branch can only be its last.
    for (int k = 0; k < lines; ++k)
        leader[k] = (k == 1) || (k >= 2 && branch[k - 1]) || s.LabelRowMask[k];
    s.Tree.StmtLineMap.assign(lines, 0);
    s.Tree.FlowNodeFirstLine = {0, 0};
    int leaders = 0;
    for (int k = 0; k < lines; ++k) {
        if (leader[k]) {
            ++leaders;
            s.Tree.FlowNodeFirstLine.push_back(k);
        }
        s.Tree.StmtLineMap[k] = 1 + leaders;
    }
    const int n = s.Tree.StmtLineMap.back() + 1;
    s.Tree.StmtLineMap[0] = 0;
    s.ScanStmtCount = n;
    // This counts flow nodes, with the entry and exit included, not source statements.
    FnStatementCount[s.ScanFnIndex] = n;
    s.StmtFlowMatrix = BitMatrix(n, n);
    // Unless the last line is a branch, control runs off the end of the last block into the exit.
    if (!branch[lines - 1])
        s.StmtFlowMatrix.set(n - 1, 0);
    s.StmtFlowMatrix.set(1, 2);
    // A labelled line starts a block, so the line above ends the previous one and falls through
    // into it. After a branch no edge is set here, because the statement parser adds that branch's
    // edges.
    for (int k = 1; k < lines; ++k)
        if (s.LabelRowMask[k] && !branch[k - 1]) {
            int b = s.Tree.StmtLineMap[k];
            s.StmtFlowMatrix.set(b - 1, b);
        }
    FnTreeCount[s.ScanFnIndex] = lines;
}

void PREPROC()
{
    ScanState& s = Scan;
    // The function's name takes the first place, so a label equal to it is reported as a
    // duplicate.
    s.LabelNameList = {first16(s.FnNameArg)};
    s.Tree.LabelLines.clear();
    TextMatrix& text = s.FnText;
    if (text.empty() || text[0].empty())
        ERRMSG("This function has not been copied in for compilation.***");

    // Comment lines.
    std::erase_if(text, [](const std::string& row) { return starts_with(row, "//"); });
    s.LineCount = static_cast<int>(text.size());
    s.Tree.LineCommentConst.assign(s.LineCount, -1);

    // One blank column, so that an end mark always fits.
    s.TextWidth = static_cast<int>(text.empty() ? 0 : text[0].size()) + 1;
    for (std::string& row : text)
        row = padded(row, s.TextWidth);

    // A header alone gets one empty body line: the function has a line
    // and a flow node like any other, and no statement to compile (a
    // constant there would be a bare line, which prints).
    if (s.LineCount == 1) {
        text.push_back(padded("", s.TextWidth));
        s.LineCount = 2;
        s.Tree.LineCommentConst.push_back(-1);
    }
    s.LabelIndex = 0;

    for (std::string& row : text)
        cut_comment(row, s.TextWidth);

    // Labels.
    s.LabelRowMask.assign(s.LineCount, false);
    std::vector<size_t> name_lengths(s.LineCount, 0);
    s.LabelCount = 0;
    for (int k = 0; k < s.LineCount; ++k) {
        name_lengths[k] = label_length(text[k]);
        if (name_lengths[k] > 0) {
            s.LabelRowMask[k] = true;
            s.Tree.LabelLines.push_back(k);
            ++s.LabelCount;
        }
    }
    FnHasStoredListB.set(s.ScanFnIndex, s.LabelCount != 0);
    std::unordered_set<std::string> taken(s.LabelNameList.begin(), s.LabelNameList.end());
    // The loop variable is part of the scan state, so it gives the current label's number while
    // eNTER runs.
    for (s.LabelIndex = 0; s.LabelIndex < s.LabelCount; ++s.LabelIndex) {
        std::string& row = text[s.Tree.LabelLines[s.LabelIndex]];
        const size_t colon = row.find(':');
        std::string name = row.substr(0, colon);
        std::string key = first16(name);
        // Labels that differ only after the 16th character count as the same.
        if (!taken.insert(key).second) {
            print_line80("Label " + name + " is");
            std::fputc('\n', stdout);
            ERRMSG(ErrorMessages(12));
        }
        eNTER('L', name);
        s.LabelNameList.push_back(key);
        std::string rest = row.substr(colon + 1);
        size_t first = rest.find_first_not_of(' ');
        row = padded(first == std::string::npos ? "" : rest.substr(first), s.TextWidth);
    }

    for (std::string& row : text)
        mark_end(row, s.TextWidth);

    // Restricted execute lines.
    std::vector<bool> execute_rows(s.LineCount);
    // Labels and leading blanks are gone by now, so a labelled or indented execute line also has
    // its "!." in column 0.
    bool any_execute = false;
    for (int k = 0; k < s.LineCount; ++k) {
        execute_rows[k] = starts_with(text[k], "!.");
        any_execute = any_execute || execute_rows[k];
    }
    if (any_execute)
        text = PROCEXECU(text, execute_rows);

    // These are sized only now because PROCEXECU may have added rows; -1 means no entry for the
    // line yet.
    s.Tree.LineRootNode.assign(s.LineCount, -1);
    s.Tree.LineLastNode.assign(s.LineCount, -1);
    s.Tree.LineBranchRow.assign(s.LineCount, -1);
    line_blocks();
}

}  // namespace kav
