#ifndef QYX_FILE_H
#define QYX_FILE_H

#include <cstdint>

#include "core/Named.h"
#include "core/Stream.h"

namespace Qyx
{

class Directory;

// A whole-file stream: reading loads everything at open, writing collects everything and
// writes it at close. A file without a parent is a disk file opened by its name; a file in a
// directory is reached through the virtual file system.
class File : public Stream, public Named
{
public:
    enum Mode
    {
        MODE_READ = 0,
        MODE_WRITE = 1,
        MODE_APPEND = 2
    };

    explicit File(const String& name = String());
    ~File() override;

    uint32_t GetSize() override;
    int Write(const void* data, uint32_t count) override;
    int Read(void* data, uint32_t count) override;
    virtual int Open(int32_t mode);
    virtual int Close();

    // The parent directory's path and the name, or the name alone without a parent.
    String GetFullPath() const;
    // The text after the last "."; empty when there is none or the name ends with it.
    String GetExtension() const;

    Directory* GetParent() const { return m_parent; }
    int32_t GetMode() const { return m_mode; }
    bool IsOpen() const { return m_handle != nullptr; }

protected:
    // The first part of destruction (log, close by the file's own kind, detach), run by the
    // most-derived destructor while its Close is still reachable.
    void BeginDestroy();

    int32_t m_mode;
    // A C-runtime FILE for disk files; memory files keep a marker here while open.
    void* m_handle;
    Directory* m_parent;

private:
    friend class Directory;

    void ForceClose();

    bool m_destroying;
};

}

#endif
