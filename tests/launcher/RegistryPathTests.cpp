/*
 * Checks how a full registry path is cut into a root, a sub-key and a value name. A table of paths
 * drives one parameterised test, which looks at the three outputs only where the split is expected
 * to succeed. A separate test covers value names that exceed the length limit.
 */
#include "launcher/RegistryPath.h"

#include <gtest/gtest.h>

namespace
{

using Kestrin::RegistryRoot;

// For rows whose result is false, the root, subKey and valueName columns are fillers: the test
// does not compare them.
struct SplitCase
{
    const char* path;
    bool result;
    RegistryRoot root;
    const char* subKey;
    const char* valueName;
};

// The last backslash separates the value name, so the HKLM row that ends in one succeeds with an
// empty name.
const SplitCase SPLIT_CASES[] = {
    {"HKEY_CURRENT_USER\\Software\\Halvex Software\\Pellator 2\\InstallPath", true, Kestrin::REGISTRY_CURRENT_USER,
     "Software\\Halvex Software\\Pellator 2", "InstallPath"},
    {"HKCU\\Software\\Value", true, Kestrin::REGISTRY_CURRENT_USER, "Software", "Value"},
    {"HKEY_LOCAL_MACHINE\\Software\\A\\B", true, Kestrin::REGISTRY_LOCAL_MACHINE, "Software\\A", "B"},
    {"HKLM\\Software\\A\\", true, Kestrin::REGISTRY_LOCAL_MACHINE, "Software\\A", ""},
    // Prefixes compare case-sensitively and need their backslash.
    {"hkcu\\Software\\Value", false, Kestrin::REGISTRY_CURRENT_USER, "", ""},
    {"HKCU/Software/Value", false, Kestrin::REGISTRY_CURRENT_USER, "", ""},
    {"HKEY_CLASSES_ROOT\\x\\y", false, Kestrin::REGISTRY_CURRENT_USER, "", ""},
    {"", false, Kestrin::REGISTRY_CURRENT_USER, "", ""},
    // No backslash after the prefix: there is no value name to split off.
    {"HKCU\\Value", false, Kestrin::REGISTRY_CURRENT_USER, "", ""},
};

class SplitRegistryPathTest : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitRegistryPathTest, SplitsRootKeyAndValue)
{
    const SplitCase& c = GetParam();
    RegistryRoot root = Kestrin::REGISTRY_CURRENT_USER;
    std::string subKey;
    std::string valueName;
    ASSERT_EQ(c.result, Kestrin::SplitRegistryPath(c.path, &root, &subKey, &valueName)) << c.path;
    if (c.result)
    {
        EXPECT_EQ(c.root, root);
        EXPECT_EQ(c.subKey, subKey);
        EXPECT_EQ(c.valueName, valueName);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, SplitRegistryPathTest, testing::ValuesIn(SPLIT_CASES));

TEST(SplitRegistryPath, CutsLongValueNames)
{
    RegistryRoot root;
    std::string subKey;
    std::string valueName;
    // An overlong name is not a failure: the call still returns true and the name comes back
    // shortened to REGISTRY_VALUE_NAME_MAX characters.
    ASSERT_TRUE(Kestrin::SplitRegistryPath("HKCU\\Key\\" + std::string(300, 'v'), &root, &subKey, &valueName));
    EXPECT_EQ(std::string(Kestrin::REGISTRY_VALUE_NAME_MAX, 'v'), valueName);
}

}
