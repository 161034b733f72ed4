/*
 * Keeps the table of codecs by name and picks one for a file by kind and extension. LoadCodec
 * returns a codec already in the table, or finds the module of that name, has its CreateCodec make
 * the object and passes it to RegisterCodec. The table exists between Initialize and Terminate;
 * outside that span lookups give null and registration is refused. Pointers handed out are plain
 * ones, while the table's entry holds the reference.
 */
#include "core/CodecManager.h"

#include <new>

#include "core/File.h"
#include "core/Log.h"
#include "core/ModuleManager.h"

namespace Qyx
{

CodecTable* CodecManager::s_codecs = nullptr;

// The constant in the header calls this from every source file that includes it. The local flag is
// shared by those calls, so the helper can tell the first from the repeats.
bool CodecManager::RegisterInitialize()
{
    static bool registered = false;
    return RegisterInitializeOnce(registered, "CodecManager", &CodecManager::Initialize);
}

bool CodecManager::RegisterTerminate()
{
    static bool registered = false;
    return RegisterTerminateOnce(registered, "CodecManager", &CodecManager::Terminate);
}

int CodecManager::Initialize()
{
    LogInfo("Инициализация менеджера кодеков.");
    // A repeated call keeps the existing table and the codecs in it.
    if (!s_codecs)
    {
        s_codecs = new (std::nothrow) CodecTable(HashString, 32);
        if (!s_codecs)
        {
            LogError("Недостаточно памяти для инициализации менеджера кодеков.");
            return 1;
        }
    }
    LogInfo("Менеджер кодеков инициализирован.");
    return 0;
}

int CodecManager::Terminate()
{
    LogInfo("Завершение работы менеджера кодеков.");
    CodecTable* codecs = s_codecs;
    // Cleared before the codecs are released, so a lookup made while one is being destroyed finds
    // no table instead of one half emptied.
    s_codecs = nullptr;
    if (codecs)
    {
        for (Pointer<Codec>* codec = codecs->First(); codec; codec = codecs->Next())
            *codec = nullptr;
        delete codecs;
    }
    LogInfo("Менеджер кодеков завершил работу.");
    return 0;
}

CodecTable* CodecManager::GetCodecs()
{
    return s_codecs;
}

Codec* CodecManager::FindCodec(const String& name)
{
    if (!s_codecs)
        return nullptr;
    Pointer<Codec>* codec = s_codecs->Find(name);
    return codec ? codec->Get() : nullptr;
}

Codec* CodecManager::FindCodecForFile(File* file, int32_t kind)
{
    if (!s_codecs || !file)
        return nullptr;
    // Next takes no argument, so the table itself remembers the position; the loop body must not
    // start another walk of the same table.
    for (Pointer<Codec>* codec = s_codecs->First(); codec; codec = s_codecs->Next())
    {
        if (*codec && (*codec)->GetKind() == kind && (*codec)->CanHandleFile(file) == 0)
            return *codec;
    }
    return nullptr;
}

int CodecManager::RegisterCodec(Codec* codec)
{
    if (!codec)
    {
        LogWarning("Указатель на кодек равен 0 при регистрации.");
        return 3;
    }
    if (FindCodec(codec->GetName()))
    {
        LogWarning("Кодек с именем [%s] уже зарегестрирован.", codec->GetName().GetText());
        return 1;
    }
    // As with modules: a refused insert must leave the caller's codec alive.
    bool inserted = false;
    if (s_codecs)
    {
        // Without this extra reference, the temporary Pointer could be the last holder after a
        // refused insert and would destroy the codec as it goes.
        codec->AddReference();
        inserted = s_codecs->Insert(codec->GetName(), Pointer<Codec>(codec));
        codec->DropReference();
    }
    if (!inserted)
    {
        LogWarning("Невозможно вставить кодек [%s] в таблицу кодеков.", codec->GetName().GetText());
        return 1;
    }
    return 0;
}

int CodecManager::LoadCodec(const String& name, Codec** out)
{
    if (Codec* registered = FindCodec(name))
    {
        if (out)
            *out = registered;
        return 0;
    }

    LogInfo("Загружается кодек [%s].", name.GetText());
    Module* module = ModuleManager::FindModule(name);
    if (!module)
    {
        LogError("Не найден модуль для кодека [%s].", name.GetText());
        return 3;
    }
    CreateCodecFunction create = nullptr;
    if (module->GetFunction(&create, String("CreateCodec")) != 0 || !create)
    {
        LogError("В модуле не найдена функция создания кодека [%s].", name.GetText());
        return 3;
    }
    Codec* codec = nullptr;
    if (create(&codec) != 0 || !codec)
    {
        LogError("Создание кодека [%s] неудачно.", name.GetText());
        return 1;
    }

    // Held here until registered, so a refused codec is destroyed and never half kept.
    Pointer<Codec> held(codec);
    // Set before registration, so a codec in the table already holds the module its code comes
    // from.
    codec->SetModule(module);
    if (RegisterCodec(codec) != 0)
    {
        LogError("Невозможно зарегестрировать кодек [%s].", name.GetText());
        return 1;
    }
    // On success the table's reference outlives held, so the pointer stays valid after the return.
    // On failure out is left unwritten.
    if (out)
        *out = codec;
    return 0;
}

}
