#include "base/workspace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace kav {

std::vector<FnTextEntry> ftable;
int ftot = -1;
VarRecord varlef;
VarRecord varrig;
ReaderState reader;

namespace {

void clear_tables()
{
    ftable.clear();
    ftot = -1;
    varlef = VarRecord{};
    varrig = VarRecord{};
}

}  // namespace

void reset_workspace()
{
    clear_tables();
    reader = ReaderState{};
}

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }

void skip_blanks_tabs(std::string_view s, size_t& p)
{
    while (p < s.size() && is_blank_or_tab(s[p]))
        ++p;
}

enum class LineRead { Line, End, Failed };

// Reads one whole line, whatever its length.  End: the end of the file,
// nothing read.  Failed: a read error; `line` holds what came before it.
// The line end (LF, and a CR before it) is not part of the line.
LineRead read_line(std::FILE* f, std::string& line)
{
    line.clear();
    int c;
    bool any = false;
    while ((c = std::getc(f)) != EOF) {
        any = true;
        if (c == '\n')
            break;
        line.push_back(static_cast<char>(c));
    }
    if (c == EOF && std::ferror(f))
        return LineRead::Failed;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return any ? LineRead::Line : LineRead::End;
}

// The line cut at its first CR or LF and at the first "//" outside a quoted
// string.  A doubled quote inside a string does not end it; a string that is
// not closed runs to the end of the line.
std::string cut_line(const std::string& raw)
{
    bool in_string = false;
    size_t i = 0;
    for (; i < raw.size(); ++i) {
        char c = raw[i];
        if (in_string) {
            if (c == '\'') {
                if (i + 1 < raw.size() && raw[i + 1] == '\'')
                    ++i;
                else
                    in_string = false;
            }
            continue;
        }
        if (c == '\'')
            in_string = true;
        else if (c == '\r' || c == '\n')
            break;
        else if (c == '/' && i + 1 < raw.size() && raw[i + 1] == '/')
            break;
    }
    return raw.substr(0, i);
}

std::string strip_leading(const std::string& s)
{
    size_t p = 0;
    skip_blanks_tabs(s, p);
    return s.substr(p);
}

// Reads an unsigned decimal number at p; false when no digit is there or
// it does not fit an int.
bool read_count(std::string_view s, size_t& p, int& value)
{
    if (p >= s.size() || !is_digit(s[p]))
        return false;
    long long v = 0;
    while (p < s.size() && is_digit(s[p])) {
        v = v * 10 + (s[p] - '0');
        if (v > INT_MAX)
            return false;
        ++p;
    }
    value = static_cast<int>(v);
    return true;
}

// A leading '_' (KAV's negative sign) or '-' makes a value negative.
bool take_sign(std::string_view tok, size_t& p)
{
    if (p < tok.size() && (tok[p] == '_' || tok[p] == '-')) {
        ++p;
        return true;
    }
    return false;
}

bool parse_int_value(std::string_view tok, int& out)
{
    size_t p = 0;
    bool neg = take_sign(tok, p);
    if (p >= tok.size())
        return false;
    long long v = 0;
    for (; p < tok.size(); ++p) {
        if (!is_digit(tok[p]))
            return false;
        v = v * 10 + (tok[p] - '0');
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (neg)
        v = -v;
    if (v > INT_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

bool parse_real_value(std::string_view tok, double& out)
{
    size_t p = 0;
    bool neg = take_sign(tok, p);
    if (p >= tok.size() || !(is_digit(tok[p]) || tok[p] == '.' || is_letter(tok[p])))
        return false;
    std::string text(tok.substr(p));
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size())
        return false;
    out = neg ? -v : v;
    return true;
}

enum class DataResult { Ok, Bad };

// Values of a numeric record read so far.
int values_read(const VarRecord& rec)
{
    return static_cast<int>(rec.type == RecReal ? rec.reals.size() : rec.ints.size());
}

// Appends the values of one numeric data line to rec, up to its count.
// Values are separated by blanks; a tab inside a value is not a separator.
// The count only bounds the values: storage grows with the values read.
DataResult read_numeric_line(std::string line, VarRecord& rec, bool& continued)
{
    continued = !line.empty() && line.back() == '\\';
    if (continued)
        line.back() = ' ';
    size_t p = 0;
    while (true) {
        skip_blanks_tabs(line, p);
        if (p >= line.size())
            break;
        size_t start = p;
        while (p < line.size() && line[p] != ' ')
            ++p;
        std::string_view tok(line.data() + start, p - start);
        while (!tok.empty() && tok.back() == '\t')
            tok.remove_suffix(1);
        if (values_read(rec) >= rec.count)
            return DataResult::Bad;  // more values than the record holds
        if (rec.type == RecReal) {
            double v;
            if (!parse_real_value(tok, v))
                return DataResult::Bad;
            rec.reals.push_back(v);
        } else {
            int v;
            if (!parse_int_value(tok, v))
                return DataResult::Bad;
            rec.ints.push_back(v);
        }
    }
    return DataResult::Ok;
}

// A character data line: a quote, exactly count characters (two quotes for
// one), the closing quote; only blanks may follow it.
DataResult read_char_line(const std::string& line, VarRecord& rec)
{
    if (line.empty() || line[0] != '\'')
        return DataResult::Bad;
    std::string chars;
    size_t p = 1;
    bool closed = false;
    while (p < line.size()) {
        char c = line[p++];
        if (c == '\'') {
            if (p < line.size() && line[p] == '\'') {
                chars.push_back('\'');
                ++p;
            } else {
                closed = true;
                break;
            }
        } else {
            chars.push_back(c);
        }
    }
    if (!closed)
        return DataResult::Bad;
    skip_blanks_tabs(line, p);
    if (p != line.size() || static_cast<int>(chars.size()) != rec.count)
        return DataResult::Bad;
    rec.chars = std::move(chars);
    return DataResult::Ok;
}

// Whether a record has all the values its header declares.
bool record_complete(const VarRecord& rec)
{
    return rec.type == RecChar ? static_cast<int>(rec.chars.size()) == rec.count : values_read(rec) == rec.count;
}

long long data_bytes(const VarRecord& rec)
{
    long long element = rec.type == RecReal ? 8 : rec.type == RecChar ? 1 : 4;
    return element * rec.count;
}

void keep_record(VarRecord& kept, const VarRecord& rec)
{
    long long capacity = std::max(kept.capacity, data_bytes(rec));
    kept = rec;
    kept.capacity = capacity;
}

}  // namespace

std::string getname(std::string_view text, size_t& pos)
{
    skip_blanks_tabs(text, pos);
    std::string name;
    if (pos < text.size() && is_letter(text[pos])) {
        size_t start = pos;
        while (pos < text.size() && (is_letter(text[pos]) || is_digit(text[pos]) || text[pos] == '_'))
            ++pos;
        if (text[pos - 1] == '_')
            --pos;
        name.assign(text.substr(start, pos - start));
        skip_blanks_tabs(text, pos);
    }
    return name;
}

// header := [name "<-"] name [name [name]] { ";" local }
// local  := name | "[]" name      (a system variable made local)
bool fphead(std::string_view header, std::string& fname)
{
    size_t p = 0;
    std::string first = getname(header, p);
    if (first.empty())
        return false;
    if (header.substr(p, 2) == "<-") {
        p += 2;
        first = getname(header, p);
        if (first.empty())
            return false;
    }
    std::vector<std::string> names{first};
    while (p < header.size() && is_letter(header[p])) {
        if (names.size() == 3)
            return false;  // a fourth name
        names.push_back(getname(header, p));
    }
    while (p < header.size()) {
        if (header[p] != ';')
            return false;
        ++p;
        skip_blanks_tabs(header, p);
        if (header.substr(p, 2) == "[]")
            p += 2;
        if (getname(header, p).empty())
            return false;
    }
    fname = names.size() == 3 ? names[1] : names[0];
    return static_cast<int>(fname.size()) <= MaxFnNameLength;
}

// record header := name type-letter rank { " " length }
bool getvars(std::string_view header, VarRecord& rec)
{
    size_t p = 0;
    rec.name = getname(header, p);
    if (rec.name.empty() || static_cast<int>(rec.name.size()) > MaxVarNameLength)
        return false;
    if (p >= header.size())
        return false;
    switch (header[p]) {
    case 'B': rec.type = RecBool; break;
    case 'I': rec.type = RecInt; break;
    case 'E': rec.type = RecReal; break;
    case 'C': rec.type = RecChar; break;
    default: rec.type = RecNone; break;
    }
    ++p;
    skip_blanks_tabs(header, p);
    int rank;
    if (!read_count(header, p, rank) || rank > MaxRecordRank)
        return false;
    rec.rank = rank;
    rec.lengths.fill(0);
    long long count = 1;
    for (int i = 0; i < rank; ++i) {
        if (p >= header.size() || header[p] != ' ')
            break;  // lengths are separated by a blank
        skip_blanks_tabs(header, p);
        if (p >= header.size())
            break;
        int len;
        if (!read_count(header, p, len))
            return false;  // text after a blank that is no length
        rec.lengths[i] = len;
        count *= len;
        if (count > INT_MAX)
            return false;
    }
    if (p < header.size() && !is_blank_or_tab(header[p]))
        return false;
    skip_blanks_tabs(header, p);
    if (p < header.size())
        return false;  // text after the last length
    rec.count = static_cast<int>(count);
    return true;
}

namespace {

enum class ReadState { Top, Function, Record };

// The error code of a line that cannot be taken: that of the block or
// record it belongs to or opens; ReadOk for a top-level line that opens
// neither, which the reader skips unread.
int line_error_code(ReadState state, const std::string& text)
{
    switch (state) {
    case ReadState::Function: return FnsFormat;
    case ReadState::Record: return VarFormat;
    case ReadState::Top: break;
    }
    if (text.compare(0, 2, "@.") == 0)
        return FnsFormat;
    if (!text.empty() && text[0] == '&')
        return VarFormat;
    return ReadOk;
}

// One pass over an open workspace, line by line.  Each line is taken by
// the handler of the state it is read in; the first error ends the pass.
class WorkspaceReader {
public:
    explicit WorkspaceReader(std::FILE* f) : f_(f) {}

    void run()
    {
        while (reader.err == ReadOk) {
            LineRead got = read_line(f_, raw_);
            if (got == LineRead::End)
                break;
            ++lineno_;
            cut_ = cut_line(raw_);
            text_ = strip_leading(cut_);
            if (got == LineRead::Failed)
                unreadable();
            else if (cut_.find('\0') != std::string::npos && line_error_code(state_, text_) != ReadOk)
                fail(line_error_code(state_, text_));  // a NUL byte is no KAV text
            else
                take_line();
        }
        if (reader.err != ReadOk)
            return;
        // End of file inside a block or a record: the last line read is named.
        if (state_ == ReadState::Function)
            fail(FnsFormat);
        else if (state_ == ReadState::Record)
            fail(VarFormat);
    }

private:
    void fail(int code)
    {
        reader.err = code;
        reader.est = cut_;
        reader.eno = lineno_;
    }

    // A read error.  On the first line nothing of the file could be read,
    // which is reported as for a file that cannot be opened; later it is
    // the error of the line being read (a function-text error at top level).
    void unreadable()
    {
        if (lineno_ == 1) {
            reader.err = FileNotFound;
            return;
        }
        int code = line_error_code(state_, text_);
        fail(code == ReadOk ? FnsFormat : code);
    }

    void take_line()
    {
        switch (state_) {
        case ReadState::Top: top_line(); break;
        case ReadState::Function: function_line(); break;
        case ReadState::Record: record_line(); break;
        }
    }

    void top_line()
    {
        if (text_.compare(0, 2, "@.") == 0)
            open_function(text_.substr(2));
        else if (!text_.empty() && text_[0] == '&')
            open_record(strip_leading(text_.substr(1)));
    }

    void open_function(const std::string& header)
    {
        std::string fname;
        if (static_cast<int>(ftable.size()) >= FtableCapacity || !fphead(header, fname)) {
            fail(FnsFormat);
            return;
        }
        ftable.push_back(FnTextEntry{fname, {header}});
        ftot = static_cast<int>(ftable.size()) - 1;
        std::printf("[%2d] parse func [%s] successfully.\n", ftot, fname.c_str());
        state_ = ReadState::Function;
    }

    void function_line()
    {
        if (text_ == "@.")
            state_ = ReadState::Top;
        else
            ftable[ftot].lines.push_back(text_);
    }

    void open_record(const std::string& header)
    {
        rec_ = VarRecord{};
        if (!getvars(header, rec_)) {
            fail(VarFormat);
            return;
        }
        more_data_ = true;
        state_ = ReadState::Record;
    }

    void record_line()
    {
        if (!text_.empty() && text_[0] == '&')
            close_record();
        else if (!more_data_)
            fail(VarFormat);
        else if (rec_.type == RecChar)
            char_data_line();
        else
            numeric_data_line();
    }

    void close_record()
    {
        if (!record_complete(rec_)) {
            fail(VarFormat);
            return;
        }
        if (rec_.name == "LPARM")
            keep_record(varlef, rec_);
        else if (rec_.name == "RPARM")
            keep_record(varrig, rec_);
        state_ = ReadState::Top;
    }

    void char_data_line()
    {
        if (read_char_line(text_, rec_) == DataResult::Bad)
            fail(VarFormat);
        more_data_ = false;
    }

    void numeric_data_line()
    {
        bool continued;
        if (read_numeric_line(text_, rec_, continued) == DataResult::Bad) {
            fail(VarFormat);
            return;
        }
        bool short_of_values = values_read(rec_) < rec_.count;
        if (short_of_values && !continued) {
            fail(VarFormat);  // fewer values than the record holds
            return;
        }
        more_data_ = short_of_values;
    }

    std::FILE* f_;
    ReadState state_ = ReadState::Top;
    std::string raw_, cut_, text_;
    int lineno_ = 0;
    VarRecord rec_;          // the record being read
    bool more_data_ = false;  // the record's next line may hold data
};

}  // namespace

void read_workspace(std::FILE* f)
{
    WorkspaceReader(f).run();
    if (reader.err != ReadOk) {
        clear_tables();  // nothing of a partly read file is used
    }
}

void efun1(std::string_view name)
{
    reader = ReaderState{};
    reader.fn.assign(name);
    if (reader.fn.find('.') == std::string::npos)
        reader.fn += ".vuk";
    if (static_cast<int>(reader.fn.size()) > MaxFileNameLength) {
        reader.err = FileNameTooLong;
        return;
    }
    // A name holding a NUL byte would open another file than it names.
    std::FILE* f = reader.fn.find('\0') == std::string::npos ? std::fopen(reader.fn.c_str(), "r") : nullptr;
    if (f == nullptr) {
        reader.err = FileNotFound;
        return;
    }
    read_workspace(f);
    std::fclose(f);
}

int query_len(std::string_view name, std::array<int, 3>& shape)
{
    for (size_t i = 0; i < ftable.size(); ++i) {
        const FnTextEntry& e = ftable[i];
        if (e.name != name)
            continue;
        int cols = 0;
        for (const std::string& line : e.lines)
            if (static_cast<int>(line.size()) > cols)
                cols = static_cast<int>(line.size());
        shape = {e.line_count(), cols, e.line_count() * cols};
        return static_cast<int>(i);
    }
    shape = {0, 0, 0};
    return -1;
}

}  // namespace kav
