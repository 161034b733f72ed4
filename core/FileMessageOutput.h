#ifndef QYX_FILEMESSAGEOUTPUT_H
#define QYX_FILEMESSAGEOUTPUT_H

#include <cstdio>

#include "core/MessageOutput.h"

namespace Qyx
{

// Writes one line per message to a text file, truncated when opened and not flushed per
// line. A file that cannot be opened leaves the output silent.
class FileMessageOutput : public MessageOutput
{
public:
    FileMessageOutput(const String& fileName, const String& name);
    // Takes over a file opened for writing elsewhere (by a path the C library's 8-bit names
    // cannot reach); null leaves the output silent.
    FileMessageOutput(std::FILE* file, const String& name);
    ~FileMessageOutput() override;

    void Print(int level, const String& text) override;

    bool IsOpen() const { return m_file != nullptr; }

private:
    FILE* m_file;
};

}

#endif
