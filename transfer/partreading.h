// How an import reads one file's cards: on one thread, or, for a large file of UTF-8
// text, in parts on several, with the same items in the same order.
#pragma once

#include "exchange/readoptions.h"
#include "transfer/cardfeed.h"
#include "transfer/filescan.h"
#include "transfer/inputfile.h"

#include <memory>

// Whether the readers can take the file in pieces (else it is read whole).
bool streams(const FileScan& scan, const exchange::ReadOptions& options);

// The threads that read a file in parts, at most: none beyond one for a file under
// partedBytes, or whose parts would not all begin as one reading sees them.
unsigned readingThreads(const InputFile& input, const FileScan& scan, const exchange::ReadOptions& options);
constexpr long long partedBytes = 4LL << 20;

// The cards of a file opened by InputFile::start and scanned, read on threads (at most
// threads, and 0 for readingThreads' choice) until the feed ends; input must outlive it.
std::unique_ptr<CardFeed> feedCards(InputFile& input, const FileScan& scan, const exchange::ReadOptions& options,
                                    unsigned threads = 0);
