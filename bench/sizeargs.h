// The command line of the benchmarks on sample tables:
//   [--runs N] [--tables DIR] [cards...]
// plus any options of a benchmark's own that take a value.
#pragma once

#include <map>
#include <string>
#include <vector>

struct SizeArgs {
    int runs = 0;
    std::string tables;        // empty: a scratch folder of the run's own
    std::vector<long> sizes;   // 100000 and 1000000 when none are given
};

// Exits with a usage line on an option it does not know or one without its value.
SizeArgs parseSizeArgs(int argc, char** argv, int defaultRuns, const std::map<std::string, std::string*>& own = {});
