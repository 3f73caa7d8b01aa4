/*
 * Opens the engine on construction if the type fits, and keeps the latest outcome in status.
 */
#include "store/bengine.h"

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

std::string BEngine::getErrorMessage(int code) const { return statusText(code); }
