// The engines the store runs on, for tests that run each case on both.
#pragma once

#include "tests/support/tablefixture.h"

#include <memory>
#include <ostream>
#include <string>

enum class Engine { sqlite, server };

inline const char* engineName(Engine e) { return e == Engine::sqlite ? "sqlite" : "server"; }
inline void PrintTo(Engine e, std::ostream* os) { *os << engineName(e); }

// A fresh pair of tables on engine (with create, empty ones made as the store makes them).
std::unique_ptr<CardTables> makeTables(Engine engine, bool create = true);
