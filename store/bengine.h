// The store engine: the root object every store session hangs from.
#pragma once

#include "bstatus.h"

#include <string>

enum BEngineType : int {
    bEngineShared = 3,   // shared tables in files; the only type this store offers
};

class BEngine {
public:
    // Opens the engine for type 3; any other type leaves it closed with stBadEngineType.
    explicit BEngine(BEngineType type);
    ~BEngine();
    BEngine(const BEngine&) = delete;
    BEngine& operator=(const BEngine&) = delete;

    // Closes the engine. Databases and cursors made on it must be gone or closed first.
    Retcode close();

    // The text of a status code (see statusText).
    std::string getErrorMessage(int code) const;

    Retcode status = stOk;
    bool isOpen = false;
};
