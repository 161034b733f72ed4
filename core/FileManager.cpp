/*
 * Mounts archives as directories under one root and finds files in them. AttachArchive picks a
 * codec, lets it build a directory tree and hangs that under the root; AttachResourceArchive does
 * the same for an archive embedded in the program. The root is shared static state that exists
 * between Initialize and Terminate; outside that span attaching fails and FindFile returns null.
 */
#include "core/FileManager.h"

#include <new>

#include "core/CodecManager.h"
#include "core/Directory.h"
#include "core/FileCodec.h"
#include "core/Log.h"
#include "core/MemoryFile.h"
#include "core/ProgramResource.h"

namespace Qyx
{

Directory* FileManager::s_root = nullptr;

bool FileManager::RegisterInitialize()
{
    static bool registered = false;
    return RegisterInitializeOnce(registered, "FileManager", &FileManager::Initialize);
}

bool FileManager::RegisterTerminate()
{
    static bool registered = false;
    return RegisterTerminateOnce(registered, "FileManager", &FileManager::Terminate);
}

int FileManager::Initialize()
{
    LogInfo("Инициализация менеджера файлов.");
    // A root that already exists is kept with its archives, so a repeated call loses nothing.
    if (!s_root)
    {
        s_root = new (std::nothrow) Directory(String(), nullptr);
        if (!s_root)
        {
            LogError("Недостаточно памяти для инициализации менеджера файлов.");
            return 1;
        }
    }
    LogInfo("Менеджер файлов инициализирован.");
    return 0;
}

int FileManager::Terminate()
{
    LogInfo("Завершение работы менеджера файлов.");
    Directory* root = s_root;
    // Cleared before the delete, so that code run by the destructors finds no root rather than a
    // half-destroyed tree.
    s_root = nullptr;
    delete root;
    LogInfo("Менеджер файлов завершил работу.");
    return 0;
}

Directory* FileManager::GetRoot()
{
    return s_root;
}

int FileManager::AttachArchive(File* archive, const String& password)
{
    if (!archive)
    {
        LogWarning("Указатель на архив равен 0.");
        return 3;
    }
    if (!s_root)
    {
        LogError("Менеджер файлов не инициализирован.");
        return 1;
    }

    // Only a file codec may be handed an archive: an image or scene codec that lists the
    // same extension has another Load.
    Codec* found = CodecManager::FindCodecForFile(archive, CODEC_FILE);
    // The cast of a null result is null too, so a missing codec and one of the wrong kind both end
    // in 3.
    FileCodec* codec = dynamic_cast<FileCodec*>(found);
    if (!codec)
    {
        LogWarning("Не найден кодек для архива [%s].", archive->GetName().GetText());
        return 3;
    }

    Directory* directory = nullptr;
    int result = codec->Load(archive, &directory, &password);
    if (result != 0)
    {
        LogError("Невозможно загрузить директорию из архива [%s].", archive->GetName().GetText());
        return result;
    }
    if (!directory)
    {
        LogError("Невозможно загрузить директорию из архива [%s].", archive->GetName().GetText());
        return 1;
    }
    if (s_root->AttachDirectory(directory) != 0)
    {
        LogError("Невозможно подсоединить директорию [%s] к корню.", directory->GetName().GetText());
        // The tree belongs to this method until the root takes it, so a refused attach must delete
        // it.
        delete directory;
        return 1;
    }
    return 0;
}

int FileManager::AttachResourceArchive(int32_t id, const String& name, const String& password)
{
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    int result = LoadResourceData(id, &data, &size);
    if (result != 0)
    {
        LogWarning("Невозможно прочитать ресурс ID[%d] Имя[%s].", id, name.GetText());
        return result;
    }

    MemoryFile* file = new (std::nothrow) MemoryFile(name);
    if (!file)
    {
        LogError("Недостаточно памяти для создания виртуального файла.");
        return 2;
    }
    // The resource memory belongs to the platform: borrowed for the attach, never freed.
    file->BorrowSource(data, size);
    result = AttachArchive(file, password);
    // The file lives only for the attach, whatever its result, so the tree built by the codec must
    // not keep a pointer to it.
    file->ClearSource();
    delete file;
    return result;
}

// The path is tried relative to each child of the root, so it does not name the archive, and the
// first match wins: a file in "Media.rar2" hides one with the same path in "CustomData.rar2".
// Files attached directly to the root are not searched.
File* FileManager::FindFile(const String& path)
{
    if (!s_root)
        return nullptr;
    for (int32_t i = 0; i < s_root->GetDirectoryCount(); ++i)
    {
        if (File* file = s_root->GetDirectory(i)->FindFile(path))
            return file;
    }
    return nullptr;
}

int LoadResourceData(int32_t id, const uint8_t** data, uint32_t* size)
{
    if (!data || !size)
    {
        LogError("Указатель на данные ресурса равен 0.");
        return 3;
    }
    int found = FindProgramResource(id, data, size);
    if (found == RESOURCE_MISSING)
    {
        LogError("Невозможно найти ресурс ID[%d].", id);
        return 1;
    }
    if (found != RESOURCE_FOUND)
    {
        LogError("Невозможно загрузить ресурс ID[%d].", id);
        return 1;
    }
    return 0;
}

}
