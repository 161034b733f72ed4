/*
 * Checks the two steps of reading an ini text: ReadIniToken cuts it into lines and drops comments,
 * moving a position forward from call to call, and SplitIniToken divides one such line into key
 * and value. The helpers turn engine strings into std::string so that results compare and print
 * plainly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "saver/IniText.h"

using Qyx::String;

namespace
{

std::string Text(const String& s)
{
    return std::string(s.GetText(), static_cast<size_t>(s.GetLength()));
}

std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<std::string> tokens;
    int32_t position = 0;
    String token;
    // A nonzero return ends the loop. The same position goes into each call, so a read resumes
    // where the last one stopped.
    while (Qyx::ReadIniToken(text.data(), position, static_cast<int32_t>(text.size()), token) == 0)
        tokens.push_back(Text(token));
    return tokens;
}

}

TEST(IniText, TokensAreLinesWithoutComments)
{
    std::vector<std::string> expected = {"A = 1", "B = two words ", "   "};
    EXPECT_EQ(Tokens("; heading\r\nA = 1\r\n\r\nB = two words ; note\r\n   \r\n; tail\r\n"), expected);
}

TEST(IniText, OnlyCommentsAndBlankLinesGiveNoToken)
{
    const std::string text = "; one\r\n\r\n; two\r\n\r\n";
    int32_t position = 0;
    // The preset text shows that a read which finds nothing returns 1 and leaves the output string
    // alone.
    String token("untouched");
    EXPECT_EQ(Qyx::ReadIniToken(text.data(), position, static_cast<int32_t>(text.size()), token), 1);
    EXPECT_EQ(Text(token), "untouched");
}

TEST(IniText, CommentOnLastLineWithoutLineBreakEndsTheText)
{
    EXPECT_EQ(Tokens("A = 1\r\n; last"), std::vector<std::string>{"A = 1"});
    EXPECT_EQ(Tokens("A = 1 ;last"), std::vector<std::string>{"A = 1 "});
}

TEST(IniText, TheRestOfALineAfterASemicolonIsAComment)
{
    EXPECT_EQ(Tokens("A = 1;B = 2\r\nC = 3"), (std::vector<std::string>{"A = 1", "C = 3"}));
}

TEST(IniText, BareLineFeedsAndLastLineWithoutBreak)
{
    EXPECT_EQ(Tokens("A = 1\nB = 2"), (std::vector<std::string>{"A = 1", "B = 2"}));
}

TEST(IniText, PositionStopsAtTheSemicolonThatEndsAToken)
{
    const std::string text = "A = 1;x\r\nB";
    int32_t position = 0;
    String token;
    ASSERT_EQ(Qyx::ReadIniToken(text.data(), position, static_cast<int32_t>(text.size()), token), 0);
    // Index 5 is the semicolon itself. It is not consumed, so the next call starts on it and can
    // skip the rest of the line.
    EXPECT_EQ(position, 5);
}

TEST(IniText, SplitAtTheFirstBlankEqualsBlank)
{
    struct Case
    {
        const char* token;
        const char* key;
        const char* value;
    };
    // The separator is blank, equals, blank: "A = b = c" splits at the first one, while "A=1" and
    // " =" lack it and must overwrite both presets with empty strings.
    const Case cases[] = {
        {"Volume = 70 ", "Volume", "70 "},
        {"Mes_About_String2 = ", "Mes_About_String2", ""},
        {"A = b = c", "A", "b = c"},
        {"A=1", "", ""},
        {"A =1", "", ""},
        {"   ", "", ""},
        {" = x", "", "x"},
        {"  Key = v", "  Key", "v"},
        {" =", "", ""},
    };
    for (const Case& c : cases)
    {
        String key("k");
        String value("v");
        Qyx::SplitIniToken(String(c.token), key, value);
        EXPECT_EQ(Text(key), c.key) << c.token;
        EXPECT_EQ(Text(value), c.value) << c.token;
    }
}
