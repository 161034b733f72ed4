// A stand-in for the manager program in the launcher's tests. It writes, next to itself,
// "manager-started.txt" (its version and its whole command line) when it starts and
// "manager-ended.txt" when it ends; KESTRIN_FAKE_MANAGER_SLEEP_MS keeps it running between the two.
#include <cstdlib>
#include <string>

#include <windows.h>

namespace
{

std::string OwnFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of('\\'));
}

// Written under another name first, so that a test that sees the file sees all of it.
void WriteRecord(const std::string& path, const std::string& text)
{
    const std::string partial = path + ".part";
    HANDLE file = CreateFileA(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    MoveFileExA(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}

int main()
{
    const std::string folder = OwnFolder();
    WriteRecord(folder + "\\manager-started.txt", std::string(FAKE_MANAGER_VERSION) + "\n" + GetCommandLineA() + "\n");

    char sleep[32] = {};
    if (GetEnvironmentVariableA("KESTRIN_FAKE_MANAGER_SLEEP_MS", sleep, sizeof(sleep)) > 0)
        Sleep(static_cast<DWORD>(std::strtoul(sleep, nullptr, 10)));

    WriteRecord(folder + "\\manager-ended.txt", std::string(FAKE_MANAGER_VERSION) + "\n");
    return 0;
}
