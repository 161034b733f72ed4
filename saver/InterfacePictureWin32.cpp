/*
 * Copies a picture from the file manager into a temporary file and draws that file into a window.
 * Paint writes the file once and then hands its path to DrawFile, which loads and frees a bitmap
 * on every call. The path is the state that links them: while it is empty there is nothing to draw
 * from and nothing for the destructor to delete.
 */
#include "saver/InterfacePicture.h"

#include <cstdint>
#include <vector>
#include "core/File.h"
#include "core/FileManager.h"
#include "core/String.h"

namespace Qyx
{

InterfacePicture::InterfacePicture(const char* name) : m_name(name)
{
    m_path[0] = 0;
}

InterfacePicture::~InterfacePicture()
{
    if (m_path[0])
        DeleteFileA(m_path);
}

void InterfacePicture::Paint(HWND target, HDC dc)
{
    if (!m_path[0] && !WriteTemporaryFile(m_name, m_path))
        return;
    DrawFile(m_path, target, dc);
}

bool InterfacePicture::WriteTemporaryFile(const char* name, char* path)
{
    path[0] = 0;
    File* file = FileManager::FindFile(String(name));
    if (!file || file->Open(File::MODE_READ) != 0)
        return false;
    uint32_t size = file->GetSize();
    // At least one byte, so that data() points at real storage for an empty picture too.
    std::vector<uint8_t> bytes(size > 0 ? size : 1);
    bool read = size == 0 || file->Read(bytes.data(), size) == 0;
    file->Close();
    if (!read)
        return false;

    // GetTempFileName creates the file under a name of its own, so no one can have put
    // anything there first.
    char folder[MAX_PATH];
    DWORD length = GetTempPathA(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH || GetTempFileNameA(folder, "NEW", 0, path) == 0)
    {
        path[0] = 0;
        return false;
    }
    // GetTempFileNameA, given 0, has already created the file, so it is opened as an existing one.
    HANDLE out = CreateFileA(path, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    DWORD written = 0;
    bool ok = out != INVALID_HANDLE_VALUE && WriteFile(out, bytes.data(), size, &written, nullptr) && written == size;
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    if (!ok)
    {
        // Runs after CloseHandle, because the file was opened without sharing. With the path empty
        // again, the next Paint makes a new attempt.
        DeleteFileA(path);
        path[0] = 0;
    }
    return ok;
}

void InterfacePicture::DrawFile(const char* path, HWND target, HDC dc)
{
    RECT client = {};
    if (!path || !path[0] || !GetClientRect(target, &client))
        return;
    int width = client.right - client.left;
    int height = client.bottom - client.top;
    if (width <= 0 || height <= 0)
        return;
    // The stretching happens here, at load time, so the BitBlt below copies pixel for pixel.
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, path, IMAGE_BITMAP, width, height, LR_LOADFROMFILE));
    if (!bitmap)
        return;
    HDC memory = CreateCompatibleDC(dc);
    if (memory)
    {
        HGDIOBJ previous = SelectObject(memory, bitmap);
        BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
        // A bitmap still selected into a device context cannot be deleted, so the old one goes
        // back first.
        SelectObject(memory, previous);
        DeleteDC(memory);
    }
    DeleteObject(bitmap);
}

}
