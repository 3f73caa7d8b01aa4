// What the store tells while it waits for a table file another process holds, so that
// the program can show the user what is being waited for. No user interface here.
#pragma once

#include <functional>
#include <string>

struct BusyWait {
    std::string path;     // the table file waited for
    bool ended = false;   // false: the wait has lasted a moment; true: it is over
};

// Called on the thread that waits, inside the store call: it must not call the store.
using BusyObserver = std::function<void(const BusyWait&)>;
