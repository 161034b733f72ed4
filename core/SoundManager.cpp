/*
 * Loads the audio library at engine start and fills the global function pointers through which the
 * rest of the program calls it. Initialize takes the bytes through a platform table, writes them
 * to a temporary file, loads that, binds the functions and checks the version before opening a
 * device. Each failure up to the version check undoes the steps already taken and returns 1; a
 * missing device does not stop the start. Terminate frees the library, then unloads it and deletes
 * the file. The state is static and has no locking.
 */
#include "core/SoundManager.h"

#include "core/Log.h"
#include "core/SoundLibraryPlatform.h"

namespace Qyx
{

// A function added here also needs its lines in BindFunctions and ClearFunctions, or it stays null
// after loading or dangles after unloading.
AudioGetVersionFunction BASS_GetVersion = nullptr;
AudioInitFunction BASS_Init = nullptr;
AudioGetDeviceFunction BASS_GetDevice = nullptr;
AudioGetDeviceDescriptionFunction BASS_GetDeviceDescription = nullptr;
AudioErrorGetCodeFunction BASS_ErrorGetCode = nullptr;
AudioSet3DFactorsFunction BASS_Set3DFactors = nullptr;
AudioApply3DFunction BASS_Apply3D = nullptr;
AudioSet3DPositionFunction BASS_Set3DPosition = nullptr;
AudioStreamCreateFileFunction BASS_StreamCreateFile = nullptr;
AudioStreamFreeFunction BASS_StreamFree = nullptr;
AudioChannelSetFlagsFunction BASS_ChannelSetFlags = nullptr;
AudioChannelSet3DAttributesFunction BASS_ChannelSet3DAttributes = nullptr;
AudioChannelSet3DPositionFunction BASS_ChannelSet3DPosition = nullptr;
AudioChannelPlayFunction BASS_ChannelPlay = nullptr;
AudioChannelStopFunction BASS_ChannelStop = nullptr;
AudioChannelIsActiveFunction BASS_ChannelIsActive = nullptr;
AudioChannelSetAttributesFunction BASS_ChannelSetAttributes = nullptr;
AudioSetConfigFunction BASS_SetConfig = nullptr;
AudioFreeFunction BASS_Free = nullptr;

namespace
{

const uint32_t OUTPUT_FREQUENCY = 44100;

// Null selects the system's calls.
const SoundLibraryPlatform* s_platform = nullptr;
// The calls that loaded the library also unload it, whatever SetPlatform did since.
const SoundLibraryPlatform* s_loadedBy = nullptr;
// Non-null exactly while a library is loaded; Initialize and Terminate both decide by it.
void* s_library = nullptr;
// An empty string means there is no file to delete.
char s_fileName[SOUND_LIBRARY_PATH_SIZE] = "";

const SoundLibraryPlatform& Platform()
{
    return s_platform ? *s_platform : GetSystemSoundLibraryPlatform();
}

// Needs s_library set. F is deduced from the pointer variable, so the cast follows its declared
// type; a missing export leaves the variable null.
template <typename F>
bool Bind(const SoundLibraryPlatform& platform, F& function, const char* name)
{
    void* symbol = platform.findSymbol(s_library, name);
    function = reinterpret_cast<F>(symbol);
    return symbol != nullptr;
}

// The name of the first function the library does not export, or null when all are bound.
const char* BindFunctions(const SoundLibraryPlatform& p)
{
    // Stops at the first gap. If the sixth name is missing, five pointers are already set and the
    // later ones untouched, so the caller must clear them through UnloadLibrary.
    if (!Bind(p, BASS_GetVersion, AUDIO_NAME_GET_VERSION))
        return AUDIO_NAME_GET_VERSION;
    if (!Bind(p, BASS_Init, AUDIO_NAME_INIT))
        return AUDIO_NAME_INIT;
    if (!Bind(p, BASS_GetDevice, AUDIO_NAME_GET_DEVICE))
        return AUDIO_NAME_GET_DEVICE;
    if (!Bind(p, BASS_GetDeviceDescription, AUDIO_NAME_GET_DEVICE_DESCRIPTION))
        return AUDIO_NAME_GET_DEVICE_DESCRIPTION;
    if (!Bind(p, BASS_ErrorGetCode, AUDIO_NAME_ERROR_GET_CODE))
        return AUDIO_NAME_ERROR_GET_CODE;
    if (!Bind(p, BASS_Set3DFactors, AUDIO_NAME_SET_3D_FACTORS))
        return AUDIO_NAME_SET_3D_FACTORS;
    if (!Bind(p, BASS_Apply3D, AUDIO_NAME_APPLY_3D))
        return AUDIO_NAME_APPLY_3D;
    if (!Bind(p, BASS_Set3DPosition, AUDIO_NAME_SET_3D_POSITION))
        return AUDIO_NAME_SET_3D_POSITION;
    if (!Bind(p, BASS_StreamCreateFile, AUDIO_NAME_STREAM_CREATE_FILE))
        return AUDIO_NAME_STREAM_CREATE_FILE;
    if (!Bind(p, BASS_StreamFree, AUDIO_NAME_STREAM_FREE))
        return AUDIO_NAME_STREAM_FREE;
    if (!Bind(p, BASS_ChannelSetFlags, AUDIO_NAME_CHANNEL_SET_FLAGS))
        return AUDIO_NAME_CHANNEL_SET_FLAGS;
    if (!Bind(p, BASS_ChannelSet3DAttributes, AUDIO_NAME_CHANNEL_SET_3D_ATTRIBUTES))
        return AUDIO_NAME_CHANNEL_SET_3D_ATTRIBUTES;
    if (!Bind(p, BASS_ChannelSet3DPosition, AUDIO_NAME_CHANNEL_SET_3D_POSITION))
        return AUDIO_NAME_CHANNEL_SET_3D_POSITION;
    if (!Bind(p, BASS_ChannelPlay, AUDIO_NAME_CHANNEL_PLAY))
        return AUDIO_NAME_CHANNEL_PLAY;
    if (!Bind(p, BASS_ChannelStop, AUDIO_NAME_CHANNEL_STOP))
        return AUDIO_NAME_CHANNEL_STOP;
    if (!Bind(p, BASS_ChannelIsActive, AUDIO_NAME_CHANNEL_IS_ACTIVE))
        return AUDIO_NAME_CHANNEL_IS_ACTIVE;
    if (!Bind(p, BASS_ChannelSetAttributes, AUDIO_NAME_CHANNEL_SET_ATTRIBUTES))
        return AUDIO_NAME_CHANNEL_SET_ATTRIBUTES;
    if (!Bind(p, BASS_SetConfig, AUDIO_NAME_SET_CONFIG))
        return AUDIO_NAME_SET_CONFIG;
    if (!Bind(p, BASS_Free, AUDIO_NAME_FREE))
        return AUDIO_NAME_FREE;
    return nullptr;
}

void ClearFunctions()
{
    BASS_GetVersion = nullptr;
    BASS_Init = nullptr;
    BASS_GetDevice = nullptr;
    BASS_GetDeviceDescription = nullptr;
    BASS_ErrorGetCode = nullptr;
    BASS_Set3DFactors = nullptr;
    BASS_Apply3D = nullptr;
    BASS_Set3DPosition = nullptr;
    BASS_StreamCreateFile = nullptr;
    BASS_StreamFree = nullptr;
    BASS_ChannelSetFlags = nullptr;
    BASS_ChannelSet3DAttributes = nullptr;
    BASS_ChannelSet3DPosition = nullptr;
    BASS_ChannelPlay = nullptr;
    BASS_ChannelStop = nullptr;
    BASS_ChannelIsActive = nullptr;
    BASS_ChannelSetAttributes = nullptr;
    BASS_SetConfig = nullptr;
    BASS_Free = nullptr;
}

void DeleteTemporaryFile(const SoundLibraryPlatform& platform)
{
    // Does nothing without a name, and forgets the name even if the deletion fails.
    if (s_fileName[0])
        platform.deleteFile(s_fileName);
    s_fileName[0] = '\0';
}

// Undoes a start that got as far as loading the library: nothing of it stays bound, loaded
// or on disk.
void UnloadLibrary()
{
    // Taken before s_loadedBy is cleared, because the file is deleted last. Calling this with no
    // library loaded would dereference null.
    const SoundLibraryPlatform& platform = *s_loadedBy;
    // Cleared before the unload, so no pointer is left aiming at unmapped code. The file follows
    // after the unload because Windows does not delete a library that is still loaded.
    ClearFunctions();
    platform.unloadLibrary(s_library);
    s_library = nullptr;
    s_loadedBy = nullptr;
    DeleteTemporaryFile(platform);
}

// The library may describe a device with a null text; the log gets "" then.
const char* DescribeDevice(int32_t device)
{
    const char* description = BASS_GetDeviceDescription(device);
    return description ? description : "";
}

}

bool SoundManager::RegisterInitialize()
{
    // One flag for the whole program: the header makes every file that includes it call this
    // during static initialisation.
    static bool registered = false;
    return RegisterInitializeOnce(registered, "SoundManager", &SoundManager::Initialize);
}

bool SoundManager::RegisterTerminate()
{
    static bool registered = false;
    return RegisterTerminateOnce(registered, "SoundManager", &SoundManager::Terminate);
}

int SoundManager::Initialize()
{
    LogInfo("Инициализация менеджера звука.");
    // A repeated start succeeds without loading a second copy.
    if (s_library)
        return 0;
    const SoundLibraryPlatform& platform = Platform();

    const uint8_t* data = nullptr;
    uint32_t size = 0;
    int found = platform.findResource(&data, &size);
    // Tested before the size, which is still 0 when nothing was found.
    if (found == SOUND_RESOURCE_MISSING)
    {
        LogError("Инициализация менеджера звука. Невозможно найти ресурс [bass.dll].");
        return 1;
    }
    // Tested before data, because an empty resource is reported as found with data still null.
    if (size == 0)
    {
        LogError("Инициализация менеджера звука. Размер ресурса [bass.dll] равен 0.");
        return 1;
    }
    if (found != SOUND_RESOURCE_FOUND || !data)
    {
        LogError("Инициализация менеджера звука. Невозможно залочить ресурс [bass.dll].");
        return 1;
    }

    // A name that cannot be made, or a file that takes fewer bytes than the library has, is
    // the same failure: a cut library must never be loaded.
    if (!platform.createTemporaryFile(s_fileName))
    {
        // A failed call may have left part of a path in the buffer; clearing it keeps a later
        // clean-up from deleting by that name.
        s_fileName[0] = '\0';
        LogError("Инициализация менеджера звука. Невозможно создать временный файл [bass.dll].");
        return 1;
    }
    if (!platform.writeFile(s_fileName, data, size))
    {
        LogError("Инициализация менеджера звука. Невозможно создать временный файл [bass.dll].");
        DeleteTemporaryFile(platform);
        return 1;
    }

    s_library = platform.loadLibrary(s_fileName);
    // s_loadedBy is not set yet, so only the file is removed here instead of calling
    // UnloadLibrary.
    if (!s_library)
    {
        LogError("Инициализация менеджера звука. Невозможно загрузить библиотеку [bass.dll].");
        DeleteTemporaryFile(platform);
        return 1;
    }
    // Must be set before binding, since both failure paths below go through UnloadLibrary.
    s_loadedBy = &platform;

    const char* missing = BindFunctions(platform);
    if (missing)
    {
        LogError("Инициализация менеджера звука. В библиотеке [bass.dll] нет функции [%s].", missing);
        UnloadLibrary();
        return 1;
    }
    // The versions must be equal, not merely new enough, and this is settled before the library
    // opens a device.
    if (BASS_GetVersion() != AUDIO_VERSION)
    {
        LogError("Версия библиотеки BASS не совпадает.");
        UnloadLibrary();
        return 1;
    }

    // Without a device the engine still runs; the library's own calls then fail quietly.
    if (BASS_Init(AUDIO_DEFAULT_DEVICE, OUTPUT_FREQUENCY, AUDIO_INIT_3D, nullptr, nullptr))
    {
        int32_t device = BASS_GetDevice();
        LogInfo("Звук инициализирован. Устройство [%d] [%s]", device, DescribeDevice(device));
    }
    else
    {
        // The code first: the device queries may overwrite it.
        int32_t reason = BASS_ErrorGetCode();
        int32_t device = BASS_GetDevice();
        LogError("Невозможно инициализировать звук. Причина [%d]. Устройство [%s]", reason, DescribeDevice(device));
    }
    // The library holds 3D changes back until BASS_Apply3D. Both calls are made with or without a
    // device, and their results do not affect the return value.
    BASS_Set3DFactors(1.0f, 7.0f, 1.0f);
    BASS_Apply3D();
    LogInfo("Менеджер звука инициализирован.");
    return 0;
}

int SoundManager::Terminate()
{
    LogInfo("Завершение работы менеджера звука.");
    if (s_library)
    {
        // Must precede UnloadLibrary, which nulls this very pointer. It also runs when no device
        // was opened, since the library stays loaded then.
        BASS_Free();
        UnloadLibrary();
        LogInfo("Менеджер звука завершил работу.");
    }
    return 0;
}

AudioBool SoundManager::SetSoundVolume(uint32_t percent)
{
    // The volume is not remembered: a call made before Initialize or after Terminate has no later
    // effect.
    if (!BASS_SetConfig)
        return 0;
    // 150 is passed on as 100; the parameter is unsigned, so a negative argument wraps to a large
    // value and also becomes 100.
    return BASS_SetConfig(AUDIO_CONFIG_STREAM_VOLUME, percent > 100 ? 100 : percent);
}

bool SoundManager::IsLibraryLoaded()
{
    return s_library != nullptr;
}

const char* SoundManager::GetTemporaryFileName()
{
    // Points at the static buffer, which becomes "" on unload; copy the text to keep it longer.
    return s_fileName;
}

void SoundManager::SetPlatform(const SoundLibraryPlatform* platform)
{
    // Only the pointer is kept, so the table must outlive any library loaded through it. While a
    // library is loaded, Initialize returns early, so the new table is used only after a
    // Terminate.
    s_platform = platform;
}

}
