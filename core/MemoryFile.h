#ifndef QYX_MEMORYFILE_H
#define QYX_MEMORYFILE_H

#include <cstdint>

#include "core/File.h"
#include "core/Pointer.h"

namespace Qyx
{

class Module;

// A read-only file over a block of memory (an archive member, a resource). Each open gives
// the stream a private copy, so reading never changes the source.
class MemoryFile : public File
{
public:
    explicit MemoryFile(const String& name = String());
    ~MemoryFile() override;

    int Open(int32_t mode) override;
    int Close() override;

    // Hands the file a block allocated with new uint8_t[]; the file frees it. A block held
    // before is freed first.
    void SetSource(uint8_t* data, uint32_t size);
    // Points the file at memory it does not own (a resource of the program); ClearSource
    // must let go of it before the owner does.
    void BorrowSource(const uint8_t* data, uint32_t size);
    // Drops the source: an owned block is freed, a borrowed one forgotten.
    void ClearSource();

    const uint8_t* GetSourceData() const { return m_sourceData; }
    uint32_t GetSourceSize() const { return m_sourceSize; }

    // The module whose codec made the file; held so that its code stays loaded.
    void SetModule(Module* module);
    Module* GetModule() const;

private:
    uint8_t* m_sourceData;
    uint32_t m_sourceSize;
    bool m_ownsSource;
    Pointer<Module> m_module;
};

}

#endif
