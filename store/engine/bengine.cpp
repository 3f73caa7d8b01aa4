/*
 * Keeps one path per status code, a later failure replacing the earlier one, and adds it after a
 * blank line to that code's message.
 */
#include "store/engine/bengine.h"

BEngine::BEngine(BEngineType type)
{
    if (type == bEngineShared)
        isOpen = true;
    else
        status = stBadEngineType;
}

BEngine::~BEngine() = default;

Retcode BEngine::close()
{
    isOpen = false;
    return status = stOk;
}

std::string BEngine::getErrorMessage(int code) const
{
    const auto it = failedFiles_.find(code);
    return it == failedFiles_.end() ? statusText(code) : statusText(code) + "\n\n" + it->second;
}

void BEngine::noteFailedFile(int code, const std::string& path) { failedFiles_[code] = path; }
