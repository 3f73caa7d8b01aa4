/*
 * Picks the table fixture for an engine and passes create on to its constructor.
 */
#include "tests/support/enginetables.h"

#include "tests/support/servertables.h"

std::unique_ptr<CardTables> makeTables(Engine engine, bool create)
{
    if (engine == Engine::server)
        return std::make_unique<ServerTables>(create);
    return std::make_unique<TableDir>(create);
}
