#include "store/engine/bdatabase.h"

#include "store/engine/bengine.h"
#include "store/engine/sqlite/session.h"

#include <new>

BDatabase::BDatabase(BEngine* engine) : engine_(engine)
{
    if (!engine || !engine->isOpen) {
        status = stEngineNotOpen;
        return;
    }
    try {
        auto session = std::make_unique<store_detail::Session>();
        status = session->open();
        if (status == stOk) {
            session->watch(&engine->busyObserver());
            session_ = std::move(session);
        }
    } catch (const std::bad_alloc&) {
        status = stOutOfMemory;
    }
}

BDatabase::~BDatabase() = default;

Retcode BDatabase::beginTransaction()
{
    return status = session_ ? session_->beginTransaction() : Retcode{stDatabaseNotOpen};
}

Retcode BDatabase::commitTransaction()
{
    return status = session_ ? session_->commitTransaction() : Retcode{stDatabaseNotOpen};
}

Retcode BDatabase::rollbackTransaction()
{
    return status = session_ ? session_->rollbackTransaction() : Retcode{stDatabaseNotOpen};
}

bool BDatabase::inTransaction() const { return session_ && session_->inTransaction(); }
