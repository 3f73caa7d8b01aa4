/*
 * Reads the command line in one pass from left to right, storing a benchmark's own option values
 * straight through the caller's pointers.
 */
#include "bench/sizeargs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

SizeArgs parseSizeArgs(int argc, char** argv, int defaultRuns, const std::map<std::string, std::string*>& own)
{
    SizeArgs args;
    args.runs = defaultRuns;
    // Ends the process, so the branches that call it need no return.
    const auto usage = [&] {
        std::fprintf(stderr, "usage: %s [--runs N] [--tables DIR]", argv[0]);
        for (const auto& [name, value] : own)
            std::fprintf(stderr, " [%s VALUE]", name.c_str());
        std::fprintf(stderr, " [cards...]\n");
        std::exit(2);
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool valued = a == "--runs" || a == "--tables" || own.count(a);
        // Must precede the ++i reads below: with --runs as the last word, i + 1 equals argc and no
        // value follows.
        if (valued && i + 1 >= argc)
            usage();
        // Zero, negative or non-numeric text becomes 1 run; defaultRuns is not clamped.
        if (a == "--runs")
            args.runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--tables")
            args.tables = argv[++i];
        else if (own.count(a))
            *own.at(a) = argv[++i];
        else if (std::atol(argv[i]) > 0)
            args.sizes.push_back(std::atol(argv[i]));
        else
            usage();
    }
    if (args.sizes.empty())
        args.sizes = {100000, 1000000};
    return args;
}
