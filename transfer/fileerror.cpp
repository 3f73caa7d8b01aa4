/*
 * Joins path, status text and any detail into one message.
 */
#include "transfer/fileerror.h"

std::string fileError(const std::string& path, Retcode status, const std::string& detail)
{
    // An empty path would leave the text starting with a colon.
    std::string text = (path.empty() ? std::string("(empty path)") : path) + ": " + statusText(status);
    if (!detail.empty())
        text += " (" + detail + ")";
    return text;
}
