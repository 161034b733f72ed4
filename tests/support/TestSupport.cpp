/*
 * Helpers for tests that read the engine's log, find the build's folders, run shell commands and
 * handle files as whole byte vectors. A log capture registers its output on construction and
 * unregisters it on destruction, so it must be alive during the calls whose lines a test wants. A
 * file that cannot be opened reads as an empty vector, and only ReadFixture turns that into a test
 * failure.
 */
#include "tests/support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <direct.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace QyxTest
{

bool CaptureOutput::Contains(int level, const std::string& text) const
{
    for (const LogLine& line : lines)
    {
        // The whole line must match, not a part of it.
        if (line.level == level && line.text == text)
            return true;
    }
    return false;
}

bool CaptureOutput::ContainsText(const std::string& text) const
{
    for (const LogLine& line : lines)
    {
        if (line.text == text)
            return true;
    }
    return false;
}

ScopedLogCapture::ScopedLogCapture()
    : m_output(new CaptureOutput)
{
    Qyx::RegisterMessageOutput(m_output.Get());
    // Drops whatever was printed during registration.
    m_output->lines.clear();
}

ScopedLogCapture::~ScopedLogCapture()
{
    Qyx::UnregisterMessageOutput(m_output.Get());
}

static std::string Env(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset.
    return value && *value ? value : fallback;
}

std::string SourceDir() { return Env("QYX_SOURCE_DIR", "."); }
std::string SharedDir() { return Env("QYX_SHARED_DIR", "../shared"); }
std::string BinaryDir() { return Env("QYX_BINARY_DIR", "."); }

std::string MakeTempDir(const std::string& tag)
{
    // Process ids come round again (under Wine within minutes), and an earlier run's folder
    // may still be there: the next number is taken until a folder is new.
    static int counter = 0;
    std::string dir;
    for (int attempt = 0; attempt < 10000; ++attempt)
    {
#ifdef _WIN32
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        dir = std::string(base) + "qyxtest-" + tag + "-" + std::to_string(GetCurrentProcessId()) + "-"
            + std::to_string(counter++);
        if (_mkdir(dir.c_str()) == 0)
            break;
#else
        dir = "/tmp/qyxtest-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        // mkdir fails on an existing name, so success means this call made the folder.
        if (mkdir(dir.c_str(), 0700) == 0)
            break;
#endif
    }
    return dir;
}

int RunCommand(const std::string& command)
{
    // On POSIX this is a wait status: exit code 1 arrives as 256, so compare it only with 0.
    return std::system(command.c_str());
}

std::vector<unsigned char> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<unsigned char> ReadFixture(const std::string& path)
{
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    if (bytes.empty())
        ADD_FAILURE() << "missing or empty test data file: " << path;
    return bytes;
}

bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    // After a failed open this writes nothing, and the stream converts to false below.
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}
