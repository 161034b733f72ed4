// A stand-in for the manager program in the launcher's tests. It writes, next to itself,
// "manager-started.txt" (its version and its whole command line, in UTF-8) when it starts and
// "manager-ended.txt" when it ends. KESTRIN_FAKE_MANAGER_HOLD names an event that keeps it
// running between the two until a test sets it (ten minutes at most, so that none outlives a
// run). Its own calls are the wide ones, so that it runs from any folder.
#include <string>

#include <windows.h>

namespace
{

std::wstring OwnFolder()
{
    wchar_t path[32768] = {};
    GetModuleFileNameW(nullptr, path, sizeof(path) / sizeof(path[0]));
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L'\\'));
}

std::string ToUtf8(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 1), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], size, nullptr, nullptr);
    return std::string(out.c_str());
}

// Written under another name first, so that a test that sees the file sees all of it.
void WriteRecord(const std::wstring& path, const std::string& text)
{
    const std::wstring partial = path + L".part";
    HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}

int main()
{
    const std::wstring folder = OwnFolder();
    WriteRecord(folder + L"\\manager-started.txt", std::string(FAKE_MANAGER_VERSION) + "\n" + ToUtf8(GetCommandLineW()) + "\n");

    wchar_t hold[256] = {};
    if (GetEnvironmentVariableW(L"KESTRIN_FAKE_MANAGER_HOLD", hold, sizeof(hold) / sizeof(hold[0])) > 0)
    {
        HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, hold);
        if (event)
        {
            WaitForSingleObject(event, 10 * 60 * 1000);
            CloseHandle(event);
        }
    }

    WriteRecord(folder + L"\\manager-ended.txt", std::string(FAKE_MANAGER_VERSION) + "\n");
    return 0;
}
