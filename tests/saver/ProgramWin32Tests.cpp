#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

const char* const ProgramKeyPath = "Software\\VASMOREL Studio\\Vellmora 3D Screensaver";

// How long a test waits for the program to end: far more than it takes on a machine whose
// every core is busy.
const DWORD GenerousWaitMs = 120000;

// The log of a run; a second run at the same time writes the second one, and so on.
std::string LogPath(const char* name = "QyxLog.txt")
{
    char folder[MAX_PATH] = {0};
    if (SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, folder) != S_OK)
        return std::string();
    return std::string(folder) + "\\VASMOREL Studio\\" + name;
}

std::string LogText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> LogLines(const std::string& path = LogPath())
{
    const std::string text = LogText(path);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // The log is a text file: CR LF on Windows.
        size_t length = end - start;
        if (length > 0 && text[end - 1] == '\r')
            --length;
        lines.push_back(text.substr(start, length));
        start = end + 1;
    }
    return lines;
}

// Compares whole lines, so a message inside a longer line does not count. An expected 0 shows that
// a step was not logged.
int Count(const std::vector<std::string>& lines, const std::string& line)
{
    int n = 0;
    for (const std::string& l : lines)
        n += l == line ? 1 : 0;
    return n;
}

// The program (the built one, or a copy) started with the switch, in a current folder when
// one is given; its process handle, or null.
HANDLE Start(const std::string& arguments, const std::string& program = QYX_VELLMORA_EXE,
             const std::string& folder = std::string())
{
    std::string line = "\"" + program + "\" " + arguments;
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &process))
        return nullptr;
    CloseHandle(process.hThread);
    return process.hProcess;
}

// Waits for the end; an overdue process is ended so that the test cannot hang.
DWORD Finish(HANDLE process, DWORD milliseconds)
{
    DWORD code = 0xFFFFFFFF;
    if (WaitForSingleObject(process, milliseconds) != WAIT_OBJECT_0)
        TerminateProcess(process, 99);
    // TerminateProcess returns before the process is gone, and its exit code would still read as
    // active. An ended process passes this wait at once. An overdue one gives 99, which fails the
    // tests' comparison with 0.
    WaitForSingleObject(process, 5000);
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
}

DWORD RunProgram(const std::string& arguments)
{
    HANDLE process = Start(arguments);
    if (!process)
        return 0xFFFFFFFF;
    return Finish(process, GenerousWaitMs);
}

// Handles this thread's messages (a window of the program may be a child of one of ours) until
// the condition holds; false when it did not within the bound or the process ended first.
bool PumpUntil(HANDLE process, const std::function<bool()>& condition, DWORD timeoutMs = GenerousWaitMs)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;)
    {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        if (condition())
            return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= end)
            return false;
        const DWORD woken = MsgWaitForMultipleObjects(1, &process, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, 100)),
                                                      QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0)
            return condition();
    }
}

// Finish, with this thread's messages handled while the program closes.
DWORD FinishPumping(HANDLE process, DWORD milliseconds)
{
    PumpUntil(process, [process] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, milliseconds);
    return Finish(process, 0);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool CopyBytes(const std::string& from, const std::string& to) { return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0; }

// A fresh folder under the temporary one.
std::string MakeFolder(const std::string& tag)
{
    char temp[MAX_PATH] = {0};
    GetTempPathA(MAX_PATH, temp);
    for (int i = 0;; ++i)
    {
        const std::string folder = std::string(temp) + "qyxtest-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(i);
        if (CreateDirectoryA(folder.c_str(), nullptr))
            return folder;
    }
}

// Whether the system believes a screensaver runs. Wine keeps the flag in a volatile key and
// each process caches what it read first, so the key is read directly where it exists.
bool ScreensaverRunning()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\Temporary System Parameters\\Control Panel\\Desktop", 0,
                      KEY_READ, &key) == ERROR_SUCCESS)
    {
        char value[16] = {0};
        // One byte is held back so that the text stays terminated even if the stored value has no
        // zero of its own.
        DWORD size = sizeof(value) - 1;
        LONG result = RegQueryValueExA(key, "WINE_ScreenSaverRunning", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        // When the value cannot be read, the system call below decides.
        if (result == ERROR_SUCCESS)
            return value[0] == '1';
    }
    BOOL running = FALSE;
    SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
    return running != FALSE;
}

// Finish may end a program before it takes the flag back, so a flag left over from an earlier run
// is cleared before each test.
void ClearScreensaverRunning()
{
    BOOL previous = FALSE;
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, FALSE, &previous, 0);
}

// The configuration dialog of a started program, or null when it did not show in time.
HWND WaitForDialog(HANDLE process)
{
    HWND dialog = nullptr;
    for (int i = 0; i < 1200 && !dialog; ++i)
    {
        if (WaitForSingleObject(process, 100) == WAIT_OBJECT_0)
            break;
        dialog = FindWindowA(nullptr, "Vellmora 3D Screensaver Configuration");
    }
    return dialog;
}

// The program's own key, made by the runs' first start: removed before and after.
class ProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The result is ignored, since a missing key is the state wanted here.
        RegDeleteKeyA(HKEY_CURRENT_USER, ProgramKeyPath);
        ClearScreensaverRunning();
    }
    // Runs even when a failed ASSERT has left the test early, so no settings reach the next test.
    void TearDown() override { RegDeleteKeyA(HKEY_CURRENT_USER, ProgramKeyPath); }
};

}

TEST_F(ProgramTest, NothingModeLogsItsSettingsAndStartsNoEngine)
{
    // The "/a" switch gives mode 4, which ends by itself without a window or a message from the
    // test. Other tests use it for a quick run as well.
    ASSERT_EQ(RunProgram("/a"), 0u);
    std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "INFO. Объект вывода сообщений зарегестрирован. [" + LogPath() + "]");
    EXPECT_EQ(Count(lines, "INFO. Режим скринсейвера 4."), 1);
    EXPECT_EQ(Count(lines, "INFO. Первый запуск скринсейвера. Запись параметров по-умолчанию в реестр..."), 1);
    EXPECT_EQ(Count(lines, "INFO. Сейвер создан."), 1);
    EXPECT_EQ(Count(lines, "INFO. Работа скринсейвера завершена корректно."), 1);
    EXPECT_EQ(Count(lines, "INFO. Инициализация движка v.0.1.2:"), 0);
    // Nothing may be logged after the closing line, which is why the last line is compared and not
    // just counted.
    EXPECT_EQ(lines.back(), "INFO. Конец лога.");
    EXPECT_FALSE(ScreensaverRunning());

    // The key now exists with the thirteen values.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, ProgramKeyPath, 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    EXPECT_EQ(values, 13u);
}

TEST_F(ProgramTest, ConfigurationModeStartsTheSmallEngineAndTheLogHoldsOnlyTheLastRun)
{
    ASSERT_EQ(RunProgram("/a"), 0u);
    HANDLE process = Start("");
    ASSERT_NE(process, nullptr);
    HWND dialog = WaitForDialog(process);
    ASSERT_NE(dialog, nullptr);
    // The renderer's full-screen modes fill the list.
    EXPECT_GT(SendDlgItemMessageA(dialog, 1011, CB_GETCOUNT, 0, 0), 0);
    // No screensaver runs while the settings are shown.
    EXPECT_FALSE(ScreensaverRunning());
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_EQ(Finish(process, GenerousWaitMs), 0u);
    EXPECT_FALSE(ScreensaverRunning());
    std::vector<std::string> lines = LogLines();
    EXPECT_EQ(Count(lines, "INFO. Режим скринсейвера 4."), 0);
    EXPECT_EQ(Count(lines, "INFO. Режим скринсейвера 3."), 1);
    // The key was written by the first run and is read now.
    EXPECT_EQ(Count(lines, "INFO. Первый запуск скринсейвера. Запись параметров по-умолчанию в реестр..."), 0);
    EXPECT_EQ(Count(lines, "INFO. Загружается кодек [JPGImageCodec]."), 1);
    EXPECT_EQ(Count(lines, "INFO. Загружается кодек [TGAImageCodec]."), 0);
    EXPECT_EQ(Count(lines, "INFO. Запущен режим конфигурирования."), 1);
    EXPECT_EQ(Count(lines, "INFO. Завершение работы движка завершилось удачно."), 1);
    EXPECT_EQ(Count(lines, "INFO. Скринсейвер завершил работу."), 1);
    EXPECT_EQ(lines.back(), "INFO. Конец лога.");
}

// A start while the settings are shown (their run holds its log) must not cut that log short:
// it writes the second one.
TEST_F(ProgramTest, TwoRunsAtOnceWriteALogEach)
{
    const std::string second = LogPath("QyxLog2.txt");
    DeleteFileA(second.c_str());
    HANDLE settings = Start("");
    ASSERT_NE(settings, nullptr);
    HWND dialog = WaitForDialog(settings);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(RunProgram("/a"), 0u);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_EQ(Finish(settings, GenerousWaitMs), 0u);

    const std::vector<std::string> first = LogLines();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0], "INFO. Объект вывода сообщений зарегестрирован. [" + LogPath() + "]");
    EXPECT_EQ(Count(first, "INFO. Режим скринсейвера 3."), 1);
    EXPECT_EQ(Count(first, "INFO. Режим скринсейвера 4."), 0);
    EXPECT_EQ(first.back(), "INFO. Конец лога.");
    EXPECT_EQ(LogText(LogPath()).find('\0'), std::string::npos);

    const std::vector<std::string> other = LogLines(second);
    ASSERT_FALSE(other.empty());
    EXPECT_EQ(other[0], "INFO. Объект вывода сообщений зарегестрирован. [" + second + "]");
    EXPECT_EQ(Count(other, "INFO. Режим скринсейвера 4."), 1);
    EXPECT_EQ(other.back(), "INFO. Конец лога.");
    DeleteFileA(second.c_str());
}

TEST_F(ProgramTest, APreviewWithoutHostWindowFailsAndStillCloses)
{
    // The exit code is 0 although no window could be made, so the failure has to be read from the
    // log.
    ASSERT_EQ(RunProgram("/p"), 0u);
    std::vector<std::string> lines = LogLines();
    EXPECT_EQ(Count(lines, "ERROR. Невозможно создать окна скринсейвера."), 1);
    EXPECT_EQ(Count(lines, "ERROR. Невозможно создать скринсейвер."), 1);
    EXPECT_EQ(Count(lines, "INFO. Сейвер создан."), 0);
    // The engine is shut down properly even after the failed creation.
    EXPECT_EQ(Count(lines, "INFO. Завершение работы движка завершилось удачно."), 1);
    EXPECT_EQ(lines.back(), "INFO. Конец лога.");
}

// The full-screen window of a started program, or null when it did not show in time.
HWND WaitForFullScreenWindow(HANDLE process)
{
    HWND window = nullptr;
    for (int i = 0; i < 1200 && !window; ++i)
    {
        if (WaitForSingleObject(process, 100) == WAIT_OBJECT_0)
            break;
        window = FindWindowA(nullptr, "Vellmora 3D Screensaver");
    }
    return window;
}

TEST_F(ProgramTest, FullScreenRunsUntilAKeyIsPressed)
{
    HANDLE process = Start("/s");
    ASSERT_NE(process, nullptr);
    HWND window = WaitForFullScreenWindow(process);
    ASSERT_NE(window, nullptr);
    // A few frames, then a key press.
    Sleep(500);
    EXPECT_TRUE(ScreensaverRunning());
    PostMessageA(window, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(Finish(process, GenerousWaitMs), 0u);
    // Taken back at the end.
    EXPECT_FALSE(ScreensaverRunning());

    std::vector<std::string> lines = LogLines();
    EXPECT_EQ(Count(lines, "INFO. Режим скринсейвера 1."), 1);
    EXPECT_EQ(Count(lines, "INFO. Загружается кодек [STRSceneCodec]."), 1);
    EXPECT_EQ(Count(lines, "INFO. Сейвер создан."), 1);
    EXPECT_EQ(Count(lines, "INFO. Работа скринсейвера завершена корректно."), 1);
    EXPECT_EQ(Count(lines, "INFO. Завершение работы движка завершилось удачно."), 1);
    EXPECT_EQ(lines.back(), "INFO. Конец лога.");
}

// Alt pressed and let go, as Windows' own screensavers take it: the run ends, and the system
// menu that the full-screen window has is never entered.
TEST_F(ProgramTest, FullScreenEndsOnAlt)
{
    HANDLE process = Start("/s");
    ASSERT_NE(process, nullptr);
    HWND window = WaitForFullScreenWindow(process);
    ASSERT_NE(window, nullptr);
    PostMessageA(window, WM_SYSKEYDOWN, VK_MENU, 0x20380001);
    PostMessageA(window, WM_SYSKEYUP, VK_MENU, static_cast<LPARAM>(0xC0380001));
    EXPECT_EQ(Finish(process, GenerousWaitMs), 0u);
    std::vector<std::string> lines = LogLines();
    EXPECT_EQ(Count(lines, "INFO. Работа скринсейвера завершена корректно."), 1);
    EXPECT_EQ(lines.back(), "INFO. Конец лога.");
}

namespace
{

// A copy of the program whose name Wine is told to run without the DirectX 9 runtime's D3DX
// library, as on a Windows machine that lacks it; the name's setting goes with the test.
class WithoutDirectX
{
public:
    WithoutDirectX() : program(MakeFolder("no-d3dx") + "\\" + Name)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, Key().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
            ERROR_SUCCESS)
        {
            RegSetValueExA(key, "d3dx9_43", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
            RegCloseKey(key);
        }
        copied = CopyBytes(QYX_VELLMORA_EXE, program);
    }
    ~WithoutDirectX()
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\Wine\\AppDefaults\\" + std::string(Name)).c_str());
        DeleteFileA(program.c_str());
    }

    static constexpr const char* Name = "vellmora-without-directx.scr";
    static std::string Key() { return "Software\\Wine\\AppDefaults\\" + std::string(Name) + "\\DllOverrides"; }

    std::string program;
    bool copied = false;
};

struct FoundBox
{
    DWORD process;
    HWND box;
};

BOOL CALLBACK FindMessageBox(HWND window, LPARAM found)
{
    FoundBox& search = *reinterpret_cast<FoundBox*>(found);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char name[32] = {0};
    GetClassNameA(window, name, sizeof(name));
    if (owner != search.process || std::string(name) != "#32770" || !IsWindowVisible(window))
        return TRUE;
    search.box = window;
    return FALSE;
}

// The text of every static control of a message box.
std::string BoxText(HWND box)
{
    std::string text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    {
        char part[1024] = {0};
        GetWindowTextA(child, part, sizeof(part));
        text += part;
        text += "\n";
    }
    return text;
}

}

TEST_F(ProgramTest, WithoutTheDirectXRuntimeTheDialogAndThePreviewStillOpen)
{
    WithoutDirectX copy;
    ASSERT_TRUE(copy.copied);

    HANDLE process = Start("/c", copy.program);
    ASSERT_NE(process, nullptr);
    HWND dialog = WaitForDialog(process);
    EXPECT_NE(dialog, nullptr);
    if (dialog)
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(Finish(process, GenerousWaitMs), 0u);
    EXPECT_EQ(Count(LogLines(), "INFO. Запущен режим конфигурирования."), 1);

    // The preview in a window of this thread, as in the display control panel.
    HWND host = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(host, nullptr);
    process = Start("/p " + std::to_string(reinterpret_cast<intptr_t>(host)), copy.program);
    ASSERT_NE(process, nullptr);
    HWND preview = nullptr;
    EXPECT_TRUE(PumpUntil(process, [&] { return (preview = FindWindowExA(host, nullptr, nullptr, nullptr)) != nullptr; }));
    if (preview)
        PostMessageA(preview, WM_CLOSE, 0, 0);
    EXPECT_EQ(FinishPumping(process, GenerousWaitMs), 0u);
    DestroyWindow(host);
    EXPECT_EQ(Count(LogLines(), "INFO. Работа скринсейвера завершена корректно."), 1);
}

TEST_F(ProgramTest, WithoutTheDirectXRuntimeFullScreenEndsWithAMessage)
{
    WithoutDirectX copy;
    ASSERT_TRUE(copy.copied);
    HANDLE process = Start("/s", copy.program);
    ASSERT_NE(process, nullptr);
    FoundBox search = {GetProcessId(process), nullptr};
    EXPECT_TRUE(PumpUntil(process, [&] {
        EnumWindows(&FindMessageBox, reinterpret_cast<LPARAM>(&search));
        return search.box != nullptr;
    }));
    std::string text;
    if (search.box)
    {
        text = BoxText(search.box);
        PostMessageA(search.box, WM_COMMAND, IDOK, 0);
    }
    EXPECT_NE(text.find("DirectX 9 runtime (d3dx9_43.dll)"), std::string::npos) << text;
    EXPECT_EQ(Finish(process, GenerousWaitMs), 0u);
    std::vector<std::string> lines = LogLines();
    EXPECT_EQ(Count(lines, "ERROR. Невозможно загрузить библиотеку [d3dx9_43.dll] из системной папки: не установлен DirectX 9."), 1);
    EXPECT_EQ(Count(lines, "ERROR. Невозможно создать окна скринсейвера."), 1);
    EXPECT_EQ(lines.back(), "INFO. Конец лога.");
}

// The library's name was searched beside the program and in the current folder first.
TEST_F(ProgramTest, ALibraryPlantedBesideTheProgramIsNeverLoaded)
{
    const std::string folder = MakeFolder("planted");
    const std::string program = folder + "\\vellmora.scr";
    ASSERT_TRUE(CopyBytes(QYX_VELLMORA_EXE, program));
    ASSERT_TRUE(CopyBytes(QYX_PLANTED_D3DX9, folder + "\\d3dx9_43.dll"));
    HANDLE process = Start("/s", program, folder);
    ASSERT_NE(process, nullptr);
    HWND window = WaitForFullScreenWindow(process);
    EXPECT_NE(window, nullptr);
    if (window)
        PostMessageA(window, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(Finish(process, GenerousWaitMs), 0u);
    EXPECT_FALSE(Exists(folder + "\\planted-library-loaded.txt"));
    EXPECT_EQ(Count(LogLines(), "INFO. Работа скринсейвера завершена корректно."), 1);
    DeleteFileA(program.c_str());
    DeleteFileA((folder + "\\d3dx9_43.dll").c_str());
    DeleteFileA((folder + "\\planted-library-loaded.txt").c_str());
    RemoveDirectoryA(folder.c_str());
}

namespace
{

// Under this key the shell keeps the current user's folder paths; a process started after the
// change finds the new one.
const char* const ShellFoldersKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// Points the user's application-data folder elsewhere for one test, and back afterwards.
class ScopedAppDataFolder
{
public:
    explicit ScopedAppDataFolder(const std::wstring& folder)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, Wide(ShellFoldersKey).c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE,
                            nullptr, &key, nullptr)
            != ERROR_SUCCESS)
            return;
        wchar_t data[1024] = {0};
        // Leaves room for one wide character, so the text read stays terminated.
        DWORD size = sizeof(data) - sizeof(wchar_t);
        // The type is kept with the text, so the value can go back in the form in which it was
        // found.
        m_had = RegQueryValueExW(key, L"AppData", nullptr, &m_type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS;
        if (m_had)
            m_previous.assign(data);
        // Registry sizes are bytes and include the terminator: a path of 10 characters is written
        // as 11 * 2 = 22 bytes.
        RegSetValueExW(key, L"AppData", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    // Runs at the end of the enclosing block, also when a failed ASSERT leaves it early, so the
    // redirection does not outlast the run it was made for.
    ~ScopedAppDataFolder()
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(ShellFoldersKey).c_str(), 0, KEY_WRITE, &key) != ERROR_SUCCESS)
            return;
        if (m_had)
            RegSetValueExW(key, L"AppData", 0, m_type, reinterpret_cast<const BYTE*>(m_previous.c_str()),
                           static_cast<DWORD>((m_previous.size() + 1) * sizeof(wchar_t)));
        else
            RegDeleteValueW(key, L"AppData");
        RegCloseKey(key);
    }

    // Widens character by character, which is right for ASCII text such as the key path.
    static std::wstring Wide(const char* text) { return std::wstring(text, text + std::char_traits<char>::length(text)); }

private:
    bool m_had = false;
    DWORD m_type = REG_EXPAND_SZ;
    std::wstring m_previous;
};

// The log names its own path in the system's ANSI code page, so the expected line needs the same
// conversion. The buffer allows two bytes per character.
std::string AnsiText(const std::wstring& text)
{
    char out[MAX_PATH * 2] = {0};
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out, sizeof(out) - 1, nullptr, nullptr);
    return out;
}

}

// A user whose name is outside ASCII: the log folder and file are still made, at the full
// path, and the log names it.
TEST_F(ProgramTest, TheLogIsWrittenUnderAProfileFolderOutsideAscii)
{
    wchar_t temp[MAX_PATH] = {0};
    // The returned path ends in a backslash, so the folder name can follow directly. The process
    // id in that name keeps parallel runs apart.
    GetTempPathW(MAX_PATH, temp);
    // "Йожик": a Cyrillic user name.
    std::wstring profile = std::wstring(temp) + L"qyxtest-\u0419\u043e\u0436\u0438\u043a-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(profile.c_str(), nullptr);
    const std::wstring appData = profile + L"\\AppData";
    CreateDirectoryW(appData.c_str(), nullptr);
    const std::wstring log = appData + L"\\VASMOREL Studio\\QyxLog.txt";
    // A log left by an earlier run must not pass for the new one.
    DeleteFileW(log.c_str());
    {
        // The program has to start while the redirection is in force; the file is read later
        // through its full path.
        ScopedAppDataFolder redirect(appData);
        ASSERT_EQ(RunProgram("/a"), 0u);
    }
    // The wide call is needed because the Cyrillic name may not exist in the ANSI code page.
    std::FILE* file = _wfopen(log.c_str(), L"rb");
    ASSERT_NE(file, nullptr) << "no log under the profile folder";
    std::string text;
    char block[4096];
    size_t read = 0;
    while ((read = std::fread(block, 1, sizeof(block), file)) > 0)
        text.append(block, read);
    std::fclose(file);
    const std::string first = "INFO. Объект вывода сообщений зарегестрирован. [" + AnsiText(log) + "]";
    // Compares just the start of the text, as the line end and the other messages follow.
    EXPECT_EQ(text.compare(0, first.size(), first), 0) << text.substr(0, 200);
    EXPECT_NE(text.find("INFO. Конец лога."), std::string::npos);

    DeleteFileW(log.c_str());
    // RemoveDirectory takes empty folders only, so the log goes first and the folders follow from
    // the inside out.
    RemoveDirectoryW((appData + L"\\VASMOREL Studio").c_str());
    RemoveDirectoryW(appData.c_str());
    RemoveDirectoryW(profile.c_str());
}
