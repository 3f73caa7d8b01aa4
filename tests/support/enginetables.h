// The engines the store runs on, for tests that run each case on both.
#pragma once

#include "tests/support/tablefixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

enum class Engine { sqlite, server };

inline const char* engineName(Engine e) { return e == Engine::sqlite ? "sqlite" : "server"; }
inline void PrintTo(Engine e, std::ostream* os) { *os << engineName(e); }

// A fresh pair of tables on engine (with create, empty ones made as the store makes them).
std::unique_ptr<CardTables> makeTables(Engine engine, bool create = true);

// The engines that every case meant for both runs on.
inline std::vector<Engine> testedEngines() { return {Engine::sqlite, Engine::server}; }

// Runs the value-parameterised suite once on each engine, named by the engine.
#define INSTANTIATE_ON_ENGINES(suite)                                                                  \
    INSTANTIATE_TEST_SUITE_P(Engines, suite, ::testing::ValuesIn(testedEngines()),                     \
                             [](const ::testing::TestParamInfo<Engine>& info) { return std::string(engineName(info.param)); })
