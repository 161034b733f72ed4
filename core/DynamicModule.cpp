/*
 * Loads a library out of the virtual file system and wraps it as a module. LoadDynamicModule finds
 * the file, copies its bytes to a temporary file, opens that with the system loader and hands the
 * module to the caller, who owns it. The module's handle tells whether a library is loaded: symbol
 * lookup fails without it, and unloading and the destructor then have nothing to free.
 */
#include "core/DynamicModule.h"

#include <new>

#include "core/File.h"
#include "core/FileManager.h"
#include "core/Log.h"

namespace Qyx
{

DynamicModule::DynamicModule(const String& name)
    : Module(name), m_handle(nullptr)
{
}

DynamicModule::~DynamicModule()
{
    // Without a library there is no "Shutdown" to run: its load failed, or it was unloaded.
    if (!m_handle)
        return;
    // The shutdown code lives in the library, so it must run before the unload. Here GetSymbol
    // still resolves to this class, which would no longer hold in the base destructor.
    RunShutdown();
    if (UnloadDynamicModule(this) != 0)
        LogError("Невозможно выгрузить динамический модуль [%s].", m_name.GetText());
}

int DynamicModule::GetSymbol(ModuleSymbol* out, const String& name)
{
    return GetDynamicSymbol(out, this, name);
}

int LoadDynamicModule(DynamicModule** out, const String& name)
{
    if (!out)
    {
        LogWarning("Указатель на модуль [%s] равен 0.", name.GetText());
        return 3;
    }
    LogInfo("Загружается модуль [%s].", name.GetText());

    String fileName = name + ".dll";
    File* file = FileManager::FindFile(fileName);
    if (!file)
    {
        LogWarning("Не найден файл модуля [%s].", fileName.GetText());
        return 3;
    }

    DynamicModule* module = new (std::nothrow) DynamicModule(name);
    if (!module)
    {
        LogWarning("Недостаточно памяти для создания модуля [%s].", name.GetText());
        return 2;
    }

    // The loader gets a private copy at an absolute path; the file's virtual path would be
    // looked for in the current folder and along the search path.
    String path;
    // Starts as a failure, so that a file that cannot be opened ends like a failed copy.
    int written = 1;
    if (file->Open(File::MODE_READ) == 0)
    {
        written = WriteTemporaryLibrary(file->GetBuffer(), file->GetLength(), path);
        file->Close();
        if (written != 0)
            LogWarning("Невозможно создать временный файл модуля [%s].", fileName.GetText());
    }
    LibraryHandle handle = written == 0 ? OpenLibrary(path) : nullptr;
    if (!handle)
    {
        if (written == 0)
            DeleteTemporaryLibrary(path);
        // The handle is still null, so the destructor neither runs "Shutdown" nor unloads
        // anything.
        delete module;
        LogWarning("Загрузка модуля [%s] неудачна.", name.GetText());
        return 1;
    }

    module->m_handle = handle;
    module->m_libraryPath = path;
    *out = module;
    return 0;
}

int UnloadDynamicModule(DynamicModule* module)
{
    if (!module)
    {
        LogWarning("Указатель на выгружаемый модуль равен 0.");
        return 3;
    }
    LogInfo("Выгружается модуль [%s].", module->GetName().GetText());
    if (!module->m_handle)
        return 0;
    // When the loader refuses, handle and path stay, so the unload can be tried again.
    if (!CloseLibrary(module->m_handle))
    {
        LogWarning("Выгрузка модуля [%s] неудачна.", module->GetName().GetText());
        return 1;
    }
    module->m_handle = nullptr;
    // Only now can the copy go: Windows will not delete the file of a loaded library. A failed
    // delete is logged, but the unload still counts as done.
    if (!DeleteTemporaryLibrary(module->m_libraryPath))
        LogWarning("Невозможно удалить временный файл модуля [%s].", module->m_libraryPath.GetText());
    module->m_libraryPath = String();
    return 0;
}

int GetDynamicSymbol(ModuleSymbol* out, DynamicModule* module, const String& name)
{
    if (!out || !module || !module->GetHandle())
    {
        LogWarning("Указатель при поиске символа [%s] равен 0.", name.GetText());
        return 3;
    }
    *out = FindLibrarySymbol(module->GetHandle(), name);
    if (!*out)
    {
        LogWarning("Символ [%s] не найден в модуле [%s].", name.GetText(), module->GetName().GetText());
        return 1;
    }
    return 0;
}

}
