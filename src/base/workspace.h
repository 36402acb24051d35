// Workspace file reader and function text store.
//
// A workspace (".vuk") holds function blocks ("@." header ... "@.") and
// variable records ("&" header, data lines, closing "&" line).  efun1 reads
// the whole file once at start-up: every function block becomes an entry
// of ftable (its header text as line 0, then its body lines), the records
// named LPARM and RPARM are kept in varlef and varrig, other records are
// read and dropped.  A record's storage grows with the values read, never
// with the count its header declares.  A line of a block or a record that
// holds a NUL byte outside a comment is an error of that block or record.
// The scanner later finds a function by name with query_len.  Errors
// leave their code, line text and line number in `reader` for the
// start-up report, and the tables empty.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kav {

// One stored function: its name and its lines, the header text first.
struct FnTextEntry {
    std::string name;
    std::vector<std::string> lines;
    int line_count() const { return static_cast<int>(lines.size()); }
};

inline constexpr int FtableCapacity = 500;
inline constexpr int MaxFnNameLength = 49;    // 52-byte field with terminator
inline constexpr int MaxVarNameLength = 51;
inline constexpr int MaxFileNameLength = 119;
inline constexpr int MaxRecordRank = 6;

// Function text table, filled in file order; ftot is the last index (-1).
extern std::vector<FnTextEntry> ftable;
extern int ftot;

// Element type codes of a record: B I E C, and -1 for any other letter
// (held like an integer record).
enum RecordType : int { RecNone = -1, RecBool = 0, RecInt = 1, RecReal = 2, RecChar = 3 };

// A workspace variable record.  rank -1 means no record is held.  Types 0,
// 1 and -1 keep their elements in ints, type 2 in reals, type 3 in chars.
// capacity is the largest data size in bytes kept so far (-1: none).
struct VarRecord {
    int type = RecNone;
    int count = 0;
    long long capacity = -1;
    int rank = -1;
    std::vector<int> ints;
    std::vector<double> reals;
    std::string chars;
    std::string name;
    std::array<int, MaxRecordRank> lengths{};

    bool held() const { return rank != -1; }
    bool integer_elements() const { return type == RecBool || type == RecInt || type == RecNone; }
};

extern VarRecord varlef;  // LPARM
extern VarRecord varrig;  // RPARM

// Error codes of the reader.  FileNameTooLong is this reader's own: a name
// that does not fit the 119-character file name field.
enum ReaderError : int {
    ReadOk = 0,
    VarFormat = 8,
    FnsFormat = 9,
    FileNotFound = 10,
    FileNameTooLong = 11,
};

struct ReaderState {
    int err = ReadOk;
    std::string est;  // text of the offending line (leading blanks kept)
    int eno = 0;      // its line number, counted from 1
    std::string fn;   // the workspace file name, ".vuk" appended if needed
};
extern ReaderState reader;

// Clears ftable and both kept records (the state before any reading).
void reset_workspace();

// Reads the workspace named `name` into ftable, varlef and varrig.  A
// file that cannot be opened, or that opens but whose first line cannot
// be read (a directory), is FileNotFound; a read error on a later line is
// the format error of that line.
void efun1(std::string_view name);

// The reading of efun1 from a stream it has opened; reader.fn names it.
void read_workspace(std::FILE* f);

// Reads one name at `pos` of `text` (blanks and tabs around it skipped);
// empty when no letter starts there.  A final '_' stays in the text.
std::string getname(std::string_view text, size_t& pos);

// Parses a function header; returns false on a malformed header, else the
// function's name in `fname`.
bool fphead(std::string_view header, std::string& fname);

// Parses a record header into `rec` (name, type, rank, lengths, count).
bool getvars(std::string_view header, VarRecord& rec);

// Index of the first function named exactly `name`, with shape =
// {rows, longest line, rows x longest}; -1 and zeros when there is none.
int query_len(std::string_view name, std::array<int, 3>& shape);

}  // namespace kav
