/*
 * Tests the SQLite layer against a real database file in a fresh temporary folder per test:
 * opening with a schema, binding and typed reads, error texts, transaction guards and the shared
 * lock. The SqliteLayer fixture's open() creates data/points.sqlite3 with kSchema, and count()
 * reads the row total back. Results are checked through ok(), error() and dereference, so each
 * failure path is pinned to its exact message text. The transaction tests rely on guards that roll
 * back when they leave scope uncommitted, and the lock test on a thread that throws while it holds
 * the guard.
 */
#include "sqlite/sqlite_db.hpp"
#include "sqlite/sqlite_statement.hpp"
#include "sqlite/sqlite_transaction.hpp"
#include "sqlite/store_lock.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <stdexcept>
#include <thread>

namespace sondrel {
namespace {

using testing::TempDir;

// Both statements use IF NOT EXISTS, so the schema can be run again on a file that already has it;
// name is UNIQUE, which gives the duplicate insert below its constraint error.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS points (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, lat REAL);"
    "CREATE INDEX IF NOT EXISTS idx_points_lat ON points(lat);";

class SqliteLayer : public ::testing::Test {
protected:
    // gtest's ASSERT macros work only in functions returning void, so a failed open is recorded
    // with EXPECT and the helper still goes on to value().
    SqliteDb open() {
        auto db = open_store_database(dir.file("data/points.sqlite3"), kSchema);
        EXPECT_TRUE(db.ok()) << db.error();
        return std::move(db).value();
    }

    // Static so that it can count rows on any connection. COUNT(*) always yields one row, so
    // step() must report a row before column 0 is read.
    static std::int64_t count(SqliteDb& db) {
        auto statement = db.prepare("SELECT COUNT(*) FROM points");
        EXPECT_TRUE(statement.ok());
        EXPECT_TRUE(*statement->step());
        return *statement->column_int64(0);
    }

    TempDir dir;
};

TEST_F(SqliteLayer, OpensAFileInANewFolderInWalModeWithTheSchema) {
    SqliteDb db = open();
    EXPECT_TRUE(std::filesystem::exists(dir.file("data/points.sqlite3")));
    // is_wal_mode returns a result, dereferenced here, so an error reading the journal mode shows
    // up as a failed dereference rather than as false.
    EXPECT_TRUE(*is_wal_mode(db));
    EXPECT_EQ(count(db), 0);
    // Running the schema again keeps the rows.
    ASSERT_TRUE(db.execute("INSERT INTO points (name, lat) VALUES ('a', 1.5)").ok());
    // Running the schema after the insert shows that IF NOT EXISTS keeps the table and its data:
    // the count goes from 0 to 1, not back to 0.
    ASSERT_TRUE(db.execute_batch(kSchema).ok());
    EXPECT_EQ(count(db), 1);
}

TEST_F(SqliteLayer, OpenFailuresCarryTheirTexts) {
    // A regular file named plain-file means plain-file/db.sqlite3 cannot be created, because its
    // parent folder cannot exist.
    std::ofstream(dir.file("plain-file")) << "x";
    auto under_file = open_store_database(dir.file("plain-file/db.sqlite3"), kSchema);
    ASSERT_FALSE(under_file.ok());
    EXPECT_NE(under_file.error().find("(os error "), std::string::npos) << under_file.error();

    std::filesystem::create_directory(dir.file("a-folder"));
    // Opened without a schema and on a directory, the error is SQLite's own text, unchanged.
    auto folder = SqliteDb::open(dir.file("a-folder"));
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), "unable to open database file");

    // The trailing comma in the column list makes the schema fail to parse, so the open fails at
    // the schema step and not at the file.
    auto bad_schema = open_store_database(dir.file("bad.sqlite3"), "CREATE TABLE broken (x INTEGER,);");
    ASSERT_FALSE(bad_schema.ok());
    EXPECT_NE(bad_schema.error().find("syntax error"), std::string::npos) << bad_schema.error();
}

TEST_F(SqliteLayer, BindsNumberedParametersAndReadsTypedColumns) {
    SqliteDb db = open();
    // The parameters are numbered against their columns' order (?2 for name, ?1 for lat), so the
    // bindings below show that numbers decide the slot, not position.
    auto insert = db.prepare("INSERT INTO points (name, lat) VALUES (?2, ?1)");
    ASSERT_TRUE(insert.ok());
    // An empty optional binds SQL NULL.
    ASSERT_TRUE(insert->bind(1, std::optional<double>{}).ok());
    ASSERT_TRUE(insert->bind(2, std::string("no-lat")).ok());
    ASSERT_TRUE(insert->run().ok());
    EXPECT_EQ(db.changes(), 1);
    ASSERT_TRUE(db.execute("INSERT INTO points (name, lat) VALUES ('whole', 7)").ok());
    // A REAL column keeps the 7 as the real value 7.0, but 'north' does not look like a number and
    // stays TEXT; these two rows are what the type errors below read.
    ASSERT_TRUE(db.execute("INSERT INTO points (name, lat) VALUES ('word', 'north')").ok());

    auto read = db.prepare("SELECT name, lat FROM points WHERE name = ?1");
    ASSERT_TRUE(read.ok());
    ASSERT_TRUE(read->bind(1, "no-lat").ok());
    ASSERT_TRUE(*read->step());
    EXPECT_EQ(*read->column_text(0), "no-lat");
    // A NULL reads as nullopt through the optional getter, but as an error through the plain one,
    // whose text names the stored type, the index and the column name.
    EXPECT_EQ(*read->column_optional_double(1), std::nullopt);
    EXPECT_EQ(read->column_double(1).error(), "Invalid column type Null at index: 1, name: lat");
    // name is UNIQUE, so the lookup has only one row and the second step reports the end.
    EXPECT_FALSE(*read->step());

    read->reset();
    ASSERT_TRUE(read->bind(1, "whole").ok());
    ASSERT_TRUE(*read->step());
    EXPECT_EQ(*read->column_double(1), 7.0);
    // Reading a REAL as text is refused instead of converted, so each getter accepts only its own
    // storage types.
    EXPECT_EQ(read->column_text(1).error(), "Invalid column type Real at index: 1, name: lat");

    // An expression result has no column affinity, so this 7 stays INTEGER, unlike the 7 stored in
    // lat.
    auto whole = db.prepare("SELECT 7 AS n");
    ASSERT_TRUE(*whole->step());
    EXPECT_EQ(*whole->column_double(0), 7.0);  // a stored INTEGER reads as a double
    EXPECT_EQ(whole->column_text(0).error(), "Invalid column type Integer at index: 0, name: n");

    read->reset();
    ASSERT_TRUE(read->bind(1, "word").ok());
    ASSERT_TRUE(*read->step());
    // The optional getter treats only NULL as absent; TEXT is an error, as it is for column_int64
    // on the name column.
    EXPECT_EQ(read->column_optional_double(1).error(), "Invalid column type Text at index: 1, name: lat");
    EXPECT_EQ(read->column_int64(0).error(), "Invalid column type Text at index: 0, name: name");
}

TEST_F(SqliteLayer, ReportsSqliteErrorTexts) {
    SqliteDb db = open();
    ASSERT_TRUE(db.execute("INSERT INTO points (name) VALUES ('a')").ok());
    // The second 'a' hits the UNIQUE index on name, and the error text is SQLite's message as it
    // stands.
    auto duplicate = db.execute("INSERT INTO points (name) VALUES ('a')");
    ASSERT_FALSE(duplicate.ok());
    EXPECT_EQ(duplicate.error(), "UNIQUE constraint failed: points.name");

    auto missing = db.prepare("SELECT x FROM nowhere");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "no such table: nowhere");

    // A text with two statements is refused by prepare, while a single statement followed by one
    // semicolon is accepted.
    auto two = db.prepare("SELECT 1; SELECT 2");
    EXPECT_FALSE(two.ok());
    EXPECT_TRUE(db.prepare("SELECT 1;").ok());
}

TEST_F(SqliteLayer, TransactionsRollBackUnlessCommitted) {
    SqliteDb db = open();
    {
        auto transaction = SqliteTransaction::begin(db);
        ASSERT_TRUE(transaction.ok());
        ASSERT_TRUE(db.execute("INSERT INTO points (name) VALUES ('dropped')").ok());
    }  // left without commit: rolled back
    // The guard's destructor rolled back the 'dropped' row, so the table is still empty.
    EXPECT_EQ(count(db), 0);

    {
        auto transaction = SqliteTransaction::begin(db);
        ASSERT_TRUE(transaction.ok());
        ASSERT_TRUE(db.execute("INSERT INTO points (name) VALUES ('kept')").ok());
        ASSERT_TRUE(transaction->commit().ok());
    }
    EXPECT_EQ(count(db), 1);

    // An exception thrown through the guard rolls back as well.
    EXPECT_THROW(
        {
            auto transaction = SqliteTransaction::begin(db);
            (void)db.execute("INSERT INTO points (name) VALUES ('thrown')");
            throw std::runtime_error("boom");
        },
        std::runtime_error);
    // Still 1: 'thrown' was rolled back by the guard during stack unwinding, while the earlier
    // committed 'kept' stays.
    EXPECT_EQ(count(db), 1);
    // The connection is out of any transaction again.
    EXPECT_TRUE(SqliteTransaction::begin(db).ok());
}

// A child whose missing parent is noticed only at COMMIT: every statement
// of the transaction succeeds, and the COMMIT fails.
constexpr const char* kDeferredChild =
    "CREATE TABLE parent (id INTEGER PRIMARY KEY);"
    "CREATE TABLE child (parent_id INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);"
    "PRAGMA foreign_keys = ON;";
// No parent row has id 42; because the constraint is deferred, the insert itself succeeds and only
// COMMIT reports it.
constexpr const char* kOrphan = "INSERT INTO child (parent_id) VALUES (42)";

// A free function, since the child table exists only after kDeferredChild is run.
std::int64_t children(SqliteDb& db) {
    auto rows = db.prepare("SELECT COUNT(*) FROM child");
    EXPECT_TRUE(rows.ok() && *rows->step());
    return *rows->column_int64(0);
}

TEST_F(SqliteLayer, FailedCommitRollsBack) {
    SqliteDb db = open();
    ASSERT_TRUE(db.execute_batch(kDeferredChild).ok());
    auto transaction = SqliteTransaction::begin(db);
    ASSERT_TRUE(transaction.ok());
    ASSERT_TRUE(db.execute(kOrphan).ok());
    auto committed = transaction->commit();
    ASSERT_FALSE(committed.ok());
    EXPECT_EQ(committed.error(), "FOREIGN KEY constraint failed");
    // Zero rows: the failed COMMIT did not leave the orphan behind.
    EXPECT_EQ(children(db), 0);
}

// The same through in_one_transaction, the way every store writes: its
// steps succeed and the COMMIT fails. The write is answered with that
// error, not as stored, nothing of it is in the file, and no transaction
// is left open on the connection.
TEST_F(SqliteLayer, InOneTransactionAnswersAFailedCommit) {
    SqliteDb db = open();
    ASSERT_TRUE(db.execute_batch(kDeferredChild).ok());
    bool ran = false;
    // The step returns Result<int>; an error from execute is moved out with take_error, so that
    // the step's own failures come back through the same result.
    auto written = in_one_transaction(db, [&ran](SqliteDb& connection) -> Result<int> {
        ran = true;
        if (auto inserted = connection.execute(kOrphan); !inserted) return std::move(inserted).take_error();
        return 7;
    });
    EXPECT_TRUE(ran);
    ASSERT_FALSE(written.ok()) << "answered as stored";
    EXPECT_EQ(written.error(), "FOREIGN KEY constraint failed");
    EXPECT_EQ(children(db), 0);
    // sqlite3_get_autocommit returns nonzero only when no transaction is open on the connection.
    EXPECT_NE(sqlite3_get_autocommit(db.handle()), 0) << "a transaction was left open";
}

TEST_F(SqliteLayer, LockIsPoisonedOnlyByAHolderThatThrows) {
    // The text given here becomes the error every lock() returns once the lock is poisoned.
    SharedDatabase shared = share_database(open(), "Test database lock poisoned");
    {
        auto guard = shared->lock();
        ASSERT_TRUE(guard.ok());
        EXPECT_TRUE(guard->db().execute("INSERT INTO points (name) VALUES ('a')").ok());
    }
    // A holder that leaves its scope normally does not poison the lock.
    EXPECT_TRUE(shared->lock().ok());

    // The guard is alive when the exception leaves its scope, which is the one case that poisons
    // the lock; catching it inside the thread keeps the thread from ending the process.
    std::thread holder([&] {
        try {
            auto guard = shared->lock();
            throw std::runtime_error("holder failed");
        } catch (const std::runtime_error&) {
        }
    });
    holder.join();
    auto after = shared->lock();
    // After the throwing holder, lock() fails with the configured text instead of handing out the
    // connection.
    ASSERT_FALSE(after.ok());
    EXPECT_EQ(after.error(), "Test database lock poisoned");
}

}  // namespace
}  // namespace sondrel
