#ifndef QYX_TESTSUPPORT_H
#define QYX_TESTSUPPORT_H

#include <string>
#include <vector>

#include "core/Log.h"
#include "core/MessageOutput.h"
#include "core/Pointer.h"

namespace QyxTest
{

struct LogLine
{
    int level;
    std::string text;
};

// A log output that keeps every line it receives.
class CaptureOutput : public Qyx::MessageOutput
{
public:
    CaptureOutput() : Qyx::MessageOutput(Qyx::String("capture")) {}
    void Print(int level, const Qyx::String& text) override
    {
        lines.push_back(LogLine{level, std::string(text.GetText(), static_cast<size_t>(text.GetLength()))});
    }
    bool Contains(int level, const std::string& text) const;
    bool ContainsText(const std::string& text) const;
    std::vector<LogLine> lines;
};

// Registers a CaptureOutput for the length of a scope.
class ScopedLogCapture
{
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    CaptureOutput& operator*() { return *m_output; }
    CaptureOutput* operator->() { return m_output.Get(); }
    const std::vector<LogLine>& Lines() const { return m_output->lines; }
    void Clear() { m_output->lines.clear(); }

private:
    Qyx::Pointer<CaptureOutput> m_output;
};

// Folders handed to the tests by ctest.
std::string SourceDir();
std::string SharedDir();
std::string BinaryDir();
// A fresh empty folder for one test's files.
std::string MakeTempDir(const std::string& tag);

// Runs a shell command on the machine (host build only); returns its exit status.
int RunCommand(const std::string& command);

std::vector<unsigned char> ReadFileBytes(const std::string& path);
// A test's input file that must exist: when it is missing or empty the current test fails
// with a message naming the path, and the result is empty.
std::vector<unsigned char> ReadFixture(const std::string& path);
bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);

}

#endif
