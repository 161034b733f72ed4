#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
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

std::string LogPath()
{
    char folder[MAX_PATH] = {0};
    if (SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, folder) != S_OK)
        return std::string();
    return std::string(folder) + "\\VASMOREL Studio\\QyxLog.txt";
}

std::vector<std::string> LogLines()
{
    std::ifstream in(LogPath(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

int Count(const std::vector<std::string>& lines, const std::string& line)
{
    int n = 0;
    for (const std::string& l : lines)
        n += l == line ? 1 : 0;
    return n;
}

// The program started with the switch; its process handle, or null.
HANDLE Start(const std::string& arguments)
{
    std::string program = QYX_VELLMORA_EXE;
    std::string line = "\"" + program + "\" " + arguments;
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(program.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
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

// Whether the system believes a screensaver runs. Wine keeps the flag in a volatile key and
// each process caches what it read first, so the key is read directly where it exists.
bool ScreensaverRunning()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\Temporary System Parameters\\Control Panel\\Desktop", 0,
                      KEY_READ, &key) == ERROR_SUCCESS)
    {
        char value[16] = {0};
        DWORD size = sizeof(value) - 1;
        LONG result = RegQueryValueExA(key, "WINE_ScreenSaverRunning", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
        RegCloseKey(key);
        if (result == ERROR_SUCCESS)
            return value[0] == '1';
    }
    BOOL running = FALSE;
    SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
    return running != FALSE;
}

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
        RegDeleteKeyA(HKEY_CURRENT_USER, ProgramKeyPath);
        ClearScreensaverRunning();
    }
    void TearDown() override { RegDeleteKeyA(HKEY_CURRENT_USER, ProgramKeyPath); }
};

}

TEST_F(ProgramTest, NothingModeLogsItsSettingsAndStartsNoEngine)
{
    ASSERT_EQ(RunProgram("/a"), 0u);
    std::vector<std::string> lines = LogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "INFO. Объект вывода сообщений зарегестрирован. [" + LogPath() + "]");
    EXPECT_EQ(Count(lines, "INFO. Режим скринсейвера 4."), 1);
    EXPECT_EQ(Count(lines, "INFO. Первый запуск скринсейвера. Запись параметров по-умолчанию в реестр..."), 1);
    EXPECT_EQ(Count(lines, "INFO. Сейвер создан."), 1);
    EXPECT_EQ(Count(lines, "INFO. Работа скринсейвера завершена корректно."), 1);
    EXPECT_EQ(Count(lines, "INFO. Инициализация движка v.0.1.2:"), 0);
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

TEST_F(ProgramTest, APreviewWithoutHostWindowFailsAndStillCloses)
{
    ASSERT_EQ(RunProgram("/p"), 0u);
    std::vector<std::string> lines = LogLines();
    EXPECT_EQ(Count(lines, "ERROR. Невозможно создать окна скринсейвера."), 1);
    EXPECT_EQ(Count(lines, "ERROR. Невозможно создать скринсейвер."), 1);
    EXPECT_EQ(Count(lines, "INFO. Сейвер создан."), 0);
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
        DWORD size = sizeof(data) - sizeof(wchar_t);
        m_had = RegQueryValueExW(key, L"AppData", nullptr, &m_type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS;
        if (m_had)
            m_previous.assign(data);
        RegSetValueExW(key, L"AppData", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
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

    static std::wstring Wide(const char* text) { return std::wstring(text, text + std::char_traits<char>::length(text)); }

private:
    bool m_had = false;
    DWORD m_type = REG_EXPAND_SZ;
    std::wstring m_previous;
};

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
    GetTempPathW(MAX_PATH, temp);
    // "Йожик": a Cyrillic user name.
    std::wstring profile = std::wstring(temp) + L"qyxtest-\u0419\u043e\u0436\u0438\u043a-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(profile.c_str(), nullptr);
    const std::wstring appData = profile + L"\\AppData";
    CreateDirectoryW(appData.c_str(), nullptr);
    const std::wstring log = appData + L"\\VASMOREL Studio\\QyxLog.txt";
    DeleteFileW(log.c_str());
    {
        ScopedAppDataFolder redirect(appData);
        ASSERT_EQ(RunProgram("/a"), 0u);
    }
    std::FILE* file = _wfopen(log.c_str(), L"rb");
    ASSERT_NE(file, nullptr) << "no log under the profile folder";
    std::string text;
    char block[4096];
    size_t read = 0;
    while ((read = std::fread(block, 1, sizeof(block), file)) > 0)
        text.append(block, read);
    std::fclose(file);
    const std::string first = "INFO. Объект вывода сообщений зарегестрирован. [" + AnsiText(log) + "]";
    EXPECT_EQ(text.compare(0, first.size(), first), 0) << text.substr(0, 200);
    EXPECT_NE(text.find("INFO. Конец лога."), std::string::npos);

    DeleteFileW(log.c_str());
    RemoveDirectoryW((appData + L"\\VASMOREL Studio").c_str());
    RemoveDirectoryW(appData.c_str());
    RemoveDirectoryW(profile.c_str());
}
