#include "app/commandline.h"

std::string cardsPathFromArguments(int argc, const char* const* argv)
{
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            text += ' ';
        text += argv[i];
    }
    if (text.empty())
        text = "CARDS.DB";
    return text;
}
