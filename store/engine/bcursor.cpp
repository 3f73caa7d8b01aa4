/*
 * Forwards each cursor operation to the implementation object and copies its result into status,
 * so the returned code and the member agree. Null arguments are turned away here, before they are
 * dereferenced for the implementation. The constructor opens the table first and then makes the
 * cursor's own record, which depends on the outcome of that open.
 */
#include "store/engine/bcursor.h"

#include "store/engine/bdatabase.h"
#include "store/engine/bengine.h"
#include "store/engine/brecord.h"
#include "store/engine/cursorimpl.h"
#include "store/engine/pg/pgbulkpath.h"

BCursor::BCursor(BDatabase* db, const char* path, int indexId, int saveEveryChange)
    : impl_(std::make_unique<store_detail::CursorImpl>())
{
    status = impl_->open(db, path, indexId, saveEveryChange);
    // Must be set before ownRecord is made: the BRecord constructor reads isOpen and takes its
    // field list from the implementation.
    isOpen = status == stOk;
    // The store's own file statuses: the message should say which file it was (never
    // a password a server path may hold).
    if (status >= stEngineNotOpen && db && db->engine() && path)
        db->engine()->noteFailedFile(status, store_detail::pgShownPath(path));
    // Made even when the open failed; the record then has no fields and carries stCursorNotOpen.
    ownRecord = new BRecord(this);
}

BCursor::~BCursor()
{
    (void)close();   // closing cannot fail
    delete ownRecord;
}

Retcode BCursor::close()
{
    impl_->close();
    isOpen = false;
    return status = stOk;
}

Retcode BCursor::gotoBegin() { return status = impl_->gotoBegin(); }
Retcode BCursor::gotoEnd() { return status = impl_->gotoEnd(); }
Retcode BCursor::gotoNext() { return status = impl_->gotoNext(); }
Retcode BCursor::gotoPrev() { return status = impl_->gotoPrev(); }
Retcode BCursor::getRecord() { return getRecord(ownRecord); }

Retcode BCursor::getRecord(BRecord* rec)
{
    // A null buffer is reported as stNoSuchField, and the cursor's position is not touched.
    if (!rec)
        return status = stNoSuchField;
    return status = impl_->getRecord(*rec);
}

Retcode BCursor::insertRec(const BRecord* rec)
{
    if (!rec)
        return status = stNoSuchField;
    return status = impl_->insertRec(*rec);
}

Retcode BCursor::appendRec(const BRecord* rec) { return insertRec(rec); }

Retcode BCursor::updateRec(const BRecord* rec)
{
    if (!rec)
        return status = stNoSuchField;
    return status = impl_->updateRec(*rec);
}

Retcode BCursor::deleteRec() { return status = impl_->deleteRec(); }

int BCursor::lockRecord()
{
    int handle = 0;
    // The return value is the handle, so the reason for a refusal is found in status.
    status = impl_->lockRecord(handle);
    return handle;
}

Retcode BCursor::unlockRecord(int handle) { return status = impl_->unlockRecord(handle); }

Retcode BCursor::searchIndex(const BRecord* rec, PXSearchMode mode, int n)
{
    if (!rec)
        return status = stNoSuchField;
    return status = impl_->searchIndex(*rec, mode, n);
}

Retcode BCursor::setToCursor(BCursor* other)
{
    if (!other)
        return status = stCursorNotOpen;
    return status = impl_->setToCursor(*other->impl_);
}

std::int32_t BCursor::getRecCount()
{
    std::int32_t n = 0;
    // The count is returned and the result goes to status, so a caller must look there to tell an
    // empty table from a failed count.
    status = impl_->getRecCount(n);
    return n;
}

int BCursor::hasChanged()
{
    int changed = 0;
    status = impl_->hasChanged(changed);
    return changed;
}

Retcode BCursor::refresh() { return status = impl_->refresh(); }
