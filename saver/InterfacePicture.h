#ifndef QYX_INTERFACEPICTURE_H
#define QYX_INTERFACEPICTURE_H

#include <windows.h>

namespace Qyx
{

// A picture of the interface archive ("CustomData.rar2") drawn into a window. The platform
// loads bitmaps from files only, so the picture's bytes go to a temporary file first; one
// file per picture serves every paint and is deleted with the object.
class InterfacePicture
{
public:
    explicit InterfacePicture(const char* name);
    ~InterfacePicture();

    // Draws the picture stretched over target's client area through dc, a paint context of
    // target. Nothing is drawn when the picture cannot be found or loaded.
    void Paint(HWND target, HDC dc);

    // The temporary file, empty until the first paint found the picture.
    const char* GetPath() const { return m_path; }

    // The member's bytes written to a new file in the temporary folder (prefix "NEW"); its
    // path goes to path (MAX_PATH bytes). False, with path empty, when it is not found.
    static bool WriteTemporaryFile(const char* name, char* path);
    // The bitmap file at path stretched over target's client area through dc.
    static void DrawFile(const char* path, HWND target, HDC dc);

private:
    InterfacePicture(const InterfacePicture&) = delete;
    InterfacePicture& operator=(const InterfacePicture&) = delete;

    const char* m_name;
    char m_path[MAX_PATH];
};

}

#endif
