// A store session: one connection to the engine that every cursor of the session shares,
// so that the session's own writes are told apart from other users' and every cursor
// sees them at once. Record locks belong to the session.
#pragma once

#include "store/engine/bstatus.h"

#include <memory>

class BEngine;
namespace store_detail { class Session; }

class BDatabase {
public:
    // Open when the engine is open; otherwise status stEngineNotOpen and not open.
    explicit BDatabase(BEngine* engine);
    // Cursors borrow the database: destroy or close them first.
    ~BDatabase();
    BDatabase(const BDatabase&) = delete;
    BDatabase& operator=(const BDatabase&) = delete;

    bool isOpen() const { return session_ != nullptr; }
    BEngine* engine() const { return engine_; }
    store_detail::Session* session() const { return session_.get(); }

    Retcode status = stOk;

private:
    BEngine* engine_;
    std::unique_ptr<store_detail::Session> session_;
};
