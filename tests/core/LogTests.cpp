/*
 * Exercises the log: registering outputs, formatting and cutting messages, and writing them to a
 * file. A capture output collects lines in memory, so a test can register it, log and compare the
 * text. The file output is called directly, without being registered, and its bytes are read back
 * from disk.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/FileMessageOutput.h"
#include "core/Log.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;

namespace
{

std::string ReadText(const std::string& path)
{
    std::vector<unsigned char> bytes = QyxTest::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

}

TEST(LogTest, RegistrationLinesReachTheOutputsTheyConcern)
{
    int32_t outputsBefore = GetMessageOutputCount();
    Pointer<QyxTest::CaptureOutput> output = new QyxTest::CaptureOutput;
    EXPECT_EQ(RegisterMessageOutput(output), 0);
    EXPECT_EQ(RegisterMessageOutput(output), 0);
    EXPECT_EQ(GetMessageOutputCount(), outputsBefore + 1);
    ASSERT_EQ(output->lines.size(), 2u);
    EXPECT_EQ(output->lines[0].level, LOG_INFO);
    EXPECT_EQ(output->lines[0].text, "Объект вывода сообщений зарегестрирован. [capture]");
    EXPECT_EQ(output->lines[1].level, LOG_WARNING);
    EXPECT_EQ(output->lines[1].text, "Объект вывода сообщений уже зарегестрирован. [capture]");

    EXPECT_EQ(UnregisterMessageOutput(output), 0);
    EXPECT_EQ(output->lines.back().text, "Объект вывода сообщений разрегестрирован. [capture]");
    size_t count = output->lines.size();
    LogError("after");
    EXPECT_EQ(output->lines.size(), count);
    EXPECT_EQ(UnregisterMessageOutput(output), 3);
    EXPECT_EQ(RegisterMessageOutput(nullptr), 3);
    // Just the local pointer is left: the repeated registration added no reference that
    // unregistering failed to give back.
    EXPECT_EQ(output->GetReferences(), 1);
}

TEST(LogTest, LongMessagesAreCutAndPercentSignsSurvive)
{
    QyxTest::ScopedLogCapture log;
    std::string longText(5000, 'x');
    LogInfo("%s", longText.c_str());
    ASSERT_EQ(log.Lines().size(), 1u);
    // Of 5000 characters 4095 remain, one short of 4096, which leaves room for a terminating zero.
    EXPECT_EQ(log.Lines()[0].text.size(), 4095u);

    // A name with a format directive reaches the output as text.
    LogWarning("Имя[%s]", "100%d%s");
    // The formatted result must not be used as a format string again, or its %d and %s would read
    // arguments that were never passed.
    EXPECT_EQ(log.Lines()[1].text, "Имя[100%d%s]");
}

TEST(LogTest, FileOutputWritesOneLinePerLevelInWindows1251)
{
    std::string dir = QyxTest::MakeTempDir("log");
    std::string path = dir + "/QyxLog.txt";
    {
        // The inner scope drops the pointer before the file is read back. With no name given, the
        // output answers its path as its name.
        Pointer<FileMessageOutput> file = new FileMessageOutput(String(path.c_str()), String());
        ASSERT_TRUE(file->IsOpen());
        EXPECT_TRUE(file->GetName() == path.c_str());
        file->Print(LOG_INFO, String("Сейвер создан."));
        file->Print(LOG_WARNING, String("w"));
        file->Print(LOG_ERROR, String("e"));
        file->Print(LOG_CRITICAL, String("c"));
        file->Print(7, String("u"));
    }
    std::string text = ReadText(path);
#ifdef _WIN32
    const std::string newline = "\r\n";
#else
    const std::string newline = "\n";
#endif
    // "Сейвер создан." in Windows-1251, byte for byte.
    const std::string created = "\xD1\xE5\xE9\xE2\xE5\xF0 \xF1\xEE\xE7\xE4\xE0\xED.";
    // Each line is the level's word, a full stop, a space, the message and the newline; level 7,
    // none of the four named ones, comes out as UNKNOWN.
    EXPECT_EQ(text, "INFO. " + created + newline + "WARNING. w" + newline + "ERROR. e" + newline
                        + "CRITICAL ERROR. c" + newline + "UNKNOWN. u" + newline);
}

TEST(LogTest, FileOutputThatCannotOpenStaysSilent)
{
    // A folder that does not exist: nothing is created, written or reported.
    std::string path = QyxTest::MakeTempDir("log") + "/missing/x.txt";
    QyxTest::ScopedLogCapture log;
    Pointer<FileMessageOutput> file = new FileMessageOutput(String(path.c_str()), String("named"));
    EXPECT_FALSE(file->IsOpen());
    EXPECT_TRUE(file->GetName() == "named");
    file->Print(LOG_INFO, String("nothing"));
    EXPECT_FALSE(file->IsOpen());
    EXPECT_TRUE(log.Lines().empty());
    // Opening for reading creates nothing, so this tests existence without changing the result.
    std::FILE* created = std::fopen(path.c_str(), "rb");
    EXPECT_EQ(created, nullptr) << path;
    if (created)
        std::fclose(created);
}
