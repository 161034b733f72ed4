#ifndef QYX_FILEMANAGER_H
#define QYX_FILEMANAGER_H

#include <cstdint>

#include "core/EngineFunctions.h"
#include "core/String.h"

namespace Qyx
{

class Directory;
class File;

// Owns the root of the virtual file system. Archives enter it here: the file codec that an
// archive's extension selects turns it into a directory tree, attached under the root.
class FileManager
{
public:
    static int Initialize();
    static int Terminate();
    static bool RegisterInitialize();
    static bool RegisterTerminate();

    // The archive itself is not kept; the codec copies what it needs.
    static int AttachArchive(File* archive, const String& password);
    // An archive among the program's resources (type "MEDIADATA"), attached under name.
    static int AttachResourceArchive(int32_t id, const String& name, const String& password);

    // A path relative to an archive's top directory, or a bare name anywhere below it; the
    // archives are searched in the root's order.
    static File* FindFile(const String& path);

    // Null before Initialize and after Terminate.
    static Directory* GetRoot();

private:
    static Directory* s_root;
};

// The bytes of the program's resource of type "MEDIADATA" and that id: read-only, valid
// while the program runs. 0, 1 (missing or not loadable) or 3 (null out).
int LoadResourceData(int32_t id, const uint8_t** data, uint32_t* size);

namespace
{
[[maybe_unused]] const bool g_registeredFileManager =
    FileManager::RegisterInitialize() && FileManager::RegisterTerminate();
}

}

#endif
