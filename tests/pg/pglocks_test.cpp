/*
 * Sessions of one database compete for record locks, and what one session can take shows what
 * another holds. Usually one lock object locks or writes through session a while a second one asks
 * through session b, with freeFor as a probe that lets go at once. Later tests end the holding
 * session by closing it or killing its process, then wait for the server to drop its locks.
 */
#include "tests/pg/pgtest.h"

#include "store/engine/pg/pgrecordlocks.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using store_detail::PgConnection;
using store_detail::PgRecordLocks;

namespace {

constexpr std::uint16_t cardsId = 1;
constexpr std::uint16_t telId = 2;

// Packs both numbers into the low 48 bits. The unsigned casts stop a negative number from
// spreading its sign over the other bits: (1, 2) gives 65538 and (-5, -1) gives 0xFFFFFFFBFFFF.
std::uint64_t telKey(std::int32_t cardNo, std::int16_t entryNo)
{
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(cardNo)) << 16 | static_cast<std::uint16_t>(entryNo);
}

// Whether a fresh lock on key by locks would be granted now, leaving nothing held.
bool freeFor(PgRecordLocks& locks, std::uint64_t key)
{
    int h = 0;
    // Any status but stOk counts as not free, an error too. A session is granted a key it already
    // holds, so the probe only tells of other sessions' locks.
    if (locks.lock(key, &locks, h) != stOk)
        return false;
    EXPECT_EQ(locks.unlock(h), stOk);
    return true;
}

}  // namespace

TEST_F(PgTest, LocksAreCountedPerSessionAndRefusedAtOnceToOthers)
{
    PgConnection a, b;
    connect(a);
    connect(b);
    PgRecordLocks mine(a, cardsId), theirs(b, cardsId);
    int cursor1 = 0, cursor2 = 0, h = 0;
    // The addresses tell the owners apart, not the values, so these must stay two separate
    // objects.
    const int owner1 = 0, owner2 = 0;
    ASSERT_EQ(mine.lock(7, &owner1, cursor1), stOk);
    ASSERT_EQ(mine.lock(7, &owner2, cursor2), stOk);   // a second cursor of the session
    EXPECT_NE(cursor1, cursor2);
    EXPECT_EQ(theirs.lock(7, &theirs, h), stRecordLocked);
    bool took = true;
    EXPECT_EQ(theirs.beginWrite(7, took), stRecordLocked);
    EXPECT_FALSE(took);
    EXPECT_TRUE(freeFor(theirs, 8));

    EXPECT_EQ(mine.unlock(cursor1), stOk);
    // The handle is spent after one unlock; a repeat must not eat into cursor2's hold, which still
    // keeps theirs out.
    EXPECT_EQ(mine.unlock(cursor1), stNoSuchLock);
    EXPECT_EQ(theirs.lock(7, &theirs, h), stRecordLocked);
    EXPECT_EQ(mine.unlock(cursor2), stOk);
    EXPECT_FALSE(mine.holds(7));
    EXPECT_TRUE(freeFor(theirs, 7));

    // releaseOwner drops one cursor's holds and leaves the other's.
    int k1 = 0, k2 = 0;
    ASSERT_EQ(mine.lock(1, &owner1, k1), stOk);
    ASSERT_EQ(mine.lock(2, &owner2, k2), stOk);
    mine.releaseOwner(&owner1);
    EXPECT_TRUE(freeFor(theirs, 1));
    EXPECT_FALSE(freeFor(theirs, 2));
    EXPECT_EQ(mine.unlock(k1), stNoSuchLock);
}

TEST_F(PgTest, AWriteHoldsTheKeyOnlyWhileItRuns)
{
    PgConnection a, b;
    connect(a);
    connect(b);
    PgRecordLocks mine(a, cardsId), theirs(b, cardsId);
    bool took = false;
    ASSERT_EQ(mine.beginWrite(3, took), stOk);
    EXPECT_TRUE(took);
    EXPECT_FALSE(freeFor(theirs, 3));
    // A cursor of the writing session locks the row meanwhile: it keeps it after the write.
    int h = 0;
    ASSERT_EQ(mine.lock(3, &mine, h), stOk);
    // took tells endWrite whether beginWrite acquired the key itself; the cursor's own hold
    // outlives that release.
    mine.endWrite(3, took);
    EXPECT_FALSE(freeFor(theirs, 3));
    ASSERT_EQ(mine.unlock(h), stOk);
    EXPECT_TRUE(freeFor(theirs, 3));

    ASSERT_EQ(mine.lock(4, &mine, h), stOk);
    ASSERT_EQ(mine.beginWrite(4, took), stOk);
    EXPECT_FALSE(took);   // already held by the session
    mine.endWrite(4, took);
    EXPECT_FALSE(freeFor(theirs, 4));
}

TEST_F(PgTest, KeysOfTablesAndEntriesNeverMeet)
{
    PgConnection a, b;
    connect(a);
    connect(b);
    PgRecordLocks telA(a, telId), telB(b, telId), cardsB(b, cardsId);
    int h = 0;
    ASSERT_EQ(telA.lock(telKey(1, 2), &telA, h), stOk);
    ASSERT_EQ(telA.lock(telKey(-5, -1), &telA, h), stOk);
    EXPECT_FALSE(freeFor(telB, telKey(1, 2)));
    EXPECT_FALSE(freeFor(telB, telKey(-5, -1)));
    EXPECT_TRUE(freeFor(telB, telKey(2, 1)));
    EXPECT_TRUE(freeFor(telB, telKey(-5, 1)));
    EXPECT_TRUE(freeFor(cardsB, telKey(1, 2)));   // same number, other table
    EXPECT_EQ(telA.lock(std::uint64_t{1} << 48, &telA, h), stValueOutOfRange);
}

TEST_F(PgTest, LocksEndWithTheSessionThatHeldThem)
{
    PgConnection b;
    connect(b);
    PgRecordLocks theirs(b, cardsId);
    {
        PgConnection a;
        connect(a);
        PgRecordLocks mine(a, cardsId);
        int h = 0;
        ASSERT_EQ(mine.lock(11, &mine, h), stOk);
        a.close();   // without unlocking
        EXPECT_TRUE(eventually([&] { return freeFor(theirs, 11); }));
    }

    // A process killed while it holds a lock.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        PgConnection c;
        // The child reports through the pipe because a failed expectation would be recorded only
        // in its own copy of the test state.
        int h = 0;
        char ok = c.open(conninfo()) == stOk ? '1' : '0';
        PgRecordLocks held(c, cardsId);
        if (ok == '1' && held.lock(12, &held, h) != stOk)
            ok = '0';
        (void)!write(ready[1], &ok, 1);
        // Keeps the lock until the kill, so the child neither unlocks nor runs on into the
        // parent's code.
        for (;;)
            pause();
    }
    // With the parent's write end closed, a child that dies early makes the read return 0 instead
    // of blocking forever.
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    EXPECT_EQ(ok, '1');
    EXPECT_FALSE(freeFor(theirs, 12));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(eventually([&] { return freeFor(theirs, 12); }));
}

TEST_F(PgTest, LocksOfALostSessionAreForgottenOnReopen)
{
    PgConnection a, b;
    connect(a);
    connect(b);
    PgRecordLocks mine(a, cardsId), theirs(b, cardsId);
    int h = 0;
    ASSERT_EQ(mine.lock(21, &mine, h), stOk);
    a.close();
    connect(a);
    EXPECT_TRUE(eventually([&] { return freeFor(theirs, 21); }));
    // The new session holds nothing: a lock now really asks the server.
    EXPECT_TRUE(freeFor(mine, 21));
    ASSERT_EQ(mine.lock(21, &mine, h), stOk);
    // Had mine merely counted up its old hold, the server would have no lock and theirs would get
    // 21.
    EXPECT_FALSE(freeFor(theirs, 21));
}
