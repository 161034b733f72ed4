#ifndef QYX_DIRECTORY_H
#define QYX_DIRECTORY_H

#include <cstdint>

#include "core/Array.h"
#include "core/Named.h"

namespace Qyx
{

class File;

// A named node of the virtual file system that owns its sub-directories and files. Both
// lists run in descending order of the names' first bytes, so lookups see "Media.rar2"
// before "CustomData.rar2" whatever the order of attaching.
class Directory : public Named
{
public:
    // A directory created with a parent attaches itself there.
    explicit Directory(const String& name = String(), Directory* parent = nullptr);
    ~Directory() override;

    // The parent's path, the name and "/"; empty for a directory with an empty name.
    String GetPath() const;

    int AttachDirectory(Directory* directory);
    int DetachDirectory(Directory* directory);
    int AttachFile(File* file);
    int DetachFile(File* file);

    // Paths are relative to this directory, with "\" or "/" between the parts.
    Directory* FindDirectory(const String& path);
    File* FindFile(const String& path);

    Directory* GetParent() const { return m_parent; }
    int32_t GetDirectoryCount() const { return m_directories.GetCount(); }
    Directory* GetDirectory(int32_t index) const { return m_directories[index]; }
    int32_t GetFileCount() const { return m_files.GetCount(); }
    File* GetFile(int32_t index) const { return m_files[index]; }

private:
    void DestroyContents();
    File* FindOwnFile(const String& name) const;
    bool IsSelfOrAncestor(const Directory* directory) const;

    Directory* m_parent;
    Array<Directory*> m_directories;
    Array<File*> m_files;
    // Set once the contents are gone, so that deleting the emptied directory logs nothing.
    bool m_destroyed;
};

}

#endif
