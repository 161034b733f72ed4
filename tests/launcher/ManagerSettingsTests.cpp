#include "launcher/ManagerSettings.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace
{

struct SettingsCase
{
    const char* name;
    const char* xml;
    bool ready;
};

const SettingsCase SETTINGS_CASES[] = {
    {"Ready", "<Settings><Update><ready>1</ready></Update></Settings>", true},
    {"ReadyAmongOtherSettings",
     "<?xml version=\"1.0\"?><Settings><Window x=\"3\"/><Update><ready>1</ready><url>u</url></Update></Settings>", true},
    {"Zero", "<Settings><Update><ready>0</ready></Update></Settings>", false},
    {"Empty", "<Settings><Update><ready></ready></Update></Settings>", false},
    {"SelfClosed", "<Settings><Update><ready/></Update></Settings>", false},
    // The parser condenses white space, so blanks around the text do not count.
    {"BlanksAround", "<Settings><Update><ready>\n  1 </ready></Update></Settings>", true},
    {"TwoOnes", "<Settings><Update><ready>1 1</ready></Update></Settings>", false},
    {"Eleven", "<Settings><Update><ready>11</ready></Update></Settings>", false},
    {"TextAfterAChild", "<Settings><Update><ready><b/>1</ready></Update></Settings>", false},
    {"CaseMatters", "<Settings><Update><Ready>1</Ready></Update></Settings>", false},
    {"NoUpdate", "<Settings><ready>1</ready></Settings>", false},
    {"WrongRoot", "<Config><Update><ready>1</ready></Update></Config>", false},
    // Only the first of each element counts.
    {"FirstUpdateOnly", "<Settings><Update><ready>0</ready></Update><Update><ready>1</ready></Update></Settings>", false},
    {"FirstReadyOnly", "<Settings><Update><ready>1</ready><ready>0</ready></Update></Settings>", true},
    {"FirstReadyIsZero", "<Settings><Update><ready>0</ready><ready>1</ready></Update></Settings>", false},
};

class ManagerSettingsTest : public testing::TestWithParam<SettingsCase>
{
};

TEST_P(ManagerSettingsTest, ReadsTheReadyFlag)
{
    Kestrin::ManagerSettings settings;
    ASSERT_TRUE(settings.Parse(GetParam().xml));
    EXPECT_EQ(GetParam().ready, settings.IsUpdateReady());
}

INSTANTIATE_TEST_SUITE_P(Documents, ManagerSettingsTest, testing::ValuesIn(SETTINGS_CASES),
                         [](const testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

void WriteText(const std::string& path, const std::string& text)
{
    ASSERT_TRUE(QyxTest::WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end())));
}

TEST(ManagerSettings, LoadsFromAFile)
{
    const std::string path = QyxTest::MakeTempDir("launcher-settings") + "/local.xml";
    WriteText(path, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings>\n  <Update>\n    <ready>1</ready>\n  </Update>\n</Settings>\n");
    Kestrin::ManagerSettings settings;
    ASSERT_TRUE(settings.Load(path));
    EXPECT_TRUE(settings.IsUpdateReady());
}

TEST(ManagerSettings, MissingOrBrokenFileIsNotReady)
{
    const std::string dir = QyxTest::MakeTempDir("launcher-settings");
    Kestrin::ManagerSettings settings;
    EXPECT_FALSE(settings.Load(dir + "/missing.xml"));
    EXPECT_FALSE(settings.IsUpdateReady());

    const std::string broken = dir + "/broken.xml";
    WriteText(broken, "<Settings><Update><ready>1</ready></Update>");
    EXPECT_FALSE(settings.Load(broken));
    EXPECT_FALSE(settings.IsUpdateReady());

    const std::string empty = dir + "/empty.xml";
    WriteText(empty, "");
    EXPECT_FALSE(settings.Load(empty));
    EXPECT_FALSE(settings.IsUpdateReady());
}

TEST(ManagerSettings, ALaterLoadForgetsTheEarlierDocument)
{
    Kestrin::ManagerSettings settings;
    ASSERT_TRUE(settings.Parse("<Settings><Update><ready>1</ready></Update></Settings>"));
    EXPECT_FALSE(settings.Parse("<Settings>"));
    EXPECT_FALSE(settings.IsUpdateReady());
}

}
