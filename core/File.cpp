/*
 * Reads and writes whole files through a memory buffer. Open in read mode loads the full content,
 * and reads are then served from the buffer; in write and append mode data gathers in the buffer
 * and reaches the disk in Close. A non-null m_handle marks the file as open, and Open first closes
 * whatever is still open. Destruction closes the file, detaches it from its parent directory and
 * drops a handle that Close left behind.
 */
#include "core/File.h"

#include <cstdio>
#include <new>

#include "core/Directory.h"
#include "core/Log.h"

namespace Qyx
{

File::File(const String& name)
    : Stream(0, 1024), Named(name), m_mode(MODE_READ), m_handle(nullptr), m_parent(nullptr),
      m_destroying(false)
{
}

File::~File()
{
    // A derived destructor may have done this already, while its own Close was still reachable;
    // the flag then makes this call return at once.
    BeginDestroy();
    ForceClose();
}

void File::BeginDestroy()
{
    if (m_destroying)
        return;
    m_destroying = true;
    LogInfo("Удаляется файл [%s].", m_name.GetText());
    if (IsOpen())
        Close();
    if (m_parent && m_parent->DetachFile(this) != 0)
        LogWarning("Невозможно отсоединить файл [%s] от родительской директории.", m_name.GetText());
}

// Lets go of a disk handle whose close failed, so that it is not leaked; the data that could
// not be written is lost either way.
void File::ForceClose()
{
    if (!m_handle)
        return;
    std::fclose(static_cast<std::FILE*>(m_handle));
    m_handle = nullptr;
    FreeBuffer();
    m_position = 0;
    m_idTable.RemoveAll();
}

// While the file is open for writing, the size is what has been gathered so far; in append mode
// the bytes already on disk are not counted. For a closed file the whole content is loaded and
// dropped again to learn its length, and 0 can mean failure as well as an empty file.
uint32_t File::GetSize()
{
    if (IsOpen())
        return m_mode == MODE_READ ? m_length : m_position;
    if (Open(MODE_READ) != 0)
    {
        LogWarning("Файл [%s] не может быть открыть для чтения.", m_name.GetText());
        return 0;
    }
    uint32_t size = m_length;
    if (Close() != 0)
    {
        LogWarning("Файл [%s] не может быть закрыт.", m_name.GetText());
        return 0;
    }
    return size;
}

int File::Write(const void* data, uint32_t count)
{
    if (!IsOpen())
    {
        LogWarning("Запись в закрытый файл [%s].", GetFullPath().GetText());
        return 1;
    }
    if (m_mode == MODE_READ)
    {
        LogWarning("Запись в файл [%s], открытый для чтения.", GetFullPath().GetText());
        return 1;
    }
    return Stream::Write(data, count);
}

int File::Read(void* data, uint32_t count)
{
    if (!IsOpen())
    {
        LogWarning("Чтение из закрытого файла [%s].", GetFullPath().GetText());
        return 1;
    }
    if (m_mode != MODE_READ)
    {
        LogWarning("Чтение из файла [%s], открытого для записи.", GetFullPath().GetText());
        return 1;
    }
    return Stream::Read(data, count);
}

int File::Open(int32_t mode)
{
    if (IsOpen() && Close() != 0)
    {
        LogWarning("Невозможно закрыть файл [%s].", m_name.GetText());
        // A close that failed leaves the handle set, so it is dropped by force before the members
        // are reused.
        ForceClose();
    }

    m_mode = mode;
    const char* modeText = mode == MODE_WRITE ? "wb" : (mode == MODE_APPEND ? "ab" : "rb");
    String path = GetFullPath();
    std::FILE* handle = std::fopen(path.GetText(), modeText);
    if (!handle)
    {
        LogWarning("Невозможно открыть файл [%s].", path.GetText());
        return 1;
    }

    FreeBuffer();
    if (mode != MODE_WRITE && mode != MODE_APPEND)
    {
        // The whole file is read at once; a file beyond 32-bit sizes cannot be a stream.
        long size = -1;
        if (std::fseek(handle, 0, SEEK_END) == 0)
            size = std::ftell(handle);
        if (size < 0 || static_cast<unsigned long>(size) > 0xFFFFFFFFul || std::fseek(handle, 0, SEEK_SET) != 0)
        {
            std::fclose(handle);
            LogWarning("Невозможно открыть файл [%s].", path.GetText());
            return 1;
        }
        uint32_t length = static_cast<uint32_t>(size);
        // An empty file still gets a buffer, so that reading nothing from it succeeds.
        uint8_t* buffer = new (std::nothrow) uint8_t[length > 0 ? length : 1];
        if (!buffer)
        {
            std::fclose(handle);
            LogWarning("Недостаточно памяти для открытия файла [%s].", m_name.GetText());
            return 2;
        }
        if (length > 0 && std::fread(buffer, 1, length, handle) != length)
        {
            delete[] buffer;
            std::fclose(handle);
            LogWarning("Невозможно открыть файл [%s].", path.GetText());
            return 1;
        }
        SetBuffer(buffer, length);
    }

    // Set last, so that every earlier failure leaves the file closed.
    m_handle = handle;
    m_position = 0;
    m_idTable.RemoveAll();
    return 0;
}

int File::Close()
{
    if (!m_handle)
        return 0;
    std::FILE* handle = static_cast<std::FILE*>(m_handle);
    if (m_mode == MODE_WRITE || m_mode == MODE_APPEND)
    {
        // A flush that fails loses data as surely as a short write does.
        bool written = m_position == 0 || std::fwrite(m_buffer, 1, m_position, handle) == m_position;
        if (!written || std::fflush(handle) != 0)
        {
            LogWarning("В файл [%s] записаны не все данные.", GetFullPath().GetText());
            // Handle and buffer stay as they are, so IsOpen is still true and ForceClose can
            // release them later.
            return 1;
        }
    }
    std::fclose(handle);
    m_handle = nullptr;
    FreeBuffer();
    m_position = 0;
    m_idTable.RemoveAll();
    return 0;
}

// A directory's path ends in "/", so "a.txt" in "Media" below an unnamed root becomes
// "Media/a.txt".
String File::GetFullPath() const
{
    if (!m_parent)
        return m_name;
    return m_parent->GetPath() + m_name;
}

String File::GetExtension() const
{
    const char* text = m_name.GetText();
    int32_t length = m_name.GetLength();
    // Searches from the end for the last dot: "Media.rar2" has 10 characters and its dot at 5, so
    // the 4 characters from 6 on are taken, "rar2". For "name." the count is 0.
    for (int32_t i = length - 1; i >= 0; --i)
    {
        if (text[i] == '.')
            return m_name.Substring(i + 1, length - i - 1);
    }
    return String();
}

}
