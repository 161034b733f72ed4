#include "core/MemoryFile.h"

#include <cstring>
#include <new>

#include "core/Log.h"
#include "core/Module.h"

namespace Qyx
{

MemoryFile::MemoryFile(const String& name)
    : File(name), m_sourceData(nullptr), m_sourceSize(0), m_ownsSource(false)
{
}

MemoryFile::~MemoryFile()
{
    // Closed by its own Close while this part still exists; then the source and the module go.
    BeginDestroy();
    ClearSource();
    m_module = nullptr;
}

int MemoryFile::Open(int32_t mode)
{
    if (IsOpen() && Close() != 0)
    {
        LogWarning("Невозможно закрыть файл [%s].", m_name.GetText());
        return 1;
    }
    m_mode = mode;
    if (mode != MODE_READ || !m_sourceData)
        return 1;

    // A file open for reading only reads: the stream reads the source itself, without a copy,
    // and never writes or frees it.
    BorrowBuffer(m_sourceData, m_sourceSize);
    m_position = 0;
    m_handle = this;
    return 0;
}

int MemoryFile::Close()
{
    if (!IsOpen())
        return 0;
    m_handle = nullptr;
    FreeBuffer();
    m_position = 0;
    m_idTable.RemoveAll();
    return 0;
}

void MemoryFile::SetSource(uint8_t* data, uint32_t size)
{
    // An open file reads its source itself: it closes before the source goes.
    Close();
    ClearSource();
    m_sourceData = data;
    m_sourceSize = data ? size : 0;
    m_ownsSource = true;
}

void MemoryFile::BorrowSource(const uint8_t* data, uint32_t size)
{
    Close();
    ClearSource();
    m_sourceData = const_cast<uint8_t*>(data);
    m_sourceSize = data ? size : 0;
    m_ownsSource = false;
}

void MemoryFile::ClearSource()
{
    if (m_ownsSource)
        delete[] m_sourceData;
    m_sourceData = nullptr;
    m_sourceSize = 0;
    m_ownsSource = false;
}

void MemoryFile::SetModule(Module* module)
{
    m_module = module;
}

Module* MemoryFile::GetModule() const
{
    return m_module;
}

}
