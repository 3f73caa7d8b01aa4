/*
 * Defines the libpq functions the program calls as forwarders of the same names, so that callers
 * link without libpq. loadPqLibrary opens the library and reports a failure as text; each
 * forwarder looks its function up through that one handle and keeps the pointer. The handle and
 * the error text sit in one static, so the outcome of the first load, good or bad, stands for the
 * life of the process. loadPqLibrary has to succeed before a forwarder is called, since a
 * forwarder that finds no library ends the process.
 */
#include "store/engine/pg/pqlibrary.h"

#include <dlfcn.h>
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The 5 is the library's ABI version. The bare libpq.so usually comes only with development
// packages.
constexpr const char* libraryName = "libpq.so.5";

// As library() fills it, handle is null exactly when error has text.
struct Library {
    void* handle = nullptr;
    std::string error;
};

const Library& library()
{
    // The initializer runs once, even when several threads arrive together. The handle is not
    // closed, so function pointers taken from it stay valid.
    static const Library lib = [] {
        Library l;
        // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, and not in a
        // later call. RTLD_LOCAL keeps the library's symbols out of the lookup of libraries loaded
        // afterwards.
        l.handle = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
        if (!l.handle) {
            // dlerror clears its message as it hands it out, so it is asked once and the pointer
            // kept.
            const char* why = dlerror();
            l.error = std::string("the PostgreSQL client library ") + libraryName + " cannot be loaded"
                      + (why ? std::string(": ") + why : std::string());
        }
        return l;
    }();
    return lib;
}

// Every connection is made through loadPqLibrary first, so a call here without the
// library, or a libpq without one of its long-standing functions, is a broken install.
template <typename Fn>
Fn resolve(const char* name)
{
    // A lookup through the handle searches libpq and its dependencies, not the program, so it
    // finds the real function and not the forwarder of the same name.
    void* symbol = library().handle ? dlsym(library().handle, name) : nullptr;
    if (!symbol) {
        std::fprintf(stderr, "ringlore: %s has no %s\n", libraryName, name);
        std::abort();
    }
    // Standard C++ does not promise a cast from an object pointer to a function pointer, so the
    // bytes are copied. POSIX systems give both the same size.
    Fn fn;
    std::memcpy(&fn, &symbol, sizeof fn);
    return fn;
}

}  // namespace

namespace store_detail {

bool loadPqLibrary(std::string& error)
{
    // error is left untouched on success. After a failed load each further call gives the same
    // text without a new attempt.
    if (library().handle)
        return true;
    error = library().error;
    return false;
}

}  // namespace store_detail

// The libpq functions the program calls, each resolved on its first call. A function not
// listed here fails to link: add it with its declaration's parameters.
#define PQ_FORWARD(result, name, params, args)                                  \
    extern "C" result name params                                               \
    {                                                                           \
        static const auto fn = resolve<decltype(&name)>(#name);                 \
        return fn args;                                                         \
    }

// The last argument is pasted behind fn as its call: PQfinish becomes return fn (conn), which C++
// allows for a void result too. The parameters must match libpq-fe.h, as C functions cannot be
// overloaded and the compiler refuses a differing declaration.
PQ_FORWARD(PGconn*, PQconnectdbParams, (const char* const* keywords, const char* const* values, int expand),
           (keywords, values, expand))
PQ_FORWARD(PGPing, PQpingParams, (const char* const* keywords, const char* const* values, int expand),
           (keywords, values, expand))
PQ_FORWARD(PQconninfoOption*, PQconninfoParse, (const char* conninfo, char** errmsg), (conninfo, errmsg))
PQ_FORWARD(void, PQconninfoFree, (PQconninfoOption * options), (options))
PQ_FORWARD(void, PQfinish, (PGconn * conn), (conn))
PQ_FORWARD(ConnStatusType, PQstatus, (const PGconn* conn), (conn))
PQ_FORWARD(PGTransactionStatusType, PQtransactionStatus, (const PGconn* conn), (conn))
PQ_FORWARD(char*, PQerrorMessage, (const PGconn* conn), (conn))
PQ_FORWARD(int, PQbackendPID, (const PGconn* conn), (conn))
PQ_FORWARD(int, PQconnectionNeedsPassword, (const PGconn* conn), (conn))
PQ_FORWARD(PQnoticeProcessor, PQsetNoticeProcessor, (PGconn * conn, PQnoticeProcessor proc, void* arg),
           (conn, proc, arg))
PQ_FORWARD(PGresult*, PQexec, (PGconn * conn, const char* query), (conn, query))
PQ_FORWARD(PGresult*, PQprepare,
           (PGconn * conn, const char* name, const char* query, int nParams, const Oid* paramTypes),
           (conn, name, query, nParams, paramTypes))
PQ_FORWARD(PGresult*, PQexecPrepared,
           (PGconn * conn, const char* name, int nParams, const char* const* values, const int* lengths,
            const int* formats, int resultFormat),
           (conn, name, nParams, values, lengths, formats, resultFormat))
PQ_FORWARD(int, PQsendQueryPrepared,
           (PGconn * conn, const char* name, int nParams, const char* const* values, const int* lengths,
            const int* formats, int resultFormat),
           (conn, name, nParams, values, lengths, formats, resultFormat))
PQ_FORWARD(int, PQisBusy, (PGconn * conn), (conn))
PQ_FORWARD(int, PQsocket, (const PGconn* conn), (conn))
PQ_FORWARD(PGresult*, PQgetResult, (PGconn * conn), (conn))
PQ_FORWARD(int, PQputCopyData, (PGconn * conn, const char* buffer, int nbytes), (conn, buffer, nbytes))
PQ_FORWARD(int, PQputCopyEnd, (PGconn * conn, const char* errormsg), (conn, errormsg))
PQ_FORWARD(int, PQconsumeInput, (PGconn * conn), (conn))
PQ_FORWARD(PGnotify*, PQnotifies, (PGconn * conn), (conn))
PQ_FORWARD(char*, PQescapeIdentifier, (PGconn * conn, const char* str, size_t len), (conn, str, len))
PQ_FORWARD(void, PQfreemem, (void* ptr), (ptr))
PQ_FORWARD(ExecStatusType, PQresultStatus, (const PGresult* res), (res))
PQ_FORWARD(char*, PQresultErrorMessage, (const PGresult* res), (res))
PQ_FORWARD(char*, PQresultErrorField, (const PGresult* res, int fieldcode), (res, fieldcode))
PQ_FORWARD(char*, PQcmdStatus, (PGresult * res), (res))
PQ_FORWARD(char*, PQcmdTuples, (PGresult * res), (res))
PQ_FORWARD(int, PQntuples, (const PGresult* res), (res))
PQ_FORWARD(int, PQnfields, (const PGresult* res), (res))
PQ_FORWARD(char*, PQgetvalue, (const PGresult* res, int row, int field), (res, row, field))
PQ_FORWARD(int, PQgetlength, (const PGresult* res, int row, int field), (res, row, field))
PQ_FORWARD(int, PQgetisnull, (const PGresult* res, int row, int field), (res, row, field))
PQ_FORWARD(void, PQclear, (PGresult * res), (res))
