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

// Whether a file can be read in parts: one of scan.sizes.parted bytes or more whose parts
// each begin as one reading from the start would have them begin.
bool readsInParts(const InputFile& input, const FileScan& scan, const exchange::ReadOptions& options);

// The cards of a file opened by InputFile::start and scanned, read until the feed ends;
// input must outlive it. A file that reads in parts is read on threads threads, 0 for as
// many as the machine has cores, up to 4.
std::unique_ptr<CardFeed> feedCards(InputFile& input, const FileScan& scan, const exchange::ReadOptions& options,
                                    unsigned threads = 0);
