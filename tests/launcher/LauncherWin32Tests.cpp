// The launcher with its real Win32 calls under Wine: a temporary install folder named in the
// test prefix's registry, a fake manager in it, and the launcher run in this process (with the
// message boxes and the copy pauses observed instead of shown or slept) or as kestrin.exe.
// Paths are UTF-8 and reach the system through its wide calls, as in the launcher. Every wait
// is for an event (a file appearing, a process ending) with a generous bound.
#include "launcher/Launcher.h"

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "launcher/ManagerPaths.h"
#include "launcher/ManagerSettings.h"
#include "launcher/RegistryWin32.h"
#include "launcher/WideTextWin32.h"
#include "launcher/Win32LauncherPlatform.h"
#include "tests/support/TestSupport.h"

namespace
{

using Kestrin::ToUtf8;
using Kestrin::ToWide;

const char MANAGER_KEY[] = "Software\\Halvex Software\\Pellator 2";
const wchar_t HOLD_VARIABLE[] = L"KESTRIN_FAKE_MANAGER_HOLD";

// How long a test waits for a fake manager or kestrin.exe: far more than they take on a
// machine whose every core is busy.
const DWORD GENEROUS_WAIT_MS = 120000;

bool Exists(const std::string& path) { return GetFileAttributesW(ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

void MakeFolder(const std::string& path) { CreateDirectoryW(ToWide(path).c_str(), nullptr); }

std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::vector<unsigned char> bytes;
    HANDLE file = CreateFileW(ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    unsigned char block[65536];
    DWORD read = 0;
    while (ReadFile(file, block, sizeof(block), &read, nullptr) && read > 0)
        bytes.insert(bytes.end(), block, block + read);
    CloseHandle(file);
    return bytes;
}

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    HANDLE file = CreateFileW(ToWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(file);
    return ok;
}

std::string ReadText(const std::string& path)
{
    const std::vector<unsigned char> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<unsigned char> Bytes(const std::string& text) { return std::vector<unsigned char>(text.begin(), text.end()); }

// The names in a folder.
std::set<std::string> FolderNames(const std::string& folder)
{
    std::set<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(ToWide(folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
    {
        const std::string name = ToUtf8(found.cFileName);
        if (name != "." && name != "..")
            names.insert(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

// Waits until a file exists, woken by each change in its folder.
bool WaitForFile(const std::string& path, DWORD timeoutMs = GENEROUS_WAIT_MS)
{
    const std::string folder = path.substr(0, path.find_last_of('\\'));
    HANDLE change = FindFirstChangeNotificationW(ToWide(folder).c_str(), FALSE,
                                                 FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE);
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    bool found = Exists(path);
    while (!found && change != INVALID_HANDLE_VALUE)
    {
        const ULONGLONG now = GetTickCount64();
        if (now >= end || WaitForSingleObject(change, static_cast<DWORD>(end - now)) != WAIT_OBJECT_0)
            break;
        FindNextChangeNotification(change);
        found = Exists(path);
    }
    if (change != INVALID_HANDLE_VALUE)
        FindCloseChangeNotification(change);
    return found || Exists(path);
}

// Wine reuses process ids from one server session to the next, so a temporary folder of an
// earlier run can come back under the same name, with its records in it.
void RemoveTree(const std::string& path)
{
    for (const std::string& name : FolderNames(path))
    {
        const std::string child = path + "\\" + name;
        const DWORD attributes = GetFileAttributesW(ToWide(child).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            RemoveTree(child);
        else
            DeleteFileW(ToWide(child).c_str());
    }
    RemoveDirectoryW(ToWide(path).c_str());
}

// A temporary folder that is surely empty.
std::string MakeFreshDir(const std::string& tag)
{
    const std::string dir = QyxTest::MakeTempDir(tag);
    RemoveTree(dir);
    MakeFolder(dir);
    return dir;
}

// Sets InstallPath for one test and puts back what was there before.
class ScopedInstallPath
{
public:
    ScopedInstallPath()
    {
        HKEY key;
        m_keyExisted = RegOpenKeyExA(HKEY_CURRENT_USER, MANAGER_KEY, 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (m_keyExisted)
        {
            BYTE data[1024];
            DWORD size = sizeof(data);
            m_hadValue = RegQueryValueExW(key, L"InstallPath", nullptr, &m_type, data, &size) == ERROR_SUCCESS;
            if (m_hadValue)
                m_data.assign(data, data + size);
            RegCloseKey(key);
        }
    }

    ~ScopedInstallPath()
    {
        if (m_hadValue)
        {
            HKEY key;
            if (RegCreateKeyExA(HKEY_CURRENT_USER, MANAGER_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) == ERROR_SUCCESS)
            {
                RegSetValueExW(key, L"InstallPath", 0, m_type, m_data.data(), static_cast<DWORD>(m_data.size()));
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

    void Set(const std::string& folder)
    {
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, MANAGER_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
        const std::wstring wide = ToWide(folder);
        RegSetValueExW(key, L"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                       static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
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

// Keeps every fake manager started while it lives running until Release (or its end): a
// named event that the managers wait for.
class ManagerHold
{
public:
    ManagerHold()
        : m_name(L"kestrin-fake-manager-hold-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++s_count)),
          m_event(CreateEventW(nullptr, TRUE, FALSE, m_name.c_str()))
    {
        SetEnvironmentVariableW(HOLD_VARIABLE, m_name.c_str());
    }
    ~ManagerHold()
    {
        Release();
        SetEnvironmentVariableW(HOLD_VARIABLE, nullptr);
        CloseHandle(m_event);
    }
    ManagerHold(const ManagerHold&) = delete;
    ManagerHold& operator=(const ManagerHold&) = delete;

    void Release() { SetEvent(m_event); }

private:
    static int s_count;
    std::wstring m_name;
    HANDLE m_event;
};

int ManagerHold::s_count = 0;

struct Message
{
    std::string text;
    std::string caption;
    Kestrin::MessageIcon icon;
};

// The real platform, but message boxes are recorded, copy pauses are not slept, and every
// started process is kept so that a test can wait for it to end.
class ObservedPlatform : public Kestrin::Win32LauncherPlatform
{
public:
    ~ObservedPlatform() override
    {
        for (HANDLE process : m_started)
            CloseHandle(process);
    }

    void ShowMessage(const std::string& text, const std::string& caption, Kestrin::MessageIcon icon) override
    {
        messages.push_back(Message{text, caption, icon});
    }
    void Pause(uint32_t milliseconds) override { pauses.push_back(milliseconds); }
    bool StartProcess(const std::string& application, const std::string& commandLine) override
    {
        starts.push_back(application);
        if (!Win32LauncherPlatform::StartProcess(application, commandLine))
            return false;
        HANDLE copy = nullptr;
        if (DuplicateHandle(GetCurrentProcess(), static_cast<HANDLE>(StartedProcess()), GetCurrentProcess(), &copy, SYNCHRONIZE,
                            FALSE, 0))
            m_started.push_back(copy);
        return true;
    }

    // Whether every process started so far has ended (so its program file is free again).
    bool WaitForEveryStartedProcess()
    {
        for (HANDLE process : m_started)
        {
            if (WaitForSingleObject(process, GENEROUS_WAIT_MS) != WAIT_OBJECT_0)
                return false;
        }
        return true;
    }

    std::vector<Message> messages;
    std::vector<uint32_t> pauses;
    std::vector<std::string> starts;

private:
    std::vector<HANDLE> m_started;
};

// A process started by a test itself, ended with the test.
class TestProcess
{
public:
    ~TestProcess()
    {
        if (m_process)
        {
            TerminateProcess(m_process, 99);
            WaitForSingleObject(m_process, GENEROUS_WAIT_MS);
            CloseHandle(m_process);
        }
    }

    bool Start(const std::string& program, const std::string& arguments = "")
    {
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        std::wstring line = ToWide("\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments));
        if (!CreateProcessW(ToWide(program).c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
            return false;
        CloseHandle(process.hThread);
        m_process = process.hProcess;
        m_id = process.dwProcessId;
        return true;
    }

    bool IsRunning() const { return WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT; }
    // The exit code once it ended within the bound, or -1.
    int64_t Wait(DWORD timeoutMs = GENEROUS_WAIT_MS) const
    {
        DWORD exitCode = 0;
        if (WaitForSingleObject(m_process, timeoutMs) != WAIT_OBJECT_0 || !GetExitCodeProcess(m_process, &exitCode))
            return -1;
        return exitCode;
    }
    uint32_t Id() const { return m_id; }

private:
    HANDLE m_process = nullptr;
    uint32_t m_id = 0;
};

class LauncherWin32Test : public testing::Test
{
protected:
    // A blank in the folder name, as under "Program Files".
    virtual std::string FolderName() const { return "Halvex Pellator"; }

    void SetUp() override
    {
        m_managerBytes[0] = ReadBytes(KESTRIN_FAKE_MANAGER_1);
        m_managerBytes[1] = ReadBytes(KESTRIN_FAKE_MANAGER_2);
        ASSERT_FALSE(m_managerBytes[0].empty()) << KESTRIN_FAKE_MANAGER_1;
        ASSERT_FALSE(m_managerBytes[1].empty()) << KESTRIN_FAKE_MANAGER_2;
        ASSERT_NE(m_managerBytes[0], m_managerBytes[1]);

        folder = MakeFreshDir("launcher-win32") + "\\" + FolderName();
        for (const char* sub : {"", "\\Data", "\\Data\\settings", "\\Update"})
            MakeFolder(folder + sub);
        paths = Kestrin::ManagerPaths::FromInstallFolder(folder);
        started = folder + "\\Data\\manager-started.txt";
        ended = folder + "\\Data\\manager-ended.txt";
        registry.Set(folder);
    }

    void TearDown() override
    {
        // No fake manager may outlive its test.
        hold.Release();
        EXPECT_TRUE(platform.WaitForEveryStartedProcess());
        if (Exists(started))
        {
            EXPECT_TRUE(WaitForFile(ended));
        }
    }

    // A manager that the launcher started before must have ended before its file is written.
    void InstallManager(int32_t version)
    {
        ASSERT_TRUE(platform.WaitForEveryStartedProcess());
        ASSERT_TRUE(WriteBytes(paths.manager, m_managerBytes[version - 1]));
    }
    void PutUpdate(int32_t version) { ASSERT_TRUE(WriteBytes(paths.update, m_managerBytes[version - 1])); }
    const std::vector<unsigned char>& Manager(int32_t version) const { return m_managerBytes[version - 1]; }

    void WriteSettings(const std::string& ready)
    {
        const std::string text =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings>\n  <Update>\n    <ready>" + ready + "</ready>\n  </Update>\n</Settings>\n";
        ASSERT_TRUE(WriteBytes(paths.settings, Bytes(text)));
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
        InstallManager(1);
        PutUpdate(2);
        WriteSettings("1");
        HANDLE held = CreateFileW(ToWide(paths.manager).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, held);
        result = Run(arguments);
        CloseHandle(held);
    }

    // The started manager's record: version, then its command line.
    std::string StartedRecord(const std::string& arguments, const char* version) const
    {
        return std::string(version) + "\n\"" + paths.manager + "\" " + arguments + "\n";
    }

    // This install's manager 1 started and held running, its start record taken away so that
    // the next start writes a new one.
    void StartInstalledManager(TestProcess& manager)
    {
        InstallManager(1);
        ASSERT_TRUE(manager.Start(paths.manager));
        ASSERT_TRUE(WaitForFile(started));
        ASSERT_TRUE(DeleteFileW(ToWide(started).c_str()));
    }

    // A copy of manager 1 elsewhere, held running: a process that is not this install's manager.
    void StartOtherProgram(TestProcess& process)
    {
        const std::string otherFolder = MakeFreshDir("launcher-other");
        const std::string other = otherFolder + "\\Pellator.exe";
        ASSERT_TRUE(WriteBytes(other, Manager(1)));
        ASSERT_TRUE(process.Start(other));
        ASSERT_TRUE(WaitForFile(otherFolder + "\\manager-started.txt"));
    }

    ScopedInstallPath registry;
    ManagerHold hold;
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
    ASSERT_TRUE(WaitForFile(started));
    EXPECT_EQ(StartedRecord("/c", "2"), ReadText(started));
    EXPECT_EQ(Manager(2), ReadBytes(paths.manager));
    EXPECT_FALSE(Exists(paths.update));
    EXPECT_TRUE(platform.messages.empty());
    // Nothing of the install is left beside the manager.
    hold.Release();
    ASSERT_TRUE(WaitForFile(ended));
    EXPECT_EQ((std::set<std::string>{"Pellator.exe", "manager-ended.txt", "manager-started.txt", "settings"}),
              FolderNames(folder + "\\Data"));
}

TEST_F(LauncherWin32Test, TheManagerIsReplacedInOneStep)
{
    // A large update, so that the copy takes a while: the manager file, watched all along,
    // must only ever be the whole old or the whole new program.
    InstallManager(1);
    std::vector<unsigned char> update = Manager(2);
    update.resize(update.size() + (48u << 20), 0x5a);
    ASSERT_TRUE(WriteBytes(paths.update, update));
    WriteSettings("1");

    std::atomic<bool> done(false);
    std::atomic<bool> watching(false);
    std::set<int64_t> seen;
    std::thread watcher([&] {
        const std::wstring manager = ToWide(paths.manager);
        while (!done)
        {
            WIN32_FILE_ATTRIBUTE_DATA data = {};
            seen.insert(GetFileAttributesExW(manager.c_str(), GetFileExInfoStandard, &data)
                            ? (static_cast<int64_t>(data.nFileSizeHigh) << 32) + data.nFileSizeLow
                            : -1);
            watching = true;
        }
    });
    while (!watching)
        std::this_thread::yield();
    const int32_t result = Run("/c");
    done = true;
    watcher.join();

    EXPECT_EQ(0, result);
    seen.erase(static_cast<int64_t>(Manager(1).size()));
    seen.erase(static_cast<int64_t>(update.size()));
    EXPECT_TRUE(seen.empty()) << seen.size() << " other sizes seen (-1: no file), the first " << *seen.begin();
    EXPECT_EQ(update, ReadBytes(paths.manager));
    ASSERT_TRUE(WaitForFile(started));
    EXPECT_EQ(StartedRecord("/c", "2"), ReadText(started));
}

TEST_F(LauncherWin32Test, ReadyZeroOrEmptyInstallsNothing)
{
    hold.Release();
    for (const char* ready : {"0", ""})
    {
        InstallManager(1);
        PutUpdate(2);
        WriteSettings(ready);
        EXPECT_EQ(0, Run("/p 1234"));
        ASSERT_TRUE(WaitForFile(started));
        ASSERT_TRUE(WaitForFile(ended));
        EXPECT_EQ(StartedRecord("/p 1234", "1"), ReadText(started)) << "ready: " << ready;
        EXPECT_TRUE(Exists(paths.update));
        DeleteFileW(ToWide(started).c_str());
        DeleteFileW(ToWide(ended).c_str());
    }
}

TEST_F(LauncherWin32Test, RunWaitsForTheManagerAndInstallsNothing)
{
    InstallManager(1);
    PutUpdate(2);
    WriteSettings("1");
    // The manager is held until it has been seen running, so Run can only return after it.
    std::atomic<bool> returned(false);
    bool endedAtReturn = false;
    int32_t result = -1;
    std::thread run([&] {
        result = Run("/s");
        endedAtReturn = Exists(ended);
        returned = true;
    });
    const bool startedSeen = WaitForFile(started);
    const bool returnedEarly = returned;
    hold.Release();
    run.join();

    ASSERT_TRUE(startedSeen);
    EXPECT_FALSE(returnedEarly);
    EXPECT_EQ(0, result);
    EXPECT_TRUE(endedAtReturn);
    EXPECT_EQ(StartedRecord("/s", "1"), ReadText(started));
    EXPECT_EQ(Manager(2), ReadBytes(paths.update));
}

TEST_F(LauncherWin32Test, OtherModesReturnWithoutWaiting)
{
    InstallManager(1);
    // The manager cannot end before the hold is released.
    EXPECT_EQ(0, Run("/c"));
    ASSERT_TRUE(WaitForFile(started));
    EXPECT_FALSE(Exists(ended));
    hold.Release();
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
    MakeFolder(paths.update);
    WriteSettings("1");
    EXPECT_EQ(0, Run("/c"));
    ASSERT_TRUE(WaitForFile(started));
    EXPECT_EQ(StartedRecord("/c", "1"), ReadText(started));
    const DWORD attributes = GetFileAttributesW(ToWide(paths.update).c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(LauncherWin32Test, CopyThatKeepsFailingShowsTheMessageAndStartsTheOldManager)
{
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
    EXPECT_EQ(Manager(1), ReadBytes(paths.manager));
    // Kept for the next start, and no part of the copy left beside the manager.
    EXPECT_EQ(Manager(2), ReadBytes(paths.update));
    EXPECT_EQ((std::set<std::string>{"Pellator.exe", "manager-started.txt", "settings"}), FolderNames(folder + "\\Data"));
}

TEST_F(LauncherWin32Test, APreviewWithAStuckUpdateNeitherWaitsNorAsks)
{
    int32_t result = -1;
    ASSERT_NO_FATAL_FAILURE(RunWithTheUpdateStuck("/p 1234", result));

    EXPECT_EQ(0, result);
    EXPECT_TRUE(platform.pauses.empty());
    EXPECT_TRUE(platform.messages.empty());
    ASSERT_TRUE(WaitForFile(started));
    EXPECT_EQ(StartedRecord("/p 1234", "1"), ReadText(started));
    EXPECT_EQ(Manager(2), ReadBytes(paths.update));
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
    registry.Remove();
    EXPECT_EQ(1, Run("/c"));
    ExpectStartFailedMessage(platform.messages);
    EXPECT_TRUE(platform.starts.empty());
}

TEST_F(LauncherWin32Test, RestartEndsTheManagerInstallsTheUpdateAndStartsWithConfigure)
{
    TestProcess manager;
    ASSERT_NO_FATAL_FAILURE(StartInstalledManager(manager));

    PutUpdate(2);
    WriteSettings("1");
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(0, Run("/r " + std::to_string(manager.Id())));
    // A second for it to end by itself, then it was terminated.
    EXPECT_GE(GetTickCount64() - start, 900u);
    EXPECT_EQ(1, manager.Wait(0));

    ASSERT_TRUE(WaitForFile(started));
    EXPECT_EQ(StartedRecord("/c", "2"), ReadText(started));
    EXPECT_FALSE(Exists(paths.update));
}

TEST_F(LauncherWin32Test, RestartNamingAnotherProgramEndsNothing)
{
    // Before, any process the user may end was ended: here a copy of the manager elsewhere.
    TestProcess other;
    ASSERT_NO_FATAL_FAILURE(StartOtherProgram(other));
    InstallManager(1);
    EXPECT_EQ(0, Run("/r " + std::to_string(other.Id())));
    EXPECT_TRUE(other.IsRunning());
    ASSERT_TRUE(WaitForFile(started));
    EXPECT_EQ(StartedRecord("/c", "1"), ReadText(started));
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
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    const std::string current = MakeFreshDir("launcher-current");
    ASSERT_TRUE(SetCurrentDirectoryW(ToWide(current).c_str()));
    const std::string root = current.substr(0, 3);
    const bool rootDataExisted = Exists(root + "Data");
    MakeFolder(root + "Data");
    MakeFolder(current + "\\Halvex");
    MakeFolder(current + "\\Halvex\\Data");
    const std::string planted[] = {root + "Data\\Pellator.exe", current + "\\Halvex\\Data\\Pellator.exe"};
    for (const std::string& path : planted)
        ASSERT_TRUE(WriteBytes(path, Manager(1)));

    for (const char* folder : {"", "Halvex"})
    {
        registry.Set(folder);
        platform.messages.clear();
        EXPECT_EQ(1, Run("/c")) << folder;
        ExpectStartFailedMessage(platform.messages);
    }
    registry.Remove();
    EXPECT_EQ(1, Run("/c"));
    // Nothing was even tried.
    EXPECT_TRUE(platform.starts.empty());

    SetCurrentDirectoryW(previous);
    for (const std::string& path : planted)
        DeleteFileW(ToWide(path).c_str());
    if (!rootDataExisted)
        RemoveDirectoryW(ToWide(root + "Data").c_str());
}

// The manager's settings file nested 8000 levels deep (56 KB) is refused unparsed: no update,
// and the manager starts.
TEST_F(LauncherWin32Test, ADeeplyNestedSettingsFileIsNoUpdate)
{
    InstallManager(1);
    PutUpdate(2);
    std::string text = "<Settings><Update><ready>1</ready></Update>";
    for (int i = 0; i < 8000; ++i)
        text += "<d>";
    for (int i = 0; i < 8000; ++i)
        text += "</d>";
    text += "</Settings>";
    ASSERT_TRUE(WriteBytes(paths.settings, Bytes(text)));
    EXPECT_EQ(0, Run("/c"));
    ASSERT_TRUE(WaitForFile(started));
    EXPECT_EQ(StartedRecord("/c", "1"), ReadText(started));
    EXPECT_EQ(Manager(2), ReadBytes(paths.update));
}

// An install folder whose name the ANSI code page cannot spell.
class LauncherWideFolderTest : public LauncherWin32Test
{
protected:
    std::string FolderName() const override { return "pell-\xd0\x98\xd0\xb6"; }

    void SetUp() override
    {
        LauncherWin32Test::SetUp();
        const std::wstring name = ToWide(FolderName());
        BOOL lost = FALSE;
        char ansi[64] = {};
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.c_str(), -1, ansi, sizeof(ansi), nullptr, &lost);
        ASSERT_TRUE(lost) << "the ANSI code page " << GetACP() << " spells the folder name";
    }
};

TEST_F(LauncherWideFolderTest, ReadsTheInstallPathFromTheRegistry)
{
    EXPECT_EQ(folder, Kestrin::ReadRegistryString(Kestrin::INSTALL_PATH_VALUE));
}

TEST_F(LauncherWideFolderTest, ConfigureInstallsTheReadyUpdate)
{
    InstallManager(1);
    PutUpdate(2);
    WriteSettings("1");
    EXPECT_EQ(0, Run("/c"));
    EXPECT_TRUE(platform.messages.empty());
    ASSERT_TRUE(WaitForFile(started));
    EXPECT_EQ(StartedRecord("/c", "2"), ReadText(started));
    EXPECT_EQ(Manager(2), ReadBytes(paths.manager));
    EXPECT_FALSE(Exists(paths.update));
}

TEST_F(LauncherWideFolderTest, RestartEndsTheManager)
{
    TestProcess manager;
    ASSERT_NO_FATAL_FAILURE(StartInstalledManager(manager));
    EXPECT_EQ(0, Run("/r " + std::to_string(manager.Id())));
    EXPECT_EQ(1, manager.Wait(0));
    ASSERT_TRUE(WaitForFile(started));
    EXPECT_EQ(StartedRecord("/c", "1"), ReadText(started));
}

// kestrin.exe itself, in the modes that show no message box.
template <typename Base>
class KestrinProgram : public Base
{
protected:
    // Starts a copy of kestrin.exe from a Windows folder.
    void StartProgram(TestProcess& process, const std::string& arguments)
    {
        const std::string programFolder = MakeFreshDir("launcher-program");
        const std::string program = programFolder + "\\kestrin.exe";
        ASSERT_TRUE(WriteBytes(program, ReadBytes(KESTRIN_PROGRAM))) << KESTRIN_PROGRAM;
        ASSERT_TRUE(process.Start(program, arguments));
    }

    // Its exit code, or -1 when it did not end within the bound.
    int64_t RunProgram(const std::string& arguments)
    {
        TestProcess process;
        StartProgram(process, arguments);
        return process.Wait();
    }

    // Manager 1, update 2 and these settings: the settings window starts manager 1.
    void ExpectNoUpdateFrom(const std::string& settings)
    {
        EXPECT_GT(Kestrin::ManagerSettings::MeasureNesting(settings), Kestrin::ManagerSettings::MAXIMUM_NESTING);
        this->InstallManager(1);
        this->PutUpdate(2);
        ASSERT_TRUE(WriteBytes(this->paths.settings, Bytes(settings)));
        EXPECT_EQ(0, RunProgram("/c"));
        ASSERT_TRUE(WaitForFile(this->started));
        EXPECT_EQ(this->StartedRecord("/c", "1"), ReadText(this->started));
        EXPECT_EQ(this->Manager(2), ReadBytes(this->paths.update));
    }
};

using KestrinProgramTest = KestrinProgram<LauncherWin32Test>;
using KestrinProgramWideFolderTest = KestrinProgram<LauncherWideFolderTest>;

TEST_F(KestrinProgramTest, RunModeLivesAsLongAsTheManager)
{
    InstallManager(1);
    TestProcess kestrin;
    ASSERT_NO_FATAL_FAILURE(StartProgram(kestrin, "/s"));
    ASSERT_TRUE(WaitForFile(started));
    EXPECT_TRUE(kestrin.IsRunning());
    hold.Release();
    EXPECT_EQ(0, kestrin.Wait());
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

// Well-formed settings files, ready, whose depth once hid from the nesting count: each is
// refused unparsed, and the update stays.
const char READY_HEAD[] = "<Settings><Update><ready>1</ready></Update>";

TEST_F(KestrinProgramTest, ASettingsFileWhoseDeclarationsHideItsDepthIsNoUpdate)
{
    // The reader takes a declaration's quoted value past its '>': about 10,000 levels within
    // the size limit.
    std::string text = READY_HEAD;
    int32_t levels = 0;
    for (; text.size() + 40 + 4 * levels <= Kestrin::ManagerSettings::MAXIMUM_SIZE; ++levels)
        text += "<d><?xml version=\"></d>\"?>";
    for (int32_t i = 0; i < levels; ++i)
        text += "</d>";
    ExpectNoUpdateFrom(text + "</Settings>");
}

TEST_F(KestrinProgramTest, ASettingsFileWhoseLeadBytesHideItsDepthIsNoUpdate)
{
    // Without a declaration the reader takes bytes one by one, where the count once let a
    // lead byte carry the next '<' along: 5,001 levels.
    std::string text = READY_HEAD;
    for (int32_t i = 0; i < 5000; ++i)
        text += "\xe0<d>";
    for (int32_t i = 0; i < 5000; ++i)
        text += "</d>";
    ExpectNoUpdateFrom(text + "</Settings>");
}

TEST_F(KestrinProgramWideFolderTest, ConfigureInstallsTheUpdateAndPassesItsArguments)
{
    InstallManager(1);
    PutUpdate(2);
    WriteSettings("1");
    const std::string arguments = "/c 1234 \"\xd0\x98\xd0\xb6\"";
    EXPECT_EQ(0, RunProgram(arguments));
    ASSERT_TRUE(WaitForFile(started));
    EXPECT_EQ(StartedRecord(arguments, "2"), ReadText(started));
    EXPECT_FALSE(Exists(paths.update));
}

}
