#include "launcher/ManagerSettings.h"

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/support/DocumentLoad.h"

namespace
{

struct SettingsCase
{
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    const char* xml;
    bool ready;
};

// Each document here is well formed, as the test insists that Parse succeeds. A false in the last
// column therefore means that the file was read and the flag found missing or different from 1.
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
    // A parse failure would also leave the flag false, and the negative cases would then pass for
    // the wrong reason.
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
    // The closing </Settings> is missing although the flag itself is complete: a document that
    // breaks off later must not count as ready.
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
    // The failed parse comes after a successful one on the same object, so an answer kept from the
    // first document would show in the next line.
    EXPECT_FALSE(settings.Parse("<Settings>"));
    EXPECT_FALSE(settings.IsUpdateReady());
}

// A ready flag under depth levels of nesting: <Settings><Update><ready>1</ready></Update>
// <d><d>...</d></d></Settings>.
std::string Nested(int32_t depth)
{
    std::string text = "<Settings><Update><ready>1</ready></Update>";
    // Starts at 1 because Settings is the first level: Nested(5) puts four d elements into it. The
    // flag's own branch is three levels deep, so a depth below 3 still measures 3.
    for (int32_t i = 1; i < depth; ++i)
        text += "<d>";
    for (int32_t i = 1; i < depth; ++i)
        text += "</d>";
    return text + "</Settings>";
}

// Text of n copies of unit.
std::string Repeated(const std::string& unit, int32_t n)
{
    std::string text;
    for (int32_t i = 0; i < n; ++i)
        text += unit;
    return text;
}

// How deep the reader itself goes in a text, parsed as the settings are (up to the first NUL,
// with room after a lead byte at the end).
int32_t ReaderDepth(const std::string& text)
{
    TiXmlDocument document;
    document.Parse((std::string(text.c_str()) + std::string(3, '\0')).c_str());
    return QyxTest::MeasureDocument(document).depth;
}

TEST(ManagerSettings, NestingIsCountedAsTheReaderGoes)
{
    // Each depth is the reader's own (checked first); the count must be the same. An element
    // the reader enters counts, empty or failed.
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const std::string cyrillic = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>";
    const struct
    {
        std::string xml;
        int32_t depth;
    } cases[] = {
        {"", 0},
        {"<Settings><Update><ready>1</ready></Update></Settings>", 3},
        {"<a/><a/><a/>", 1},
        {"<a><b/><b x='1'/></a>", 2},
        {"<?xml version=\"1.0\"?><!DOCTYPE a><a><!-- <b><b><b> --><![CDATA[<c><c>]]></a>", 1},
        // A quoted value may hold what looks like the end of the tag.
        {"<a x=\"/>\"><b y='>'><c/></b></a>", 3},
        // An unclosed start tag is entered; a stray end tag at the top is skipped.
        {"</x></x><a><b", 2},
        {"<\xd0\xb0><\xd0\xb1>", 2},
        // Without a declaration, and under one that names another encoding, the reader takes
        // text byte by byte; in UTF-8 (named, or a byte-order mark) a lead byte carries the
        // next bytes with it, a '<' too.
        {Repeated("<a>\xe0</a>", 3), 1},
        {cyrillic + Repeated("<a>\xe0</a>", 3), 1},
        {utf8 + Repeated("<a>\xe0</a>", 3), 3},
        {"\xef\xbb\xbf" + Repeated("<a>\xe0</a>", 3), 3},
        {"<?xml version=\"1.0\"?>" + Repeated("<a>\xe0</a>", 3), 3},
        {"<?xml encoding=\"&#x55;tf8\"?>" + Repeated("<a>\xe0</a>", 3), 3},
        {Repeated("<a>\xe0", 4), 4},
        {utf8 + Repeated("<a>\xe0", 4), 1},
        {utf8 + "<a x=\"\xe0\"\"><b/></a>", 1},
        // What else carries the reader past a '<': a character reference up to its ';', an
        // unknown tag up to its '>', a declaration's quoted value, an unquoted value.
        {"<a>&#x<b>x41;<c/></a>", 2},
        {Repeated("<a>&#x</a>x41;", 3), 3},
        {Repeated("<a>< </a>", 3), 3},
        {Repeated("<d><?xml version=\"></d>\"?>", 3), 3},
        {Repeated("<d x=<e>", 3), 3},
        // A name given twice stops the reader.
        {"<a x='1' x='2'><b><c>", 1},
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ(c.depth, ReaderDepth(c.xml)) << c.xml;
        EXPECT_EQ(c.depth, Kestrin::ManagerSettings::MeasureNesting(c.xml)) << c.xml;
    }
}

TEST(ManagerSettings, AFileDeeperThanItLooksIsRefused)
{
    // Well-formed, 5,001 levels, ready: each level's lead byte once hid its '<'.
    const std::string hidden = "<Settings><Update><ready>1</ready></Update>" + Repeated("\xe0<d>", 5000) +
                               Repeated("</d>", 5000) + "</Settings>";
    ASSERT_EQ(5001, ReaderDepth(hidden));
    EXPECT_EQ(5001, Kestrin::ManagerSettings::MeasureNesting(hidden));
    Kestrin::ManagerSettings settings;
    EXPECT_FALSE(settings.Parse(hidden));
    EXPECT_FALSE(settings.IsUpdateReady());

    // The size limit of "<a>" and a lead byte, which held the reader for half a minute.
    const std::string stall = Repeated("<a>\xe0", Kestrin::ManagerSettings::MAXIMUM_SIZE / 4);
    EXPECT_EQ(static_cast<int32_t>(Kestrin::ManagerSettings::MAXIMUM_SIZE / 4),
              Kestrin::ManagerSettings::MeasureNesting(stall));
    EXPECT_FALSE(settings.Parse(stall));
}

// A ready file at a limit loads; one step beyond it is refused.
void ExpectReadUpToTheLimitOnly(const std::string& atTheLimit, const std::string& beyond)
{
    Kestrin::ManagerSettings settings;
    EXPECT_TRUE(settings.Parse(atTheLimit));
    EXPECT_TRUE(settings.IsUpdateReady());
    EXPECT_FALSE(settings.Parse(beyond));
    EXPECT_FALSE(settings.IsUpdateReady());
}

// Settings with n attributes on its one element, and the ready flag.
std::string WithAttributes(int32_t n)
{
    std::string text = "<Settings";
    for (int32_t i = 0; i < n; ++i)
        text += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
    return text + "><Update><ready>1</ready></Update></Settings>";
}

TEST(ManagerSettings, TooManyAttributesOnOneElementAreRefusedBeforeParsing)
{
    // The reader compares each attribute with those before it: 256 KB of them held it for
    // seconds.
    const int32_t limit = Kestrin::ManagerSettings::MAXIMUM_ATTRIBUTES;
    TiXmlDocument document;
    document.Parse(WithAttributes(limit).c_str());
    ASSERT_FALSE(document.Error());
    ASSERT_EQ(limit, QyxTest::MeasureDocument(document).attributes);
    EXPECT_EQ(limit, Kestrin::ManagerSettings::MeasureAttributes(WithAttributes(limit)));
    ExpectReadUpToTheLimitOnly(WithAttributes(limit), WithAttributes(limit + 1));

    Kestrin::ManagerSettings settings;
    std::string many = "<Settings";
    for (int32_t i = 0; many.size() + 20 < Kestrin::ManagerSettings::MAXIMUM_SIZE; ++i)
        many += " a" + std::to_string(i) + "=''";
    EXPECT_FALSE(settings.Parse(many + "/>"));
}

TEST(ManagerSettings, TooDeepOrTooLargeIsRefusedBeforeParsing)
{
    const int32_t limit = Kestrin::ManagerSettings::MAXIMUM_NESTING;
    ASSERT_EQ(limit, Kestrin::ManagerSettings::MeasureNesting(Nested(limit)));
    ExpectReadUpToTheLimitOnly(Nested(limit), Nested(limit + 1));
    Kestrin::ManagerSettings settings;

    // What overflowed the reader's stack: 8000 levels in a file of 56 KB.
    const std::string dir = QyxTest::MakeTempDir("launcher-settings");
    const std::string deep = dir + "/deep.xml";
    WriteText(deep, Nested(8000));
    EXPECT_FALSE(settings.Load(deep));
    EXPECT_FALSE(settings.IsUpdateReady());

    // Padding in a comment: at the limit it loads, one byte more is too much.
    const std::string ready = "<Settings><Update><ready>1</ready></Update></Settings><!--";
    const size_t padding = Kestrin::ManagerSettings::MAXIMUM_SIZE - ready.size() - 3;
    const std::string large = dir + "/large.xml";
    WriteText(large, ready + std::string(padding, ' ') + "-->");
    EXPECT_TRUE(settings.Load(large));
    EXPECT_TRUE(settings.IsUpdateReady());
    WriteText(large, ready + std::string(padding + 1, ' ') + "-->");
    EXPECT_FALSE(settings.Load(large));
    EXPECT_FALSE(settings.IsUpdateReady());
}

TEST(ManagerSettings, AFileReadsLikeTheReadersOwnLoading)
{
    // CR LF line ends, a byte-order mark, and nothing after a NUL.
    const std::string dir = QyxTest::MakeTempDir("launcher-settings");
    const std::string path = dir + "/local.xml";
    // Mixes CR LF with a lone CR, and puts line ends around the 1 as well, which must still read
    // as plain 1.
    WriteText(path, "\xef\xbb\xbf<?xml version=\"1.0\"?>\r\n<Settings>\r<Update>\r\n<ready>\r\n1\r\n</ready></Update></Settings>");
    Kestrin::ManagerSettings settings;
    ASSERT_TRUE(settings.Load(path));
    EXPECT_TRUE(settings.IsUpdateReady());
    const char afterNul[] = "<Settings><Update><ready>1</ready></Update></Settings>\0<x";
    // The length is given because a string built from the bare pointer would stop at the NUL
    // inside. The - 1 drops just the terminator that the compiler adds, and the unfinished <x
    // stays in the file, where it would break the parse if it were read.
    WriteText(path, std::string(afterNul, sizeof(afterNul) - 1));
    ASSERT_TRUE(settings.Load(path));
    EXPECT_TRUE(settings.IsUpdateReady());
}

}

namespace
{

TEST(ManagerSettings, ALeadByteAtTheEndIsNotReadPast)
{
    // In UTF-8 (a byte-order mark, or a declaration without another encoding) the reader
    // takes a lead byte's following bytes along even where the text ends.
    const char* cases[] = {
        "<?xml version=\"1.0\"?><Settings><Update>\xe0",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Settings><Update x=\"\xf0",
        "\xef\xbb\xbf<Settings><Update><ready>1\xc3",
    };
    for (const char* xml : cases)
    {
        Kestrin::ManagerSettings settings;
        EXPECT_FALSE(settings.Parse(xml)) << xml;
        EXPECT_FALSE(settings.IsUpdateReady()) << xml;
    }
}

}
