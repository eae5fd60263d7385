/*
 * Checks the undo list by reading a log: each record adds u, r or ~ and its id, so one string
 * shows what was called and in which order. Push hands the record over to the history, which
 * deletes it later. The log must therefore be declared before the history, to be alive when the
 * last records are deleted.
 */
#include "core/files/undo_history.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Records its undo/redo calls and its deletion into a shared log.
class LoggingRecord : public LUndoRecord
{
public:
    LoggingRecord(std::string* log, char id) : log_(log), id_(id) {}
    ~LoggingRecord() override { *log_ += std::string("~") + id_; }
    void Undo() override { *log_ += std::string("u") + id_; }
    void Redo() override { *log_ += std::string("r") + id_; }
    void GetName(char out[260]) override
    {
        out[0] = id_;
        out[1] = 0;
    }

private:
    std::string* log_;
    char id_;
};

} // namespace

TEST(UndoHistoryList, EmptyHistoryAndNoUndoneChangeNothing)
{
    std::string log;
    LUndoHistory h;
    h.Undo();
    h.Redo();
    EXPECT_EQ(h.undoneCount, 0u);
    h.Push(new LoggingRecord(&log, 'a'));
    h.Redo();
    EXPECT_EQ(log, "");
    EXPECT_EQ(h.undoneCount, 0u);
}

TEST(UndoHistoryList, UndoesNewestFirstAndRedoesOldestUndoneFirst)
{
    std::string log;
    {
        // The inner scope ends the history while the log can still be read. By then a is redone
        // and b still undone; both are deleted, newest first.
        LUndoHistory h;
        h.Push(new LoggingRecord(&log, 'a'));
        h.Push(new LoggingRecord(&log, 'b'));
        h.Undo();
        h.Undo();
        EXPECT_EQ(h.undoneCount, 2u);
        // One more Undo than there are records: the log must not grow.
        h.Undo();
        EXPECT_EQ(log, "ubua");
        h.Redo();
        EXPECT_EQ(log, "ubuara");
        EXPECT_EQ(h.undoneCount, 1u);
        log.clear();
    }
    EXPECT_EQ(log, "~b~a");
}

TEST(UndoHistoryList, DiscardRedoDropsExactlyTheUndoneRecords)
{
    std::string log;
    LUndoHistory h;
    h.Push(new LoggingRecord(&log, 'a'));
    h.Push(new LoggingRecord(&log, 'b'));
    h.Push(new LoggingRecord(&log, 'c'));
    h.Undo();
    h.Undo();
    log.clear();
    h.DiscardRedo();
    EXPECT_EQ(log, "~c~b");
    EXPECT_EQ(h.undoneCount, 0u);
    // The new record takes the place of the dropped ones, so a and d are left and "udua" shows no
    // trace of b or c.
    h.Push(new LoggingRecord(&log, 'd'));
    log.clear();
    h.Undo();
    h.Undo();
    EXPECT_EQ(log, "udua");
    EXPECT_EQ(h.Count(), 2u);
}

TEST(UndoHistoryList, GroupUndoesNewestFirstAndRedoesInAddOrder)
{
    std::string log;
    LUndoHistory h;
    auto* g = new LUndoGroup;
    g->Push(new LoggingRecord(&log, 'A'));
    g->Push(new LoggingRecord(&log, 'B'));
    // Nothing in the group is undone, so this drops no record; A and B both still appear in the
    // log.
    g->DiscardRedo();
    h.Push(g);
    h.Undo();
    h.Redo();
    EXPECT_EQ(log, "uBuArArB");
}

TEST(UndoHistoryList, GroupNameIsCutTo259Characters)
{
    LUndoGroup g;
    std::string longName(400, 'n');
    g.SetName(longName.c_str());
    // Ten bytes longer than the 260 GetName may fill, so a write past the end hits an x that is
    // checked below.
    char out[270];
    memset(out, 'x', sizeof out);
    g.GetName(out);
    EXPECT_EQ(strlen(out), 259u);
    EXPECT_EQ(out[260], 'x');
}
