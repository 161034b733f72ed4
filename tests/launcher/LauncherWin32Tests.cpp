// The launcher with its real Win32 calls under Wine: a temporary install folder named in the
// test prefix's registry, a fake manager in it, and the launcher run in this process (with the
// message boxes and the copy pauses observed instead of shown or slept) or as kestrin.exe.
#include "launcher/Launcher.h"

#include <cstdint>
#include <string>
#include <vector>

#include <direct.h>
#include <windows.h>

#include <gtest/gtest.h>

#include "launcher/ManagerPaths.h"
#include "launcher/ManagerSettings.h"
#include "launcher/RegistryWin32.h"
#include "launcher/Win32LauncherPlatform.h"
#include "tests/support/TestSupport.h"

namespace
{

// ReadRegistryString(INSTALL_PATH_VALUE) has to lead to InstallPath under this key in
// HKEY_CURRENT_USER; the first test below compares both spellings. If they drift apart, the
// launcher no longer finds the temporary folder.
const char MANAGER_KEY[] = "Software\\Halvex Software\\Pellator 2";
// Set in this process and inherited by the programs it starts, which is how a test tells a fake
// manager how long to run without touching its command line.
const char SLEEP_VARIABLE[] = "KESTRIN_FAKE_MANAGER_SLEEP_MS";

// Sets InstallPath for one test and puts back what was there before.
class ScopedInstallPath
{
public:
    // Takes the value down before SetUp overwrites it, with its registry type, so that an
    // expandable string, say, goes back as one.
    ScopedInstallPath()
    {
        HKEY key;
        m_keyExisted = RegOpenKeyExA(HKEY_CURRENT_USER, MANAGER_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (m_keyExisted)
        {
            BYTE data[1024];
            DWORD size = sizeof(data);
            m_hadValue = RegQueryValueExA(key, "InstallPath", nullptr, &m_type, data, &size) == ERROR_SUCCESS;
            if (m_hadValue)
                m_data.assign(data, data + size);
            RegCloseKey(key);
        }
    }

    // Three endings: a value that was there is written back; a key that was there without the
    // value loses just the value; a key that the tests created is deleted again.
    ~ScopedInstallPath()
    {
        if (m_hadValue)
        {
            HKEY key;
            if (RegCreateKeyExA(HKEY_CURRENT_USER, MANAGER_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS)
            {
                // m_data holds the raw bytes as they were read, with any terminator they had, so
                // the size goes back unchanged and needs no + 1.
                RegSetValueExA(key, "InstallPath", 0, m_type, m_data.data(), static_cast<DWORD>(m_data.size()));
                RegCloseKey(key);
            }
            return;
        }
        Remove();
        if (!m_keyExisted)
        {
            RegDeleteKeyA(HKEY_CURRENT_USER, MANAGER_KEY);
            // Only goes when nothing else lives under it.
            RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Halvex Software");
        }
    }

    // The ASSERT needs a function returning void, and on failure it leaves just this function; the
    // calling test goes on.
    void Set(const std::string& folder)
    {
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, MANAGER_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
        // The size of a REG_SZ counts its terminating NUL, hence the + 1: a folder of 254
        // characters is stored as 255 bytes.
        RegSetValueExA(key, "InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>(folder.size() + 1));
        RegCloseKey(key);
    }

    // Deletes the value but leaves the key, so a launcher run after this meets an existing key
    // without InstallPath. A key or value that is already gone is no error.
    void Remove()
    {
        HKEY key;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, MANAGER_KEY, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS)
        {
            RegDeleteValueA(key, "InstallPath");
            RegCloseKey(key);
        }
    }

private:
    bool m_keyExisted = false;
    // True only together with m_keyExisted, since the value is looked up only after the key has
    // opened.
    bool m_hadValue = false;
    DWORD m_type = REG_SZ;
    std::vector<BYTE> m_data;
};

struct Message
{
    std::string text;
    std::string caption;
    Kestrin::MessageIcon icon;
};

// The real platform, but message boxes are recorded and copy pauses are not slept.
class ObservedPlatform : public Kestrin::Win32LauncherPlatform
{
public:
    // A real box would block the run until somebody closed it. Records pile up for as long as the
    // platform object lives, so a test that runs the launcher repeatedly clears them in between.
    void ShowMessage(const std::string& text, const std::string& caption, Kestrin::MessageIcon icon) override
    {
        messages.push_back(Message{text, caption, icon});
    }
    void Pause(uint32_t milliseconds) override { pauses.push_back(milliseconds); }

    std::vector<Message> messages;
    std::vector<uint32_t> pauses;
};

std::string ReadText(const std::string& path)
{
    const std::vector<unsigned char> bytes = QyxTest::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// True for a folder as well as for a file, so a test that cares about the difference looks at the
// attributes itself.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Looks before it checks the clock, so a file that is already there counts even with a timeout of
// 0. Otherwise it looks again about every 20 ms until the deadline.
bool WaitForFile(const std::string& path, uint32_t timeoutMs = 15000)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!Exists(path))
    {
        if (GetTickCount64() > end)
            return false;
        Sleep(20);
    }
    return true;
}

// Wine reuses process ids from one server session to the next, so a temporary folder of an
// earlier run can come back under the same name, with its records in it.
void RemoveTree(const std::string& path)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE)
    {
        do
        {
            const std::string name = found.cFileName;
            // Following these two entries would lead back into the same folder and up into its
            // parent.
            if (name == "." || name == "..")
                continue;
            const std::string child = path + "\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
                DeleteFileA(child.c_str());
        } while (FindNextFileA(search, &found));
        // The search is closed before the folder is removed, because an open search handle keeps
        // the folder in use.
        FindClose(search);
    }
    // Works only on an empty folder, which is why the contents go first, depth first. When path
    // does not exist, the search finds nothing and this call simply fails.
    RemoveDirectoryA(path.c_str());
}

// A temporary folder that is surely empty.
std::string MakeFreshDir(const std::string& tag)
{
    const std::string dir = QyxTest::MakeTempDir(tag);
    RemoveTree(dir);
    // RemoveTree takes the folder itself away too, so it has to be made again.
    _mkdir(dir.c_str());
    return dir;
}

void SetManagerSleep(uint32_t milliseconds)
{
    // A null value deletes the variable, so 0 means that it is not set at all rather than set to
    // "0". The temporary string lives until the call returns.
    SetEnvironmentVariableA(SLEEP_VARIABLE, milliseconds ? std::to_string(milliseconds).c_str() : nullptr);
}

// SetUp builds an install folder and points the registry at it; a test then adds a manager, an
// update and settings as needed, calls Run, and judges by the files left behind and by what the
// platform recorded. The registry member is destroyed after TearDown and only then puts the old
// path back.
class LauncherWin32Test : public testing::Test
{
protected:
    void SetUp() override
    {
        m_managerBytes[0] = QyxTest::ReadFileBytes(KESTRIN_FAKE_MANAGER_1);
        m_managerBytes[1] = QyxTest::ReadFileBytes(KESTRIN_FAKE_MANAGER_2);
        ASSERT_FALSE(m_managerBytes[0].empty());
        ASSERT_FALSE(m_managerBytes[1].empty());
        // The tests tell the installed manager from the update by its bytes and by the version in
        // its record, so two equal programs would let them pass without proving anything.
        ASSERT_NE(m_managerBytes[0], m_managerBytes[1]);

        // A blank in the folder name, as under "Program Files".
        folder = MakeFreshDir("launcher-win32") + "\\Halvex Pellator";
        // _mkdir makes one level at a time, so parents come before children; the empty entry makes
        // the install folder itself.
        for (const char* sub : {"", "\\Data", "\\Data\\settings", "\\Update"})
            _mkdir((folder + sub).c_str());
        paths = Kestrin::ManagerPaths::FromInstallFolder(folder);
        started = folder + "\\Data\\manager-started.txt";
        ended = folder + "\\Data\\manager-ended.txt";
        registry.Set(folder);
        SetManagerSleep(0);
    }

    void TearDown() override
    {
        // No fake manager may outlive its test.
        if (Exists(started))
            WaitForFile(ended);
        SetManagerSleep(0);
    }

    // The previous fake manager writes its last file just before it exits, so its program file
    // may still be held open for a moment.
    void InstallManager(int32_t version)
    {
        bool written = false;
        // Up to 100 tries with 50 ms between them, about five seconds, before the test gives up.
        for (int attempt = 0; attempt < 100 && !written; ++attempt)
        {
            written = QyxTest::WriteFileBytes(paths.manager, m_managerBytes[version - 1]);
            if (!written)
                Sleep(50);
        }
        ASSERT_TRUE(written);
    }
    // Versions are 1 or 2 and index the array as version - 1, here as in InstallManager and
    // Manager.
    void PutUpdate(int32_t version) { ASSERT_TRUE(QyxTest::WriteFileBytes(paths.update, m_managerBytes[version - 1])); }
    const std::vector<unsigned char>& Manager(int32_t version) const { return m_managerBytes[version - 1]; }

    void WriteSettings(const std::string& ready)
    {
        const std::string text =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings>\n  <Update>\n    <ready>" + ready + "</ready>\n  </Update>\n</Settings>\n";
        ASSERT_TRUE(QyxTest::WriteFileBytes(paths.settings, std::vector<unsigned char>(text.begin(), text.end())));
    }

    int32_t Run(const std::string& arguments)
    {
        // The first argument imitates the whole command line, the second is the part behind the
        // program name: for "/c" they are "C:\Program Files\Halvex\kestrin.scr" in quotes followed
        // by /c, and /c alone. The program path is just text; the fixture makes no such file. The
        // platform is shared between runs, the Launcher is new each time.
        return Kestrin::Launcher(platform).Run(("\"C:\\Program Files\\Halvex\\kestrin.scr\" " + arguments).c_str(), arguments);
    }

    // Manager 1 installed with update 2 waiting, run while the manager is held open without
    // write sharing: the copy cannot replace it, but it still starts.
    void RunWithTheUpdateStuck(const std::string& arguments, int32_t& result)
    {
        // The result comes back through a parameter because the ASSERT calls need a void function.
        // Callers wrap the call in ASSERT_NO_FATAL_FAILURE, since a failure in here would not stop
        // them by itself.
        InstallManager(1);
        PutUpdate(2);
        WriteSettings("1");
        HANDLE held =
            CreateFileA(paths.manager.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        // The handle has to stay open for the whole run; closed earlier, it would let the copy
        // succeed.
        result = Run(arguments);
        CloseHandle(held);
    }

    // The started manager's record: version, then its command line.
    std::string StartedRecord(const std::string& arguments, const char* version) const
    {
        return std::string(version) + "\n\"" + paths.manager + "\" " + arguments + "\n";
    }

    ScopedInstallPath registry;
    ObservedPlatform platform;
    std::string folder;
    Kestrin::ManagerPaths paths;
    std::string started;
    std::string ended;

private:
    std::vector<unsigned char> m_managerBytes[2];
};

TEST_F(LauncherWin32Test, ReadsTheInstallPathFromTheRegistry)
{
    EXPECT_EQ(folder, Kestrin::ReadRegistryString(Kestrin::INSTALL_PATH_VALUE));
    EXPECT_EQ(folder, Kestrin::ReadRegistryString("HKCU\\Software\\Halvex Software\\Pellator 2\\InstallPath"));
    EXPECT_EQ("", Kestrin::ReadRegistryString("HKCU\\Software\\Halvex Software\\Pellator 2\\NoSuchValue"));
    EXPECT_EQ("", Kestrin::ReadRegistryString("HKCU\\Software\\Halvex Software\\No Such Key\\InstallPath"));
    // The same path under another root must not fall back to the value that exists under HKCU.
    EXPECT_EQ("", Kestrin::ReadRegistryString("HKCR\\Software\\Halvex Software\\Pellator 2\\InstallPath"));
}

TEST_F(LauncherWin32Test, TooLongValueReadsAsEmpty)
{
    // 300 characters are stored as 301 bytes and give an empty string, not a shortened path that
    // might name some other folder. The 254 characters below, 255 bytes with the NUL, still come
    // back whole.
    registry.Set(std::string(300, 'x'));
    EXPECT_EQ("", Kestrin::ReadRegistryString(Kestrin::INSTALL_PATH_VALUE));
    registry.Set(std::string(254, 'x'));
    EXPECT_EQ(std::string(254, 'x'), Kestrin::ReadRegistryString(Kestrin::INSTALL_PATH_VALUE));
}

TEST_F(LauncherWin32Test, ConfigureInstallsTheReadyUpdate)
{
    InstallManager(1);
    PutUpdate(2);
    WriteSettings("1");
    EXPECT_EQ(0, Run("/c"));
    // Run does not wait for the manager in this mode, so its record may turn up a moment after Run
    // has returned.
    ASSERT_TRUE(WaitForFile(started));
    EXPECT_EQ(StartedRecord("/c", "2"), ReadText(started));
    EXPECT_EQ(Manager(2), QyxTest::ReadFileBytes(paths.manager));
    EXPECT_FALSE(Exists(paths.update));
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(LauncherWin32Test, ReadyZeroOrEmptyInstallsNothing)
{
    for (const char* ready : {"0", ""})
    {
        InstallManager(1);
        PutUpdate(2);
        WriteSettings(ready);
        EXPECT_EQ(0, Run("/p 1234"));
        ASSERT_TRUE(WaitForFile(started));
        // The next round overwrites the program file and looks for fresh records. The first
        // manager must therefore be finished, and both its records deleted, or the second round
        // could pass on the old ones.
        ASSERT_TRUE(WaitForFile(ended));
        EXPECT_EQ(StartedRecord("/p 1234", "1"), ReadText(started)) << "ready: " << ready;
        EXPECT_TRUE(Exists(paths.update));
        DeleteFileA(started.c_str());
        DeleteFileA(ended.c_str());
    }
}

TEST_F(LauncherWin32Test, RunWaitsForTheManagerAndInstallsNothing)
{
    InstallManager(1);
    PutUpdate(2);
    WriteSettings("1");
    SetManagerSleep(1500);
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(0, Run("/s"));
    // A little less than the 1500 ms the manager sleeps, to allow for coarse clock ticks.
    EXPECT_GE(GetTickCount64() - start, 1400u);
    // Checked without waiting: Run must not return before the manager has written its last file.
    EXPECT_TRUE(Exists(ended));
    EXPECT_EQ(StartedRecord("/s", "1"), ReadText(started));
    // The flag says ready and the update is there, so it is the /s mode alone that keeps it from
    // being installed.
    EXPECT_EQ(Manager(2), QyxTest::ReadFileBytes(paths.update));
}

TEST_F(LauncherWin32Test, OtherModesReturnWithoutWaiting)
{
    InstallManager(1);
    // Long enough that a loaded machine cannot make the manager end before Run returns.
    SetManagerSleep(5000);
    EXPECT_EQ(0, Run("/c"));
    EXPECT_FALSE(Exists(ended));
    // With the sleep of five seconds this is well inside the 15 second limit, and it shows that
    // the manager really was running when Run returned.
    ASSERT_TRUE(WaitForFile(ended));
}

TEST_F(LauncherWin32Test, HandsTheArgumentsOverUnchanged)
{
    InstallManager(1);
    // The capital letter, the double blank and the quotes would each reveal a launcher that parsed
    // the arguments and put them together again.
    const std::string arguments = "-P  4242 \"two words\" /x";
    EXPECT_EQ(0, Run(arguments));
    ASSERT_TRUE(WaitForFile(started));
    EXPECT_EQ(StartedRecord(arguments, "1"), ReadText(started));
}

TEST_F(LauncherWin32Test, UpdateThatIsAFolderIsLeftAlone)
{
    InstallManager(1);
    // The flag is 1 and something exists at the update path, so a launcher that tested for mere
    // existence would go on to copy.
    _mkdir(paths.update.c_str());
    WriteSettings("1");
    EXPECT_EQ(0, Run("/c"));
    ASSERT_TRUE(WaitForFile(started));
    EXPECT_EQ(StartedRecord("/c", "1"), ReadText(started));
    const DWORD attributes = GetFileAttributesA(paths.update.c_str());
    // INVALID_FILE_ATTRIBUTES has all its bits set, the directory bit among them, so without the
    // first comparison a missing path would pass for a folder.
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(LauncherWin32Test, CopyThatKeepsFailingShowsTheMessageAndStartsTheOldManager)
{
    // Starts at -1 so that a run that never took place cannot be taken for success.
    int32_t result = -1;
    ASSERT_NO_FATAL_FAILURE(RunWithTheUpdateStuck("/c", result));

    EXPECT_EQ(0, result);
    // One try: the settings window does not wait on a copy that failed before.
    EXPECT_TRUE(platform.pauses.empty());
    ASSERT_EQ(1u, platform.messages.size());
    EXPECT_EQ("Unable to copy Pellator.exe", platform.messages[0].text);
    EXPECT_EQ("Halvex Pellator", platform.messages[0].caption);
    EXPECT_EQ(Kestrin::MESSAGE_PLAIN, platform.messages[0].icon);
    ASSERT_TRUE(WaitForFile(started));
    EXPECT_EQ(StartedRecord("/c", "1"), ReadText(started));
    EXPECT_EQ(Manager(1), QyxTest::ReadFileBytes(paths.manager));
    // Kept for the next start.
    EXPECT_EQ(Manager(2), QyxTest::ReadFileBytes(paths.update));
}

TEST_F(LauncherWin32Test, APreviewWithAStuckUpdateNeitherWaitsNorAsks)
{
    int32_t result = -1;
    ASSERT_NO_FATAL_FAILURE(RunWithTheUpdateStuck("/p 1234", result));

    EXPECT_EQ(0, result);
    EXPECT_TRUE(platform.pauses.empty());
    // The same stuck copy brings up a message under /c; a preview starts the old manager silently
    // and leaves the update where it is.
    EXPECT_TRUE(platform.messages.empty());
    ASSERT_TRUE(WaitForFile(started));
    EXPECT_EQ(StartedRecord("/p 1234", "1"), ReadText(started));
    EXPECT_EQ(Manager(2), QyxTest::ReadFileBytes(paths.update));
}

// Expects exactly one message, so the caller starts from an empty list. The text is compared
// whole, with its CR LF line ends.
void ExpectStartFailedMessage(const std::vector<Message>& messages)
{
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("Halvex Pellator was installed by the other user.\r\n"
              "To launch the program you need to login under the other user name\r\n"
              "or install the manager under the current user name\r\n"
              "that will not affect operation of the manager.",
              messages[0].text);
    EXPECT_EQ("Halvex Pellator", messages[0].caption);
    EXPECT_EQ(Kestrin::MESSAGE_STOP, messages[0].icon);
}

TEST_F(LauncherWin32Test, MissingManagerFailsWithTheMessage)
{
    // SetUp leaves the registry pointing at a proper folder but puts no manager in it, so it is
    // the start itself that fails here.
    EXPECT_EQ(1, Run("/s"));
    ExpectStartFailedMessage(platform.messages);
}

TEST_F(LauncherWin32Test, MissingRegistryValueFailsWithTheMessage)
{
    InstallManager(1);
    // The manager is in place this time; without the value the launcher has no way to find it.
    registry.Remove();
    EXPECT_EQ(1, Run("/c"));
    ExpectStartFailedMessage(platform.messages);
    EXPECT_FALSE(Exists(started));
}

TEST_F(LauncherWin32Test, RestartEndsTheManagerInstallsTheUpdateAndStartsWithConfigure)
{
    // The running manager: a copy elsewhere that would sleep for a minute.
    const std::string victimFolder = MakeFreshDir("launcher-victim");
    const std::string victim = victimFolder + "\\Pellator.exe";
    ASSERT_TRUE(QyxTest::WriteFileBytes(victim, Manager(1)));
    SetManagerSleep(60000);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // CreateProcessA takes a writable command line, so the text sits in a string of its own and is
    // passed by the address of its first character.
    std::string line = "\"" + victim + "\"";
    ASSERT_TRUE(CreateProcessA(victim.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    CloseHandle(process.hThread);
    // The started process got its own copy of the environment, so it keeps the minute of sleep
    // while the managers started later get none.
    SetManagerSleep(0);
    ASSERT_TRUE(WaitForFile(victimFolder + "\\manager-started.txt"));

    InstallManager(1);
    PutUpdate(2);
    WriteSettings("1");
    // process.hProcess stays open until the checks are done, which keeps Windows from giving this
    // id to another process in the meantime.
    const std::string arguments = "/r " + std::to_string(process.dwProcessId);
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(0, Run(arguments));
    // The process does not end by itself in this time, so the lower bound shows that the launcher
    // gives it about a second before ending it.
    EXPECT_GE(GetTickCount64() - start, 900u);

    // A timeout of 0 only asks for the state: the old manager must already be gone when Run
    // returns. Exit code 1 and the missing end record below show that it was ended from outside
    // and did not finish its sleep.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 0));
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_EQ(1u, exitCode);
    CloseHandle(process.hProcess);
    EXPECT_FALSE(Exists(victimFolder + "\\manager-ended.txt"));

    ASSERT_TRUE(WaitForFile(started));
    // The new manager gets /c in place of the /r arguments, and it is version 2, so the copy came
    // before the start.
    EXPECT_EQ(StartedRecord("/c", "2"), ReadText(started));
    EXPECT_FALSE(Exists(paths.update));
}

TEST_F(LauncherWin32Test, RestartOfAProcessThatCannotBeOpenedStillStartsWithConfigure)
{
    InstallManager(1);
    // The number fits an unsigned 32-bit process id but is above 2147483647, the largest signed
    // one, and stands for a process that is not there.
    EXPECT_EQ(0, Run("/r 4000000000"));
    ASSERT_TRUE(WaitForFile(started));
    EXPECT_EQ(StartedRecord("/c", "1"), ReadText(started));
}

TEST_F(LauncherWin32Test, RestartNamingTheLauncherItselfGoesOn)
{
    // Before, the launcher waited a second for itself and then ended this test program.
    InstallManager(1);
    const std::string arguments = "/r " + std::to_string(GetCurrentProcessId());
    EXPECT_EQ(0, Run(arguments));
    ASSERT_TRUE(WaitForFile(started));
    // Here the /r arguments reach the manager unchanged, unlike in the two restarts above, where
    // it is started with /c.
    EXPECT_EQ(StartedRecord(arguments, "1"), ReadText(started));
}

// A manager planted where an empty or a relative install path would lead: on the root of
// the current drive, and in the current folder.
TEST_F(LauncherWin32Test, WithoutAFullInstallPathNoPlantedManagerStarts)
{
    char previous[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, previous);
    const std::string current = MakeFreshDir("launcher-current");
    // The current folder belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    ASSERT_TRUE(SetCurrentDirectoryA(current.c_str()));
    // The drive letter, colon and backslash, such as "C:\", of the drive that a path starting with
    // a backslash would be taken from.
    const std::string root = current.substr(0, 3);
    // Noted before the folder is made, so that the cleanup takes away only a Data folder that this
    // test created.
    const bool rootDataExisted = Exists(root + "Data");
    _mkdir((root + "Data").c_str());
    _mkdir((current + "\\Halvex").c_str());
    _mkdir((current + "\\Halvex\\Data").c_str());
    // An empty install path followed by \Data\Pellator.exe leads to the first file, the relative
    // path Halvex to the second. Both are working managers, so a launcher that used such a path
    // would really start one.
    const std::string planted[] = {root + "Data\\Pellator.exe", current + "\\Halvex\\Data\\Pellator.exe"};
    for (const std::string& path : planted)
        ASSERT_TRUE(QyxTest::WriteFileBytes(path, Manager(1)));

    for (const char* folder : {"", "Halvex"})
    {
        registry.Set(folder);
        platform.messages.clear();
        EXPECT_EQ(1, Run("/c")) << folder;
        ExpectStartFailedMessage(platform.messages);
    }
    registry.Remove();
    EXPECT_EQ(1, Run("/c"));
    // Nothing planted ran (a started one writes its record within a moment).
    Sleep(500);
    const std::string records[] = {root + "Data\\manager-started.txt", current + "\\Halvex\\Data\\manager-started.txt"};
    for (const std::string& record : records)
        EXPECT_FALSE(Exists(record)) << record;

    SetCurrentDirectoryA(previous);
    for (const std::string& path : planted)
        DeleteFileA(path.c_str());
    for (const std::string& record : records)
        DeleteFileA(record.c_str());
    if (!rootDataExisted)
        RemoveDirectoryA((root + "Data").c_str());
}

// The manager's settings file nested 8000 levels deep (56 KB) is refused unparsed: no update,
// and the manager starts.
TEST_F(LauncherWin32Test, ADeeplyNestedSettingsFileIsNoUpdate)
{
    InstallManager(1);
    PutUpdate(2);
    std::string text = "<Settings><Update><ready>1</ready></Update>";
    // 8000 levels of seven bytes each, three for the start tag and four for the end tag, make the
    // 56 KB. The document is well formed and its ready flag comes first, so only the refusal keeps
    // the update out.
    for (int i = 0; i < 8000; ++i)
        text += "<d>";
    for (int i = 0; i < 8000; ++i)
        text += "</d>";
    text += "</Settings>";
    ASSERT_TRUE(QyxTest::WriteFileBytes(paths.settings, std::vector<unsigned char>(text.begin(), text.end())));
    EXPECT_EQ(0, Run("/c"));
    ASSERT_TRUE(WaitForFile(started));
    EXPECT_EQ(StartedRecord("/c", "1"), ReadText(started));
    EXPECT_EQ(Manager(2), QyxTest::ReadFileBytes(paths.update));
}

// kestrin.exe itself, in the modes that show no message box.
class KestrinProgramTest : public LauncherWin32Test
{
protected:
    // Runs a copy of kestrin.exe from a Windows folder; the exit code, or -1 on a timeout.
    int64_t RunProgram(const std::string& arguments)
    {
        const std::string programFolder = MakeFreshDir("launcher-program");
        const std::string program = programFolder + "\\kestrin.exe";
        // -2 means that the program could not be copied or started, as against -1 for one that ran
        // too long.
        if (!QyxTest::WriteFileBytes(program, QyxTest::ReadFileBytes(KESTRIN_PROGRAM)))
            return -2;
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        std::string line = "\"" + program + "\" " + arguments;
        if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return -2;
        CloseHandle(process.hThread);
        int64_t result = -1;
        if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0)
        {
            DWORD exitCode = 0;
            GetExitCodeProcess(process.hProcess, &exitCode);
            // An unsigned exit code widened to 64 bits is never negative, so even a crash code
            // such as 0xC0000005 cannot be mistaken for -1 or -2.
            result = exitCode;
        }
        else
        {
            // The result stays -1; the 99 is not reported. The program is ended so that it does
            // not live on after the test.
            TerminateProcess(process.hProcess, 99);
        }
        CloseHandle(process.hProcess);
        return result;
    }
};

TEST_F(KestrinProgramTest, RunModeLivesAsLongAsTheManager)
{
    InstallManager(1);
    SetManagerSleep(1500);
    EXPECT_EQ(0, RunProgram("/s"));
    // Looked for without waiting, since the program itself must not have ended before its manager
    // did.
    EXPECT_TRUE(Exists(ended));
    EXPECT_EQ(StartedRecord("/s", "1"), ReadText(started));
}

TEST_F(KestrinProgramTest, ConfigureInstallsTheUpdateAndPassesItsArguments)
{
    InstallManager(1);
    PutUpdate(2);
    WriteSettings("1");
    EXPECT_EQ(0, RunProgram("/c 1234"));
    ASSERT_TRUE(WaitForFile(started));
    EXPECT_EQ(StartedRecord("/c 1234", "2"), ReadText(started));
    EXPECT_FALSE(Exists(paths.update));
}

TEST_F(KestrinProgramTest, ASettingsFileThatFoolsTheNestingCountCannotOverflowTheStack)
{
    InstallManager(1);
    // The reader takes a quoted value of a declaration past its '>', where the count sees an
    // end tag: about 10,000 real levels within the size limit, more than a default stack holds.
    const std::string unit = "<d><?xml version=\"></d>\"?>";
    std::string text = "<Settings>";
    // The 11 is the length of the closing </Settings>, so the finished text never exceeds
    // MAXIMUM_SIZE and is not turned away for its size.
    while (text.size() + unit.size() + 11 <= Kestrin::ManagerSettings::MAXIMUM_SIZE)
        text += unit;
    text += "</Settings>";
    // Makes sure that the count does let this text through; otherwise the run below would prove
    // nothing about the parser.
    ASSERT_LE(Kestrin::ManagerSettings::MeasureNesting(text), Kestrin::ManagerSettings::MAXIMUM_NESTING);
    ASSERT_TRUE(QyxTest::WriteFileBytes(paths.settings, std::vector<unsigned char>(text.begin(), text.end())));
    // Run as a program of its own because a stack overflow would take the whole test process down;
    // here it would show as an exit code other than 0.
    EXPECT_EQ(0, RunProgram("/c"));
    ASSERT_TRUE(WaitForFile(started));
    EXPECT_EQ(StartedRecord("/c", "1"), ReadText(started));
}

}
