// The store engine: the root object every store session hangs from.
#pragma once

#include "store/engine/bstatus.h"
#include "store/engine/busywait.h"

#include <map>
#include <string>
#include <utility>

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
    [[nodiscard]] Retcode close();

    // The text of a status code (see statusText); for a table file that failed to open,
    // followed by the file's path, so that the user learns which file it was.
    std::string getErrorMessage(int code) const;
    // Remembers the file behind the last failure with that code when a table was opened.
    void noteFailedFile(int code, const std::string& path);

    // Told by every session of this engine when a call has waited a moment for a table
    // file another process holds, and when that wait is over. May be set at any time;
    // it applies to the waits that start afterwards.
    void setBusyObserver(BusyObserver observer) { busyObserver_ = std::move(observer); }
    const BusyObserver& busyObserver() const { return busyObserver_; }

    Retcode status = stOk;
    bool isOpen = false;

private:
    std::map<int, std::string> failedFiles_;
    BusyObserver busyObserver_;
};
