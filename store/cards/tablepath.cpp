#include "store/cards/tablepath.h"

std::string telTablePath(const std::string& cardsPath)
{
    const auto slash = cardsPath.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : cardsPath.substr(0, slash + 1);
    return dir + "TEL.DB";
}
