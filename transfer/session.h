// The engine and database session an import or a table-tool command works through, opened
// together.
#pragma once

#include "store/engine/bdatabase.h"
#include "store/engine/bengine.h"
#include "transfer/fileerror.h"

#include <string>

struct StoreSession {
    BEngine engine{bEngineShared};
    BDatabase db{&engine};

    // stOk when both opened; else the status, with error naming path.
    [[nodiscard]] Retcode check(const std::string& path, std::string& error) const
    {
        const Retcode rc = !engine.isOpen ? engine.status : !db.isOpen() ? db.status : Retcode{stOk};
        if (rc != stOk)
            error = fileError(path, rc);
        return rc;
    }
};
