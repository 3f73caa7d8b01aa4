/*
 * Fills a window's fixed buffer from its source and shifts what is still wanted to the front,
 * renewing text_ each time to span the bytes held.
 */
#include "exchange/textsource.h"

#include <algorithm>
#include <cstring>

namespace exchange {

TextWindow::TextWindow(TextSource& source, std::size_t capacity)
    : source_(&source), buffer_(new char[capacity]), capacity_(capacity)
{
}

bool TextWindow::more()
{
    if (ended() || full())
        return false;
    // full() has ruled out asking for 0 bytes, whose answer would pass for the end.
    const std::size_t got = source_->read(buffer_.get() + size_, std::min(pieceBytes, capacity_ - size_));
    size_ += got;
    text_ = std::string_view(buffer_.get(), size_);
    if (got == 0)
        ended_ = true;
    return got > 0;
}

std::size_t TextWindow::moveDown(std::size_t from)
{
    from = std::min(from, size_);
    // The two ranges may overlap, hence memmove.
    std::memmove(buffer_.get(), buffer_.get() + from, size_ - from);
    size_ -= from;
    text_ = std::string_view(buffer_.get(), size_);
    return from;
}

}  // namespace exchange
