/*
 * Exercises the engine's start and stop from outside: the order of its function lists, the classes
 * left in the factory table and the lines logged on the way. Probe functions join the real lists
 * before the tests run, so one test can make a start fail halfway and count what ran after it. The
 * lists, the table and the probe counters belong to the whole process, so a test that starts the
 * engine also stops it.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/EngineFunctions.h"
#include "core/FactoryTable.h"
#include "core/RegistrationOrder.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;

namespace
{

// Must be false again when a test ends, or later engine starts in this process fail at the probe.
bool g_failAtFileManager = false;
int g_laterCalls = 0;
int g_postCalls = 0;

int FailingStep() { return g_failAtFileManager ? 1 : 0; }
int LaterStep() { ++g_laterCalls; return 0; }
int PostStep() { ++g_postCalls; return 0; }

// Probes placed at fixed ranks of the start-up order: one at "FileManager" (after the real
// entry of that rank), one at "InputManager" and one on the post-initialise list.
struct Probes
{
    // Runs during static initialisation. The rank name decides the place on the list, not the
    // moment of adding.
    Probes()
    {
        AddInitializeFunction(FailingStep, "FileManager");
        AddInitializeFunction(LaterStep, "InputManager");
        AddPostInitializeFunction(PostStep, "RAR2FileCodec");
    }
};

Probes g_probes;

// A missing line yields lines.size(), one past the last valid index, so callers compare against
// that value.
size_t IndexOf(const std::vector<QyxTest::LogLine>& lines, const std::string& text)
{
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i].text == text)
            return i;
    }
    return lines.size();
}

}

TEST(EngineTest, ListsFollowTheFixedOrder)
{
    for (EngineFunctionList* list : {GetInitializeFunctions(), GetTerminateFunctions(), GetPostInitializeFunctions()})
    {
        ASSERT_NE(list, nullptr);
        // Neighbours may share a rank: the failing probe has the same one as the real
        // "FileManager" entry.
        for (int32_t i = 1; i < list->GetCount(); ++i)
            EXPECT_LE((*list)[i - 1].rank, (*list)[i].rank) << (*list)[i].name;
    }

    // Every class entry of the engine has a place in the table; only the test classes do not.
    EngineFunctionList& init = *GetInitializeFunctions();
    for (int32_t i = 0; i < init.GetCount(); ++i)
    {
        const char* name = init[i].name;
        if (!name)
            continue;
        bool isTestClass = std::string(name).find("Qyx.Test") == 0;
        EXPECT_TRUE(GetRegistrationRank(name) > 0 || isTestClass) << name;
    }
    EXPECT_EQ(REGISTRATION_ORDER_COUNT, 69);
    EXPECT_EQ(POST_INITIALIZE_ORDER_COUNT, 7);
    EXPECT_STREQ(init[0].name, "Qyx.Object");
}

TEST(EngineTest, ClassesBuiltSoFarAreRegistered)
{
    // A class whose registration the linker dropped would be missing here.
    ASSERT_EQ(EngineInitialize(), 0);
    for (const char* type : {"Qyx.Object", "Qyx.Controller"})
        EXPECT_NE(GetFactoryTable().Find(String(type)), nullptr) << type;
    ASSERT_EQ(EngineTerminate(), 0);
    EXPECT_EQ(GetFactoryTable().GetCount(), 0);
}

TEST(EngineTest, StartAndStopLogTheirStepsInOrder)
{
    QyxTest::ScopedLogCapture log;
    ASSERT_EQ(EngineInitialize(), 0);
    ASSERT_EQ(EngineTerminate(), 0);
    const std::vector<QyxTest::LogLine>& lines = log.Lines();
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0].text, "Инициализация движка v.0.1.2:");
    EXPECT_EQ(lines[1].text, "Инициализация класса [Object] прошла удачно.");
    size_t done = IndexOf(lines, "Инициализация движка завершилась удачно.");
    size_t post = IndexOf(lines, "Постинициализация движка:");
    size_t postDone = IndexOf(lines, "Постинициализация движка завершилась удачно.");
    size_t stop = IndexOf(lines, "Завершение работы движка:");
    size_t stopDone = IndexOf(lines, "Завершение работы движка завершилось удачно.");
    EXPECT_LT(done, post);
    EXPECT_LT(post, postDone);
    EXPECT_LT(postDone, stop);
    EXPECT_LT(stop, stopDone);
    // Guards the index below, as stop equals lines.size() when its line is absent.
    ASSERT_LT(stop + 1, lines.size());
    EXPECT_EQ(lines[stop + 1].text, "Завершение работы класса [Object] прошло удачно.");
    // Also catches a missing final line, which the comparison of stop with stopDone would let
    // through.
    EXPECT_EQ(stopDone, lines.size() - 1);
}

TEST(EngineTest, FailingStepStopsTheStartButNotTheStop)
{
    g_failAtFileManager = true;
    g_laterCalls = 0;
    g_postCalls = 0;
    QyxTest::ScopedLogCapture log;
    EXPECT_EQ(EngineInitialize(), 1);
    // Reset before the remaining checks; the start above uses EXPECT, since a failing ASSERT would
    // return with the flag still set.
    g_failAtFileManager = false;
    EXPECT_EQ(g_laterCalls, 0);
    EXPECT_EQ(g_postCalls, 0);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Инициализация движка неудачно."));
    EXPECT_EQ(IndexOf(log.Lines(), "Постинициализация движка:"), log.Lines().size());

    // Stopping after a failed start runs every terminate function safely.
    EXPECT_EQ(EngineTerminate(), 0);
    EXPECT_EQ(GetFactoryTable().GetCount(), 0);

    EXPECT_EQ(EngineInitialize(), 0);
    // Counted from zero, so one means that the failed start never reached the probe and the second
    // start ran it once.
    EXPECT_EQ(g_laterCalls, 1);
    EXPECT_EQ(g_postCalls, 1);
    EXPECT_EQ(EngineTerminate(), 0);
}
