/*
 * Checks how the sound manager starts, stops and recovers from failure on a scripted platform,
 * then starts the engine with its built-in audio library outside Windows, and last tests the font
 * manager. SoundManager fetches the library's bytes through FAKE_PLATFORM, writes them to a
 * temporary file, loads that file, binds the BASS functions and calls them. What happens is
 * steered by g_fake and recorded there, so a test sets its fields before Initialize and compares
 * calls, log lines and files afterwards. The fixture gives each test a new g_fake and folder, and
 * stops the manager before withdrawing the platform.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/EngineFunctions.h"
#include "core/FactoryTable.h"
#include "core/Font.h"
#include "core/FontManager.h"
#include "core/SoundLibraryPlatform.h"
#include "core/SoundManager.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;

namespace
{

// A library and an operating system that do what the test says and record what is asked of
// them. Temporary files are real files in a folder of the test's own.
struct FakeSystem
{
    // The defaults describe a start that succeeds; a test changes just the fields for the failure
    // it wants.
    int resourceResult = SOUND_RESOURCE_FOUND;
    // There are zeros among these seven bytes, so a copy that treated them as text would come out
    // short.
    std::vector<unsigned char> resource = {'M', 'Z', 0x90, 0x00, 0x03, 0x00, 0x04};
    bool nameOk = true;
    bool writeShort = false;
    bool loadOk = true;
    // Name of the one function FakeFindSymbol reports as absent.
    std::string missing;
    uint32_t version = AUDIO_VERSION;
    bool initOk = true;
    int32_t device = 1;
    const char* description = "Fake device";
    int32_t error = 0;

    std::string folder;
    // Counts the temporary files named so far and also numbers them: bas1.tmp, bas2.tmp and so on.
    int files = 0;
    std::string loadedPath;
    std::vector<unsigned char> loadedBytes;
    std::vector<std::string> calls;
    int lookups = 0;
    int unloads = 0;
};

FakeSystem g_fake;
// Only the address matters: it serves as the handle of the loaded library, and the fakes check
// that they get it back.
int g_library = 0;

// Tries to open the file for reading, so one that cannot be opened counts as absent.
bool FileExists(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file)
        std::fclose(file);
    return file != nullptr;
}

void Call(const std::string& text) { g_fake.calls.push_back(text); }

uint32_t QYX_AUDIO_CALL FakeGetVersion() { Call("GetVersion"); return g_fake.version; }
AudioBool QYX_AUDIO_CALL FakeInit(int32_t device, uint32_t frequency, uint32_t flags, void* window, const void* id)
{
    // The two pointers are recorded only as given or null, because addresses would differ from run
    // to run. A default start gives "Init -1 44100 4 null null".
    Call("Init " + std::to_string(device) + " " + std::to_string(frequency) + " " + std::to_string(flags) +
         (window ? " window" : " null") + (id ? " id" : " null"));
    return g_fake.initOk;
}
// After a failed Init there is no current device, so the description is then requested for -1.
int32_t QYX_AUDIO_CALL FakeGetDevice() { Call("GetDevice"); return g_fake.initOk ? g_fake.device : -1; }
const char* QYX_AUDIO_CALL FakeGetDeviceDescription(int32_t device)
{
    Call("GetDeviceDescription " + std::to_string(device));
    return g_fake.description;
}
int32_t QYX_AUDIO_CALL FakeErrorGetCode() { Call("ErrorGetCode"); return g_fake.error; }
AudioBool QYX_AUDIO_CALL FakeSet3DFactors(float distance, float rollOff, float doppler)
{
    char text[64];
    // %g drops trailing zeros, so 1.0, 7.0 and 1.0 are recorded as "Set3DFactors 1 7 1".
    std::snprintf(text, sizeof(text), "Set3DFactors %g %g %g", distance, rollOff, doppler);
    Call(text);
    return 1;
}
AudioBool QYX_AUDIO_CALL FakeApply3D() { Call("Apply3D"); return 1; }
// The fakes from here to FakeChannelSetAttributes return fixed successful results and record
// nothing. They give the binding something to find, and a call to one of them would not show in
// g_fake.calls.
AudioBool QYX_AUDIO_CALL FakeSet3DPosition(const AudioVector*, const AudioVector*, const AudioVector*, const AudioVector*) { return 1; }
uint32_t QYX_AUDIO_CALL FakeStreamCreateFile(AudioBool, const void*, uint32_t, uint32_t, uint32_t) { return 1; }
AudioBool QYX_AUDIO_CALL FakeStreamFree(uint32_t) { return 1; }
AudioBool QYX_AUDIO_CALL FakeChannelSetFlags(uint32_t, uint32_t) { return 1; }
AudioBool QYX_AUDIO_CALL FakeChannelSet3DAttributes(uint32_t, int32_t, float, float, int32_t, int32_t, int32_t) { return 1; }
AudioBool QYX_AUDIO_CALL FakeChannelSet3DPosition(uint32_t, const AudioVector*, const AudioVector*, const AudioVector*) { return 1; }
AudioBool QYX_AUDIO_CALL FakeChannelPlay(uint32_t, AudioBool) { return 1; }
AudioBool QYX_AUDIO_CALL FakeChannelStop(uint32_t) { return 1; }
uint32_t QYX_AUDIO_CALL FakeChannelIsActive(uint32_t) { return AUDIO_PLAYING; }
AudioBool QYX_AUDIO_CALL FakeChannelSetAttributes(uint32_t, int32_t, int32_t, int32_t) { return 1; }
AudioBool QYX_AUDIO_CALL FakeSetConfig(uint32_t option, uint32_t value)
{
    Call("SetConfig " + std::to_string(option) + " " + std::to_string(value));
    return 1;
}
AudioBool QYX_AUDIO_CALL FakeFree() { Call("Free"); return 1; }

// Callers name F explicitly as the engine's function pointer type, so a fake whose signature does
// not match fails to compile instead of being called wrongly through a void pointer.
template <typename F>
void* Symbol(F function)
{
    return reinterpret_cast<void*>(function);
}

// The size is set whatever the result, but the data pointer only when the resource is found. That
// pointer leads into g_fake.resource and is valid until the vector changes.
int FakeFindResource(const uint8_t** data, uint32_t* size)
{
    *size = static_cast<uint32_t>(g_fake.resource.size());
    if (g_fake.resourceResult == SOUND_RESOURCE_FOUND)
        *data = g_fake.resource.data();
    return g_fake.resourceResult;
}

// Creates the empty file as well as its name, so even a start that fails before writing has a file
// to remove. When nameOk is false, the path and the counter stay untouched.
bool FakeCreateTemporaryFile(char* path)
{
    if (!g_fake.nameOk)
        return false;
    std::string name = g_fake.folder + "/bas" + std::to_string(++g_fake.files) + ".tmp";
    std::snprintf(path, SOUND_LIBRARY_PATH_SIZE, "%s", name.c_str());
    std::FILE* file = std::fopen(path, "wb");
    if (file)
        std::fclose(file);
    return file != nullptr;
}

bool FakeWriteFile(const char* path, const uint8_t* data, uint32_t size)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    // A short write puts down half the bytes, 3 of 7, and reports failure, which leaves a partial
    // file for the manager to delete.
    uint32_t count = g_fake.writeShort ? size / 2 : size;
    std::fwrite(data, 1, count, file);
    std::fclose(file);
    return count == size;
}

void* FakeLoadLibrary(const char* path)
{
    g_fake.loadedPath = path;
    // The bytes are read at the moment of loading, which shows that the file was complete and
    // readable by then.
    g_fake.loadedBytes = QyxTest::ReadFileBytes(path);
    return g_fake.loadOk ? &g_library : nullptr;
}

void* FakeFindSymbol(void* library, const char* name)
{
    // Counted before the check for a missing name, so failed lookups are included.
    ++g_fake.lookups;
    EXPECT_EQ(library, &g_library);
    if (g_fake.missing == name)
        return nullptr;
    const struct
    {
        const char* name;
        void* function;
    } table[] = {
        {AUDIO_NAME_GET_VERSION, Symbol<AudioGetVersionFunction>(&FakeGetVersion)},
        {AUDIO_NAME_INIT, Symbol<AudioInitFunction>(&FakeInit)},
        {AUDIO_NAME_GET_DEVICE, Symbol<AudioGetDeviceFunction>(&FakeGetDevice)},
        {AUDIO_NAME_GET_DEVICE_DESCRIPTION, Symbol<AudioGetDeviceDescriptionFunction>(&FakeGetDeviceDescription)},
        {AUDIO_NAME_ERROR_GET_CODE, Symbol<AudioErrorGetCodeFunction>(&FakeErrorGetCode)},
        {AUDIO_NAME_SET_3D_FACTORS, Symbol<AudioSet3DFactorsFunction>(&FakeSet3DFactors)},
        {AUDIO_NAME_APPLY_3D, Symbol<AudioApply3DFunction>(&FakeApply3D)},
        {AUDIO_NAME_SET_3D_POSITION, Symbol<AudioSet3DPositionFunction>(&FakeSet3DPosition)},
        {AUDIO_NAME_STREAM_CREATE_FILE, Symbol<AudioStreamCreateFileFunction>(&FakeStreamCreateFile)},
        {AUDIO_NAME_STREAM_FREE, Symbol<AudioStreamFreeFunction>(&FakeStreamFree)},
        {AUDIO_NAME_CHANNEL_SET_FLAGS, Symbol<AudioChannelSetFlagsFunction>(&FakeChannelSetFlags)},
        {AUDIO_NAME_CHANNEL_SET_3D_ATTRIBUTES, Symbol<AudioChannelSet3DAttributesFunction>(&FakeChannelSet3DAttributes)},
        {AUDIO_NAME_CHANNEL_SET_3D_POSITION, Symbol<AudioChannelSet3DPositionFunction>(&FakeChannelSet3DPosition)},
        {AUDIO_NAME_CHANNEL_PLAY, Symbol<AudioChannelPlayFunction>(&FakeChannelPlay)},
        {AUDIO_NAME_CHANNEL_STOP, Symbol<AudioChannelStopFunction>(&FakeChannelStop)},
        {AUDIO_NAME_CHANNEL_IS_ACTIVE, Symbol<AudioChannelIsActiveFunction>(&FakeChannelIsActive)},
        {AUDIO_NAME_CHANNEL_SET_ATTRIBUTES, Symbol<AudioChannelSetAttributesFunction>(&FakeChannelSetAttributes)},
        {AUDIO_NAME_SET_CONFIG, Symbol<AudioSetConfigFunction>(&FakeSetConfig)},
        {AUDIO_NAME_FREE, Symbol<AudioFreeFunction>(&FakeFree)},
    };
    // A name that is not in the table gives null, just like a missing export. A function newly
    // bound by the engine therefore needs an entry above, or every start on this platform fails.
    for (const auto& entry : table)
    {
        if (std::string(entry.name) == name)
            return entry.function;
    }
    return nullptr;
}

void FakeUnloadLibrary(void* library)
{
    EXPECT_EQ(library, &g_library);
    ++g_fake.unloads;
}

bool FakeDeleteFile(const char* path)
{
    return std::remove(path) == 0;
}

// The entries are matched by position, so they must keep the order of the members of
// SoundLibraryPlatform.
const SoundLibraryPlatform FAKE_PLATFORM = {
    &FakeFindResource, &FakeCreateTemporaryFile, &FakeWriteFile, &FakeLoadLibrary,
    &FakeFindSymbol, &FakeUnloadLibrary, &FakeDeleteFile,
};

// True only if every BASS pointer listed is null. A newly bound function needs a term here, or a
// pointer left set after a stop would go unnoticed.
bool NothingBound()
{
    return !BASS_GetVersion && !BASS_Init && !BASS_GetDevice && !BASS_GetDeviceDescription && !BASS_ErrorGetCode &&
           !BASS_Set3DFactors && !BASS_Apply3D && !BASS_Set3DPosition && !BASS_StreamCreateFile && !BASS_StreamFree &&
           !BASS_ChannelSetFlags && !BASS_ChannelSet3DAttributes && !BASS_ChannelSet3DPosition && !BASS_ChannelPlay &&
           !BASS_ChannelStop && !BASS_ChannelIsActive && !BASS_ChannelSetAttributes && !BASS_SetConfig && !BASS_Free;
}

// Drops the levels and keeps the order, so a test can compare the whole log and notice an extra
// line as well as a missing one.
std::vector<std::string> Texts(const QyxTest::ScopedLogCapture& log)
{
    std::vector<std::string> texts;
    for (const QyxTest::LogLine& line : log.Lines())
        texts.push_back(line.text);
    return texts;
}

class SoundManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset also clears the folder, so the folder is set after it.
        g_fake = FakeSystem();
        g_fake.folder = QyxTest::MakeTempDir("sound");
        SoundManager::SetPlatform(&FAKE_PLATFORM);
    }
    void TearDown() override
    {
        // The manager must stop while the fake platform is still installed, because unloading and
        // deleting the file go through it. Tests that have already stopped it are unaffected: a
        // stop with nothing loaded just logs a line.
        SoundManager::Terminate();
        SoundManager::SetPlatform(nullptr);
    }
};

}

TEST_F(SoundManagerTest, StartWritesLoadsBindsChecksAndOpensTheDevice)
{
    QyxTest::ScopedLogCapture log;
    ASSERT_EQ(SoundManager::Initialize(), 0);
    const std::vector<std::string> lines = {
        "Инициализация менеджера звука.",
        "Звук инициализирован. Устройство [1] [Fake device]",
        "Менеджер звука инициализирован.",
    };
    EXPECT_EQ(Texts(log), lines);
    // The order matters: the version is queried before Init, so a library of another version is
    // never initialized. The 1 from GetDevice is what GetDeviceDescription receives.
    const std::vector<std::string> calls = {
        "GetVersion", "Init -1 44100 4 null null", "GetDevice", "GetDeviceDescription 1", "Set3DFactors 1 7 1",
        "Apply3D",
    };
    EXPECT_EQ(g_fake.calls, calls);

    // The library was loaded from a temporary file holding exactly the resource's bytes,
    // which stays on disk while the library is loaded.
    EXPECT_TRUE(SoundManager::IsLibraryLoaded());
    EXPECT_EQ(g_fake.loadedPath, SoundManager::GetTemporaryFileName());
    EXPECT_EQ(g_fake.loadedBytes, g_fake.resource);
    EXPECT_TRUE(FileExists(g_fake.loadedPath));
    // The total equals the number of functions, so no name was looked up twice.
    EXPECT_EQ(g_fake.lookups, AUDIO_FUNCTION_COUNT);
    // A sample taken from the middle of the set shows that a pointer received its own function and
    // not a neighbour's.
    EXPECT_EQ(reinterpret_cast<void*>(BASS_ChannelIsActive), Symbol<AudioChannelIsActiveFunction>(&FakeChannelIsActive));

    log.Clear();
    g_fake.calls.clear();
    EXPECT_EQ(SoundManager::Terminate(), 0);
    const std::vector<std::string> stopLines = {"Завершение работы менеджера звука.", "Менеджер звука завершил работу."};
    EXPECT_EQ(Texts(log), stopLines);
    EXPECT_EQ(g_fake.calls, std::vector<std::string>{"Free"});
    EXPECT_EQ(g_fake.unloads, 1);
    // The path comes from the fake's record, because the manager has cleared its own copy by now.
    EXPECT_FALSE(FileExists(g_fake.loadedPath));
    EXPECT_FALSE(SoundManager::IsLibraryLoaded());
    EXPECT_STREQ(SoundManager::GetTemporaryFileName(), "");
    EXPECT_TRUE(NothingBound());
}

TEST_F(SoundManagerTest, ASecondStartWhileLoadedDoesNothing)
{
    ASSERT_EQ(SoundManager::Initialize(), 0);
    // Kept as a copy, so a second start that overwrote the manager's buffer would show in the last
    // comparison.
    std::string file = SoundManager::GetTemporaryFileName();
    g_fake.calls.clear();
    QyxTest::ScopedLogCapture log;
    EXPECT_EQ(SoundManager::Initialize(), 0);
    // The second start returns 0 after its opening line and does not log that the manager is
    // initialized.
    EXPECT_EQ(Texts(log), std::vector<std::string>{"Инициализация менеджера звука."});
    EXPECT_TRUE(g_fake.calls.empty());
    EXPECT_EQ(g_fake.lookups, AUDIO_FUNCTION_COUNT);
    EXPECT_EQ(g_fake.files, 1);
    EXPECT_EQ(SoundManager::GetTemporaryFileName(), file);
}

TEST_F(SoundManagerTest, StopWithoutALibraryLogsOnlyItsFirstLine)
{
    QyxTest::ScopedLogCapture log;
    // The BASS pointers are null here, so a stop that went on to BASS_Free would call through a
    // null pointer.
    EXPECT_EQ(SoundManager::Terminate(), 0);
    EXPECT_EQ(Texts(log), std::vector<std::string>{"Завершение работы менеджера звука."});
    EXPECT_EQ(g_fake.unloads, 0);
}

TEST_F(SoundManagerTest, AFailedStartLeavesNothingLoadedBoundOrOnDisk)
{
    // Each row is one way to fail. The lambdas capture nothing, so they convert to plain function
    // pointers. The loaded field tells whether the library was already in memory at the failure,
    // in which case exactly one unload is due. Rows run in the order of the start: resource,
    // temporary file, loading, binding, version.
    const struct
    {
        const char* what;
        void (*arrange)();
        const char* error;
        bool loaded;
    } cases[] = {
        {"missing resource", [] { g_fake.resourceResult = SOUND_RESOURCE_MISSING; },
         "Инициализация менеджера звука. Невозможно найти ресурс [bass.dll].", false},
        {"empty resource", [] { g_fake.resource.clear(); },
         "Инициализация менеджера звука. Размер ресурса [bass.dll] равен 0.", false},
        {"resource not loadable", [] { g_fake.resourceResult = SOUND_RESOURCE_NOT_LOADED; },
         "Инициализация менеджера звука. Невозможно залочить ресурс [bass.dll].", false},
        {"no temporary name", [] { g_fake.nameOk = false; },
         "Инициализация менеджера звука. Невозможно создать временный файл [bass.dll].", false},
        {"short write", [] { g_fake.writeShort = true; },
         "Инициализация менеджера звука. Невозможно создать временный файл [bass.dll].", false},
        {"not a library", [] { g_fake.loadOk = false; },
         "Инициализация менеджера звука. Невозможно загрузить библиотеку [bass.dll].", false},
        {"missing export", [] { g_fake.missing = AUDIO_NAME_CHANNEL_STOP; },
         "Инициализация менеджера звука. В библиотеке [bass.dll] нет функции [BASS_ChannelStop].", true},
        {"missing last export", [] { g_fake.missing = AUDIO_NAME_FREE; },
         "Инициализация менеджера звука. В библиотеке [bass.dll] нет функции [BASS_Free].", true},
        {"other version", [] { g_fake.version = 0x20001; }, "Версия библиотеки BASS не совпадает.", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // SetUp runs once per test, not per row, so each row makes its own new state and folder.
        // The row's change has to come after this, or the reset would wipe it out.
        g_fake = FakeSystem();
        g_fake.folder = QyxTest::MakeTempDir("sound");
        c.arrange();
        QyxTest::ScopedLogCapture log;
        EXPECT_EQ(SoundManager::Initialize(), 1);
        EXPECT_TRUE(log->Contains(LOG_ERROR, c.error));
        EXPECT_FALSE(SoundManager::IsLibraryLoaded());
        EXPECT_TRUE(NothingBound());
        EXPECT_STREQ(SoundManager::GetTemporaryFileName(), "");
        // Goes over every temporary file the row created. A short write has made bas1.tmp, which
        // must be gone; rows that fail earlier have made none and the loop does not run.
        for (int file = 1; file <= g_fake.files; ++file)
            EXPECT_FALSE(FileExists(g_fake.folder + "/bas" + std::to_string(file) + ".tmp"));
        EXPECT_EQ(g_fake.unloads, c.loaded ? 1 : 0);
        // Nothing of a library with a missing function runs; of one of another version, only
        // the version query.
        if (!g_fake.missing.empty())
        {
            EXPECT_TRUE(g_fake.calls.empty());
        }
        if (g_fake.version != AUDIO_VERSION)
        {
            EXPECT_EQ(g_fake.calls, std::vector<std::string>{"GetVersion"});
        }
        EXPECT_FALSE(log->ContainsText("Менеджер звука инициализирован."));

        // A later stop has nothing left to free.
        g_fake.calls.clear();
        // The failed start must have cleaned up after itself, so this stop may not call Free a
        // second time or through a cleared pointer.
        EXPECT_EQ(SoundManager::Terminate(), 0);
        EXPECT_TRUE(g_fake.calls.empty());
    }
}

TEST_F(SoundManagerTest, WithoutADeviceTheStartGoesOnSilently)
{
    // A machine without a sound device is not a failed start: Initialize logs the error, still
    // returns 0 and leaves the library loaded.
    g_fake.initOk = false;
    g_fake.error = 23;
    g_fake.description = nullptr;
    QyxTest::ScopedLogCapture log;
    ASSERT_EQ(SoundManager::Initialize(), 0);
    EXPECT_TRUE(log->Contains(LOG_ERROR, "Невозможно инициализировать звук. Причина [23]. Устройство []"));
    EXPECT_TRUE(log->Contains(LOG_INFO, "Менеджер звука инициализирован."));
    // ErrorGetCode follows Init directly, because BASS keeps only the code of the latest call and
    // GetDevice would replace it. The 3D settings are still applied without a device.
    const std::vector<std::string> calls = {
        "GetVersion", "Init -1 44100 4 null null", "ErrorGetCode", "GetDevice", "GetDeviceDescription -1",
        "Set3DFactors 1 7 1", "Apply3D",
    };
    EXPECT_EQ(g_fake.calls, calls);
    EXPECT_TRUE(SoundManager::IsLibraryLoaded());
}

TEST_F(SoundManagerTest, ANullDeviceDescriptionIsLoggedAsEmpty)
{
    // Init succeeds here, so this covers a null text in the success message, where it must become
    // an empty pair of brackets.
    g_fake.description = nullptr;
    QyxTest::ScopedLogCapture log;
    ASSERT_EQ(SoundManager::Initialize(), 0);
    EXPECT_TRUE(log->Contains(LOG_INFO, "Звук инициализирован. Устройство [1] []"));
}

TEST_F(SoundManagerTest, VolumeIsCappedAt100)
{
    // The return value runs opposite to Initialize: 0 means the volume was not set, here because
    // no library is bound, and 1 means it was.
    EXPECT_EQ(SoundManager::SetSoundVolume(50), 0);
    EXPECT_TRUE(g_fake.calls.empty());
    ASSERT_EQ(SoundManager::Initialize(), 0);
    g_fake.calls.clear();
    // 150 becomes 100, while 0 and 100 pass unchanged. 4294967295 is the largest 32-bit value;
    // compared as a signed number it would be -1 and slip under the cap.
    for (uint32_t percent : {150u, 0u, 100u, 4294967295u})
        EXPECT_EQ(SoundManager::SetSoundVolume(percent), 1);
    const std::vector<std::string> calls = {"SetConfig 5 100", "SetConfig 5 0", "SetConfig 5 100", "SetConfig 5 100"};
    EXPECT_EQ(g_fake.calls, calls);
}

#ifndef _WIN32
// Outside Windows the stand-in's library is the audio library itself, on its silent device:
// it refuses what is not Ogg Vorbis like the Windows library does.
TEST(SoundManagerHostTest, TheEngineStartsWithTheBuiltInLibrary)
{
    QyxTest::ScopedLogCapture log;
    // There is no fixture here, so the manager uses its own platform, and the engine's start
    // brings the sound manager up with it.
    ASSERT_EQ(EngineInitialize(), 0);
    EXPECT_TRUE(log->Contains(LOG_INFO, "Звук инициализирован. Устройство [0] [No sound output]"));
    EXPECT_TRUE(log->Contains(LOG_INFO, "Менеджер звука инициализирован."));
    // Copied before the engine stops, because the manager clears the name then and the path is
    // needed to check the deletion.
    std::string file = SoundManager::GetTemporaryFileName();
    EXPECT_NE(file.find("/bas"), std::string::npos);
    EXPECT_TRUE(FileExists(file));
    ASSERT_NE(BASS_StreamCreateFile, nullptr);
    const char bytes[] = "OggS";
    // Five bytes, counting the closing zero. They begin like an Ogg file but hold no complete
    // page, so creation must return the null handle 0.
    EXPECT_EQ(BASS_StreamCreateFile(1, bytes, 0, sizeof(bytes), AUDIO_STREAM_3D), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERROR_FORMAT);
    // No stream has this handle. The error code is read straight after each failing call, before
    // another call can replace it.
    EXPECT_EQ(BASS_ChannelPlay(12345, 1), 0);
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERROR_HANDLE);
    EXPECT_EQ(SoundManager::SetSoundVolume(80), 1);

    // Stopping the engine also stops the sound manager, which deletes the file and clears the
    // bindings.
    ASSERT_EQ(EngineTerminate(), 0);
    EXPECT_TRUE(log->Contains(LOG_INFO, "Менеджер звука завершил работу."));
    EXPECT_FALSE(FileExists(file));
    EXPECT_TRUE(NothingBound());
}
#endif

namespace
{

// A concrete font, so that the manager's table has something to release.
class TestFont : public Font
{
public:
    // The destructor writes through this pointer, so the flag must outlive the font.
    explicit TestFont(bool* destroyed) : m_destroyed(destroyed) {}
    ~TestFont() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

}

TEST(FontManagerTest, StartAndStopKeepTheTableAndReleaseItsFonts)
{
    // The table exists only between start and stop, so this also relies on earlier tests having
    // stopped what they started.
    EXPECT_EQ(FontManager::GetFonts(), nullptr);
    QyxTest::ScopedLogCapture log;
    ASSERT_EQ(FontManager::Initialize(), 0);
    FontTable* fonts = FontManager::GetFonts();
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(fonts->GetBucketCount(), 32);
    // A second start keeps the table.
    ASSERT_EQ(FontManager::Initialize(), 0);
    // The same address shows that the second start did not replace the table, which would have
    // lost the fonts in it.
    EXPECT_EQ(FontManager::GetFonts(), fonts);

    bool destroyed = false;
    // The temporary Pointer is gone after this statement, leaving the table as the font's only
    // holder. The flag can therefore turn true only when Terminate releases the table's entries.
    fonts->Insert(String("Arial"), Pointer<Font>(new TestFont(&destroyed)));
    EXPECT_EQ(FontManager::Terminate(), 0);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(FontManager::GetFonts(), nullptr);
    // Unlike the sound manager, a repeated start logs both of its lines again.
    const std::vector<std::string> lines = {
        "Инициализация менеджера шрифтов.", "Менеджер шрифтов инициализирован.",
        "Инициализация менеджера шрифтов.", "Менеджер шрифтов инициализирован.",
        "Завершение работы менеджера шрифтов.", "Менеджер шрифтов завершил работу.",
    };
    EXPECT_EQ(Texts(log), lines);
}

TEST(FontManagerTest, FontIsAnAbstractClassOfTheFactoryTable)
{
    EXPECT_STREQ(Font::TYPE.GetName().GetText(), "Qyx.Font");
    EXPECT_TRUE(Font::TYPE.DerivesFrom(Object::TYPE));
    ASSERT_EQ(EngineInitialize(), 0);
    // The abstract class has an entry in the table, but its create function returns 1 and leaves
    // the output null.
    CreateFunction* create = GetFactoryTable().Find(String("Qyx.Font"));
    ASSERT_NE(create, nullptr);
    Object* made = nullptr;
    EXPECT_EQ((*create)(&made), 1);
    EXPECT_EQ(made, nullptr);
    EXPECT_NE(FontManager::GetFonts(), nullptr);
    ASSERT_EQ(EngineTerminate(), 0);
    // Stopping the engine removes the entry again, so lookups by class name work only while the
    // engine runs.
    EXPECT_EQ(GetFactoryTable().Find(String("Qyx.Font")), nullptr);
    EXPECT_EQ(FontManager::GetFonts(), nullptr);
}
