// Reading vCard files (2.1, 3.0, 4.0) of other programs into contacts.
#pragma once

#include "exchange/contact.h"
#include "exchange/readoptions.h"
#include "exchange/textpart.h"
#include "exchange/textsource.h"

#include <string_view>

namespace exchange {

// Every card of a vCard file: one or many cards, CRLF, LF or CR line ends, any of the
// three versions. Values are decoded exactly, not cut to Ringlore's widths. A line that
// cannot be read is passed over and named in its card's warnings; a card begun inside
// another (an AGENT's among them) is a card of its own, and both are kept. A card past
// the readers' bounds is a problem at the line of its BEGIN:VCARD, and reading goes on
// with the next card; a file without any card gives one problem at line 1.
// Values that name no CHARSET are read in options.encoding when given, else as UTF-8,
// else in the file's encoding as detected (and reported).
ReadResult readVCards(std::string_view fileBytes, const ReadOptions& options = {});
// The same, handed to sink as it is read.
void readVCards(std::string_view fileBytes, ReadSink& sink, const ReadOptions& options = {});
// The same for a file handed over in pieces by source, held only a line or two at a time.
void readVCards(TextSource& source, const StreamFacts& facts, ReadSink& sink, const ReadOptions& options = {});
// The cards of a part of a file of UTF-8 text, read as readVCards reads them there: from
// the part's start (where a card begins, outside any other) to where part says it ends.
void readVCards(TextSource& source, const StreamFacts& facts, ReadSink& sink, const ReadOptions& options,
                TextPart& part);

}  // namespace exchange
