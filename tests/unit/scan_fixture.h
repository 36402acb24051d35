// Shared helpers of the scanner tests: fresh tables, a function row, and
// runs of a phase that may stop the compilation.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/command.h"
#include "base/workspace.h"
#include "frontend/scan.h"
#include "tables/diagnostics.h"
#include "tables/store.h"

namespace kavtest {

// Runs f with standard output captured; the exit status of a stop, or -1
// when f returned.
template <class F>
std::pair<int, std::string> run_captured(F f)
{
    testing::internal::CaptureStdout();
    int status = -1;
    try {
        f();
    } catch (const kav::RunStop& s) {
        status = s.status;
    }
    return {status, testing::internal::GetCapturedStdout()};
}

// The framed report of a compile error.
inline std::string framed(const std::string& message)
{
    const std::string frame = "/***********************************/\n";
    return frame + message + "\n" + frame + "one KAV line is missing. (stop at mox271, line 38).\n";
}

// Fresh tables, an empty workspace and the parameter specification of a
// niladic main function (what an earlier compile command left would
// otherwise reach the header and input-assignment parsers).
inline void fresh_tables()
{
    kav::initables();
    kav::reset_workspace();
    kav::QTYPES("");
    kav::Scan = kav::ScanState{};
}

// Puts a function into the workspace store as the reader would.
inline void add_workspace_function(const std::string& name, std::vector<std::string> lines)
{
    kav::ftable.push_back(kav::FnTextEntry{name, std::move(lines)});
    kav::ftot = static_cast<int>(kav::ftable.size()) - 1;
}

// Prepares Scan for preprocessing the given lines as function `name`,
// whose FunctionTable row is made here.
inline void prepare_scan(const std::string& name, std::vector<std::string> lines)
{
    size_t width = 0;
    for (const std::string& l : lines)
        width = std::max(width, l.size());
    for (std::string& l : lines)
        l.resize(width, ' ');
    kav::Scan = kav::ScanState{};
    kav::Scan.FnNameArg = name;
    kav::Scan.FnText = std::move(lines);
    kav::Scan.ScanFnIndex = kav::iNCX('F');
    kav::Scan.ScanLocalBase = kav::LSTNX;
}

// The rows of the scanned text without their trailing blanks.
inline std::vector<std::string> trimmed_rows()
{
    std::vector<std::string> rows;
    for (const std::string& r : kav::Scan.FnText)
        rows.push_back(r.substr(0, r.find_last_not_of(' ') + 1));
    return rows;
}

inline std::vector<std::pair<int, int>> edges(const kav::BitMatrix& m)
{
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < m.rows(); ++i)
        for (int j = 0; j < m.cols(); ++j)
            if (m.get(i, j))
                out.emplace_back(i, j);
    return out;
}

inline kav::BitMatrix graph(int n, const std::vector<std::pair<int, int>>& e)
{
    kav::BitMatrix m(n, n);
    for (auto [i, j] : e)
        m.set(i, j);
    return m;
}

// count reals of NCVTAIL from start, as the node numbers they hold.
inline std::vector<int> ncvtail_ints(int start, int count)
{
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<int>(kav::NCVTAIL[start + i]));
    return out;
}

}  // namespace kavtest
