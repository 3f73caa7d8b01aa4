// The fixture of the server tests: one throwaway server per test program, a fresh
// database per test, and connections to it.
#pragma once

#include "store/engine/pg/pgconnection.h"
#include "tests/support/pgserver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// A statement with one bound text and the status the server's answer maps to.
struct StatementCase {
    const char* sql;
    std::string value;
    Retcode status;
};

// Runs each case on conn as its own statement.
inline void expectStatuses(store_detail::PgConnection& conn, const std::vector<StatementCase>& cases)
{
    for (const StatementCase& c : cases) {
        store_detail::PgStatement st(c.sql);
        store_detail::PgParams p;
        p.text(c.value);
        store_detail::PgResult r;
        EXPECT_EQ(st.run(conn, p, r), c.status) << c.sql << " with " << c.value << ": " << conn.lastMessage();
    }
}

class PgTest : public ::testing::Test {
protected:
    static PgServer& server()
    {
        static PgServer s;
        return s;
    }

    void SetUp() override
    {
        static bool started = false;
        static std::string failure;
        if (!started && failure.empty() && !server().start(failure) && failure.empty())
            failure = "the server did not start";
        started = failure.empty();
        ASSERT_TRUE(started) << failure;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        db_ = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : db_)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string error;
        ASSERT_TRUE(server().psql("CREATE DATABASE \"" + db_ + "\";", error)) << error;
    }

    std::string conninfo() const { return server().conninfo(db_); }

    // Opens conn on this test's database.
    void connect(store_detail::PgConnection& conn) const
    {
        ASSERT_EQ(conn.open(conninfo()), stOk) << conn.lastMessage();
    }

    // Runs SQL as the superuser on this test's database.
    void sql(const std::string& text) const
    {
        std::string error;
        ASSERT_TRUE(server().psql(text, error, db_)) << error;
    }

    // The server frees a dead session's locks about a millisecond after its socket
    // closes: asks again for up to two seconds.
    template <class F>
    static bool eventually(F&& f)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!f()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    std::string db_;
};
