#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/EngineFunctions.h"
#include "core/FactoryTable.h"
#include "core/RegistrationOrder.h"

using namespace Qyx;

// Every name of the fixed start-up order must come from the build exactly once (this program
// links every engine library and adds no probes of its own): a class whose source the build
// lost, or whose registration the linker dropped, is missing here, and one registered twice
// would start twice.

namespace
{

bool IsManager(const std::string& name)
{
    const std::string suffix = "Manager";
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int32_t CountRank(const EngineFunctionList* list, int32_t rank)
{
    int32_t count = 0;
    for (int32_t i = 0; list && i < list->GetCount(); ++i)
        count += (*list)[i].rank == rank;
    return count;
}

}

TEST(RegistrationOrder, EveryRankIsOnTheStartUpListsOnceAndEveryClassInTheFactoryTable)
{
    ASSERT_EQ(EngineInitialize(), 0);
    for (int32_t i = 0; i < REGISTRATION_ORDER_COUNT; ++i)
    {
        const std::string name = REGISTRATION_ORDER[i];
        const int32_t rank = i + 1;
        ASSERT_EQ(GetRegistrationRank(name.c_str()), rank) << name << " stands twice in the order";
        const int32_t initializers = CountRank(GetInitializeFunctions(), rank);
        const int32_t terminators = CountRank(GetTerminateFunctions(), rank);
        const bool factory = GetFactoryTable().Find(String(("Qyx." + name).c_str())) != nullptr;
        EXPECT_EQ(initializers, 1) << name;
        EXPECT_EQ(terminators, 1) << name;
        if (!IsManager(name))
        {
            EXPECT_TRUE(factory) << name;
        }
    }
    // Nothing beyond the order but the post-initialise modules, which have their own.
    for (int32_t i = 0; i < POST_INITIALIZE_ORDER_COUNT; ++i)
    {
        const char* module = POST_INITIALIZE_ORDER[i];
        EXPECT_LE(CountRank(GetPostInitializeFunctions(), i + 1), 1) << module;
    }
    ASSERT_EQ(EngineTerminate(), 0);
}
