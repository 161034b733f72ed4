// The launcher's run against a recording platform: which system steps it takes, in which
// order, for each switch. The settings file is a real file that TinyXML reads.
#include "launcher/Launcher.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/LauncherPlatform.h"
#include "launcher/ManagerPaths.h"
#include "tests/support/TestSupport.h"

#ifdef _WIN32
#include <direct.h>
#endif

namespace
{

using Kestrin::Launcher;

// One ShowMessage call as the launcher made it. The tests compare its wording, caption and icon
// apart from the order of steps.
struct Message
{
    std::string text;
    std::string caption;
    Kestrin::MessageIcon icon;
};

// Answers the launcher from the fields a test sets beforehand and writes each action as one line
// of text into steps, so that a test can compare a whole run, order included, with a list of
// strings. Questions (registry, own process number, regular file) and pauses add no line there.
class RecordingPlatform : public Kestrin::LauncherPlatform
{
public:
    std::string ReadRegistryString(const std::string& path) override
    {
        registryPath = path;
        return installFolder;
    }
    uint32_t GetOwnProcessNumber() override { return ownProcessNumber; }
    void EndProcess(uint32_t processNumber, const std::string& program) override
    {
        steps.push_back("end " + std::to_string(processNumber) + " if it runs " + program);
    }
    bool IsRegularFile(const std::string& path) override { return regularFiles.count(path) != 0; }
    bool CopyFileOver(const std::string& source, const std::string& target) override
    {
        steps.push_back("copy " + source + " -> " + target);
        // The try is counted before the comparison, so failingCopies is the number of tries that
        // fail first: with 3, tries 1 to 3 return false and try 4 (4 > 3) succeeds. Failed tries
        // are in steps as well.
        return ++copyTries > failingCopies;
    }
    void RemoveFile(const std::string& path) override { steps.push_back("remove " + path); }
    // Only noted, never slept, so a run with many tries takes no real time. Kept out of steps, so
    // step positions do not shift with the pauses.
    void Pause(uint32_t milliseconds) override { pauses.push_back(milliseconds); }
    bool StartProcess(const std::string& application, const std::string& commandLine) override
    {
        steps.push_back("start " + application + " | " + commandLine);
        return startSucceeds;
    }
    void WaitForStartedProcess() override { steps.push_back("wait"); }
    void ShowMessage(const std::string& text, const std::string& caption, Kestrin::MessageIcon icon) override
    {
        // The bare word marks when the message came among the other steps; what it said goes to
        // messages.
        steps.push_back("message");
        messages.push_back(Message{text, caption, icon});
    }

    std::string installFolder;
    // The restart test that names the launcher itself passes this same number after /r, so the two
    // must change together.
    uint32_t ownProcessNumber = 777;
    std::set<std::string> regularFiles;
    int32_t failingCopies = 0;
    bool startSucceeds = true;

    std::string registryPath;
    std::vector<std::string> steps;
    std::vector<uint32_t> pauses;
    std::vector<Message> messages;
    int32_t copyTries = 0;
};

class LauncherTest : public testing::Test
{
protected:
    // Runs before each test on a new fixture, so platform starts with empty records and its
    // default answers every time.
    void SetUp() override
    {
        // The install folder text gets "\\Data\\..." appended: on the host the whole tail is one
        // file name in the temporary folder, on Windows it is real folders. The launcher takes
        // only a full path; on the host the temporary folder passes for a network share ("//").
        const std::string folder = QyxTest::MakeTempDir("launcher") + "/install";
#ifdef _WIN32
        platform.installFolder = folder;
        // _mkdir makes one level at a time, so the order must go from the outside in. Its result
        // is ignored, since a folder that is already there will do.
        _mkdir(folder.c_str());
        _mkdir((folder + "\\Data").c_str());
        _mkdir((folder + "\\Data\\settings").c_str());
#else
        platform.installFolder = "/" + folder;
#endif
        // The expected strings below are built from these paths, which come from the same function
        // that BuildsTheManagerPaths checks against literals.
        paths = Kestrin::ManagerPaths::FromInstallFolder(platform.installFolder);
        // A folder of an earlier run may come back under the same name (Wine reuses ids).
        std::remove(paths.settings.c_str());
    }

    void WriteSettings(const std::string& ready)
    {
        const std::string text = "<Settings><Update><ready>" + ready + "</ready></Update></Settings>";
        // A failed ASSERT leaves only this helper, not the test that called it, and it needs the
        // helper to return void. The ready text goes into the XML unescaped, so pass plain text.
        ASSERT_TRUE(QyxTest::WriteFileBytes(paths.settings, std::vector<unsigned char>(text.begin(), text.end())));
    }

    // Meets both conditions for an install: the settings are a real file on disk, while the update
    // file exists only as an entry in regularFiles.
    void UpdateWaiting()
    {
        WriteSettings("1");
        platform.regularFiles.insert(paths.update);
    }

    // Copy, Start and Remove must spell their lines exactly as RecordingPlatform writes them, as
    // they are compared as whole strings.
    std::string Copy() const { return "copy " + paths.update + " -> " + paths.manager; }
    std::string Start(const std::string& arguments) const
    {
        // The path appears twice: as the application and, quoted, at the head of the command line.
        // The space after the closing quote stays even when arguments is empty.
        return "start " + paths.manager + " | \"" + paths.manager + "\" " + arguments;
    }
    std::string Remove() const { return "remove " + paths.update; }

    RecordingPlatform platform;
    Kestrin::ManagerPaths paths;
};

TEST_F(LauncherTest, ReadsTheInstallPathValue)
{
    Launcher(platform).Run("kestrin.exe /c", "/c");
    EXPECT_EQ("HKEY_CURRENT_USER\\Software\\Halvex Software\\Pellator 2\\InstallPath", platform.registryPath);
}

TEST_F(LauncherTest, BuildsTheManagerPaths)
{
    EXPECT_EQ("D:\\Halvex\\Data\\Pellator.exe", Kestrin::ManagerPaths::FromInstallFolder("D:\\Halvex").manager);
    EXPECT_EQ("D:\\Halvex\\Update\\Pellator.exe", Kestrin::ManagerPaths::FromInstallFolder("D:\\Halvex").update);
    EXPECT_EQ("D:\\Halvex\\Data\\settings\\local.xml", Kestrin::ManagerPaths::FromInstallFolder("D:\\Halvex").settings);
    EXPECT_EQ("\\\\server\\Halvex\\Data\\Pellator.exe", Kestrin::ManagerPaths::FromInstallFolder("\\\\server\\Halvex").manager);
}

TEST_F(LauncherTest, OnlyAFullPathIsAnInstallFolder)
{
    // Usable means a drive letter, a colon and a slash of either kind, or two backslashes and then
    // a name. "C:Halvex" depends on the current folder of drive C and "\Halvex" on the current
    // drive, so both are refused; "\\\x" has a third backslash where the server name should start,
    // and "1:" has no letter.
    const struct
    {
        const char* folder;
        bool usable;
    } cases[] = {
        {"C:\\Program Files\\Halvex", true},
        {"d:/Halvex", true},
        {"C:\\", true},
        {"\\\\server\\share\\Halvex", true},
        {"", false},
        {"C:", false},
        {"C:Halvex", false},
        {"Halvex", false},
        {"\\Halvex", false},
        {"\\\\", false},
        {"\\\\\\x", false},
        {"1:\\Halvex", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.usable, Launcher::IsUsableInstallFolder(c.folder)) << c.folder;
}

TEST_F(LauncherTest, BuildsTheManagerCommandLine)
{
    EXPECT_EQ("\"C:\\P\\Data\\Pellator.exe\" /p 123 \"x y\"",
              Launcher::BuildManagerCommandLine("C:\\P\\Data\\Pellator.exe", false, "/p 123 \"x y\""));
    EXPECT_EQ("\"C:\\P\\Data\\Pellator.exe\" ", Launcher::BuildManagerCommandLine("C:\\P\\Data\\Pellator.exe", false, ""));
    // With the flag set the given arguments are dropped and "/c" takes their place, so "/r 88"
    // never reaches the manager.
    EXPECT_EQ("\"C:\\P\\Data\\Pellator.exe\" /c", Launcher::BuildManagerCommandLine("C:\\P\\Data\\Pellator.exe", true, "/r 88"));
}

// Which switches install a waiting update, and which wait for the manager.
struct ModeCase
{
    const char* commandLine;
    // The part of commandLine after the program name; Run takes both, and the manager is expected
    // to get this part unchanged.
    const char* arguments;
    bool installs;
    bool waits;
};

class LauncherModeTest : public LauncherTest, public testing::WithParamInterface<ModeCase>
{
};

// An update waits in every case, so a missing copy is due to the switch alone. For "/s" the whole
// list is the start with "/s" and then "wait"; any extra or misplaced step fails the comparison.
TEST_P(LauncherModeTest, UpdatesAndWaitsByMode)
{
    const ModeCase& c = GetParam();
    UpdateWaiting();
    EXPECT_EQ(0, Launcher(platform).Run(c.commandLine, c.arguments));

    std::vector<std::string> expected;
    if (c.installs)
    {
        expected.push_back(Copy());
        expected.push_back(Remove());
    }
    expected.push_back(Start(c.arguments));
    if (c.waits)
        expected.push_back("wait");
    EXPECT_EQ(expected, platform.steps);
}

// "/r" has no process number here, so it ends nothing and is passed on like the other switches.
// "/S" holds the switch to either letter case.
const ModeCase LAUNCH_MODE_CASES[] = {
    {"kestrin.exe", "", true, false},
    {"kestrin.exe /c", "/c", true, false},
    {"kestrin.exe /p 4242", "/p 4242", true, false},
    {"kestrin.exe /t", "/t", true, false},
    {"kestrin.exe /a 4242", "/a 4242", true, false},
    {"kestrin.exe /r", "/r", true, false},
    {"kestrin.exe /s", "/s", false, true},
    {"kestrin.exe /S", "/S", false, true},
    {"kestrin.exe -q", "-q", false, true},
};

INSTANTIATE_TEST_SUITE_P(Switches, LauncherModeTest, testing::ValuesIn(LAUNCH_MODE_CASES));

TEST_F(LauncherTest, NoUpdateWithoutReadySettingsOrFile)
{
    // The null entry stands for no settings file at all. It comes last and removes the file the
    // rounds before it wrote.
    const char* const settings[] = {"0", "", nullptr};
    for (const char* ready : settings)
    {
        // One platform serves all rounds, so the steps of the round before must go first.
        platform.steps.clear();
        if (ready)
            WriteSettings(ready);
        else
            std::remove(paths.settings.c_str());
        platform.regularFiles.insert(paths.update);
        EXPECT_EQ(0, Launcher(platform).Run("kestrin.exe /c", "/c"));
        EXPECT_EQ(std::vector<std::string>{Start("/c")}, platform.steps) << (ready ? ready : "no settings file");
    }

    // Ready, but no update file (or a directory, which IsRegularFile refuses).
    WriteSettings("1");
    // The settings now say ready, so the absent update file is the only thing left to prevent the
    // install.
    platform.regularFiles.clear();
    platform.steps.clear();
    EXPECT_EQ(0, Launcher(platform).Run("kestrin.exe /c", "/c"));
    EXPECT_EQ(std::vector<std::string>{Start("/c")}, platform.steps);
}

TEST_F(LauncherTest, RestartEndsTheProcessThenInstallsAndStartsWithConfigure)
{
    UpdateWaiting();
    // The quoted program path contains a space, which must not upset the reading of the switch.
    EXPECT_EQ(0, Launcher(platform).Run("\"C:\\Program Files\\kestrin.exe\" /r 4711", "/r 4711"));
    // Only the manager of this install may be ended.
    const std::vector<std::string> expected = {"end 4711 if it runs " + paths.manager, Copy(), Remove(), Start("/c")};
    EXPECT_EQ(expected, platform.steps);
}

TEST_F(LauncherTest, RestartWithoutNumberPassesItsArguments)
{
    // "now" is no process number: nothing is ended and the arguments are not replaced by "/c".
    // SetUp removed the settings, so no install takes place either.
    EXPECT_EQ(0, Launcher(platform).Run("kestrin.exe /r now", "/r now"));
    EXPECT_EQ(std::vector<std::string>{Start("/r now")}, platform.steps);
}

TEST_F(LauncherTest, ARestartTriesTheCopyAgainUntilItSucceeds)
{
    UpdateWaiting();
    platform.failingCopies = 3;
    EXPECT_EQ(0, Launcher(platform).Run("kestrin.exe /r 4711", "/r 4711"));
    EXPECT_EQ(4, platform.copyTries);
    EXPECT_EQ(std::vector<uint32_t>(3, 250u), platform.pauses);
    EXPECT_TRUE(platform.messages.empty());
    // One end, four copies, the remove and the start make seven steps, with the remove at index 5.
    // ASSERT stops the test here if there are fewer, before the indexing below reads past the end.
    ASSERT_EQ(7u, platform.steps.size());
    EXPECT_EQ(Remove(), platform.steps[5]);
    EXPECT_EQ(Start("/c"), platform.steps[6]);
}

// A copy that keeps failing: only a restart waits for the old manager to let go of its file,
// and only where the user is about to see the manager is the failure reported. The update
// is kept for the next start in every case, and the old manager starts.
struct FailingCopyCase
{
    const char* arguments;
    // Must be at least 1: the test expects tries - 1 pauses, and 0 would turn into a huge size_t.
    int32_t tries;
    bool tells;
    // Differs from arguments only for "/r 4711", where the manager is started with "/c".
    const char* managerArguments;
};

class LauncherFailingCopyTest : public LauncherTest, public testing::WithParamInterface<FailingCopyCase>
{
};

TEST_P(LauncherFailingCopyTest, KeepsTheUpdateAndBlocksOnlyWhereItMust)
{
    const FailingCopyCase& c = GetParam();
    UpdateWaiting();
    // Far above the 100 tries a restart makes, so no copy succeeds in any case.
    platform.failingCopies = 1000;
    EXPECT_EQ(0, Launcher(platform).Run((std::string("kestrin.exe ") + c.arguments).c_str(), c.arguments));
    EXPECT_EQ(c.tries, platform.copyTries);
    // No pause after the last try.
    EXPECT_EQ(std::vector<uint32_t>(static_cast<size_t>(c.tries - 1), 250u), platform.pauses);
    if (c.tells)
    {
        ASSERT_EQ(1u, platform.messages.size());
        EXPECT_EQ("Unable to copy Pellator.exe", platform.messages[0].text);
        EXPECT_EQ("Halvex Pellator", platform.messages[0].caption);
        EXPECT_EQ(Kestrin::MESSAGE_PLAIN, platform.messages[0].icon);
    }
    else
    {
        EXPECT_TRUE(platform.messages.empty());
    }
    // The start being the last step also shows that a message, where there is one, comes before
    // it.
    EXPECT_EQ(Start(c.managerArguments), platform.steps.back());
    for (const std::string& step : platform.steps)
        EXPECT_NE(Remove(), step);
}

const FailingCopyCase FAILING_COPY_CASES[] = {
    {"/c", 1, true, "/c"},
    {"", 1, true, ""},
    {"/p 4242", 1, false, "/p 4242"},
    {"/t", 1, false, "/t"},
    {"/a 4242", 1, false, "/a 4242"},
    {"/r 4711", 100, true, "/c"},
};

INSTANTIATE_TEST_SUITE_P(Switches, LauncherFailingCopyTest, testing::ValuesIn(FAILING_COPY_CASES));

TEST_F(LauncherTest, ARestartNamingTheLauncherItselfEndsNothing)
{
    // 777 is the platform's ownProcessNumber. The update is still installed, but no process is
    // ended and the manager gets "/r 777" as it stands instead of "/c".
    UpdateWaiting();
    EXPECT_EQ(0, Launcher(platform).Run("kestrin.exe /r 777", "/r 777"));
    const std::vector<std::string> expected = {Copy(), Remove(), Start("/r 777")};
    EXPECT_EQ(expected, platform.steps);
}

TEST_F(LauncherTest, FailedStartTellsTheUserAndWaitsForNothing)
{
    // "/s" is a switch that otherwise waits for the manager, so the missing "wait" below comes
    // from the failed start.
    platform.startSucceeds = false;
    EXPECT_EQ(1, Launcher(platform).Run("kestrin.exe /s", "/s"));
    ASSERT_EQ(1u, platform.messages.size());
    EXPECT_EQ("Halvex Pellator was installed by the other user.\r\n"
              "To launch the program you need to login under the other user name\r\n"
              "or install the manager under the current user name\r\n"
              "that will not affect operation of the manager.",
              platform.messages[0].text);
    EXPECT_EQ("Halvex Pellator", platform.messages[0].caption);
    EXPECT_EQ(Kestrin::MESSAGE_STOP, platform.messages[0].icon);
    EXPECT_EQ((std::vector<std::string>{Start("/s"), "message"}), platform.steps);
}

TEST_F(LauncherTest, WithoutAFullInstallPathNothingStarts)
{
    // Each would name a manager on the current drive or in the current folder.
    for (const char* folder : {"", "Halvex", "\\Halvex", "C:Halvex"})
    {
        // Replaces the folder from SetUp; paths still names the old one and is not used here.
        platform.installFolder = folder;
        platform.steps.clear();
        platform.messages.clear();
        EXPECT_EQ(1, Launcher(platform).Run("kestrin.exe /c", "/c")) << folder;
        // The message is the only step: nothing is copied, removed or started.
        EXPECT_EQ(std::vector<std::string>{"message"}, platform.steps) << folder;
        ASSERT_EQ(1u, platform.messages.size());
        EXPECT_EQ(Kestrin::MESSAGE_START_FAILED, platform.messages[0].text);
        EXPECT_EQ(Kestrin::MESSAGE_STOP, platform.messages[0].icon);
    }
}

}
