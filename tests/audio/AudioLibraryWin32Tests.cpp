// The built DLL as the sound manager uses it: written to a "bas" temporary file, loaded,
// every call bound by name, version checked, and a stream run through it.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "audio/AudioLibrary.h"
#include "tests/audio/AudioTestMedia.h"

using namespace Qyx;
using namespace AudioTest;

namespace
{

// Entry points of the loaded DLL, typed by the interface header. The pointers are good only while
// the module stays mapped, so a test that unloads it must clear the table as well, or TearDown
// would call into code that is gone.
struct Library
{
    AudioGetVersionFunction GetVersion;
    AudioInitFunction Init;
    AudioGetDeviceFunction GetDevice;
    AudioGetDeviceDescriptionFunction GetDeviceDescription;
    AudioErrorGetCodeFunction ErrorGetCode;
    AudioSet3DFactorsFunction Set3DFactors;
    AudioApply3DFunction Apply3D;
    AudioSet3DPositionFunction Set3DPosition;
    AudioStreamCreateFileFunction StreamCreateFile;
    AudioStreamFreeFunction StreamFree;
    AudioChannelSetFlagsFunction ChannelSetFlags;
    AudioChannelSet3DAttributesFunction ChannelSet3DAttributes;
    AudioChannelSet3DPositionFunction ChannelSet3DPosition;
    AudioChannelPlayFunction ChannelPlay;
    AudioChannelStopFunction ChannelStop;
    AudioChannelIsActiveFunction ChannelIsActive;
    AudioChannelSetAttributesFunction ChannelSetAttributes;
    AudioSetConfigFunction SetConfig;
    AudioFreeFunction Free;
};

// T is deduced from the member passed in, so the cast follows the declared type. A missing name is
// a non-fatal failure: binding goes on, and one run reports every absent export.
template <typename T>
void Bind(HMODULE module, const char* name, T& function)
{
    // The step through void* avoids compiler warnings about casting between unrelated function
    // pointer types.
    function = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    EXPECT_NE(function, nullptr) << name;
}

// The names in the module's export directory.
std::set<std::string> ExportedNames(HMODULE module)
{
    std::set<std::string> names;
    // The handle of a module loaded for execution is its base address, so the relative addresses
    // in its headers can be added to it directly.
    const uint8_t* base = reinterpret_cast<const uint8_t*>(module);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    // A zero address means there is no export directory. The empty set then fails the comparison
    // with the expected names, where going on would read the image's own header as a directory.
    if (entry.VirtualAddress == 0)
        return names;
    const IMAGE_EXPORT_DIRECTORY* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    // Each entry is a 32-bit offset from the base, not a pointer. A function exported by ordinal
    // alone has no entry here.
    const DWORD* nameTable = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        names.insert(reinterpret_cast<const char*>(base + nameTable[i]));
    return names;
}

// Googletest builds a new fixture for each test, so each one loads its own temporary copy of the
// DLL. TearDown runs even when SetUp stops at a failed assertion, which is why every member starts
// out zero and is checked before use.
class AudioLibraryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* built = std::getenv("QYX_AUDIO_DLL");
        ASSERT_NE(built, nullptr) << "QYX_AUDIO_DLL names the built library (run the tests through ctest)";
        std::ifstream in(NativePath(built), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << built;

        char folder[MAX_PATH];
        ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
        // With 0 as the unique number, Windows picks an unused name and creates the file, so there
        // is something to delete from here on, even if loading fails.
        ASSERT_NE(GetTempFileNameA(folder, "bas", 0, fileName), 0u);
        {
            // The inner block closes the stream before the load: an open writer could still hold
            // buffered bytes or keep the loader from opening the file.
            std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            ASSERT_TRUE(static_cast<bool>(out));
        }
        module = LoadLibraryA(fileName);
        ASSERT_NE(module, nullptr) << fileName << " error " << GetLastError();

        Bind(module, AUDIO_NAME_GET_VERSION, lib.GetVersion);
        Bind(module, AUDIO_NAME_INIT, lib.Init);
        Bind(module, AUDIO_NAME_GET_DEVICE, lib.GetDevice);
        Bind(module, AUDIO_NAME_GET_DEVICE_DESCRIPTION, lib.GetDeviceDescription);
        Bind(module, AUDIO_NAME_ERROR_GET_CODE, lib.ErrorGetCode);
        Bind(module, AUDIO_NAME_SET_3D_FACTORS, lib.Set3DFactors);
        Bind(module, AUDIO_NAME_APPLY_3D, lib.Apply3D);
        Bind(module, AUDIO_NAME_SET_3D_POSITION, lib.Set3DPosition);
        Bind(module, AUDIO_NAME_STREAM_CREATE_FILE, lib.StreamCreateFile);
        Bind(module, AUDIO_NAME_STREAM_FREE, lib.StreamFree);
        Bind(module, AUDIO_NAME_CHANNEL_SET_FLAGS, lib.ChannelSetFlags);
        Bind(module, AUDIO_NAME_CHANNEL_SET_3D_ATTRIBUTES, lib.ChannelSet3DAttributes);
        Bind(module, AUDIO_NAME_CHANNEL_SET_3D_POSITION, lib.ChannelSet3DPosition);
        Bind(module, AUDIO_NAME_CHANNEL_PLAY, lib.ChannelPlay);
        Bind(module, AUDIO_NAME_CHANNEL_STOP, lib.ChannelStop);
        Bind(module, AUDIO_NAME_CHANNEL_IS_ACTIVE, lib.ChannelIsActive);
        Bind(module, AUDIO_NAME_CHANNEL_SET_ATTRIBUTES, lib.ChannelSetAttributes);
        Bind(module, AUDIO_NAME_SET_CONFIG, lib.SetConfig);
        Bind(module, AUDIO_NAME_FREE, lib.Free);
        // Turns any failed Bind into a fatal failure, so no test body runs with a null function
        // pointer.
        ASSERT_FALSE(HasFailure());
    }

    // The order matters: Free needs the code still mapped, and Windows won't delete a DLL file
    // while it is loaded.
    void TearDown() override
    {
        // Cleared here too, because a failed assertion in the trace test leaves before its own
        // reset, and later tests in the same process would inherit the variable.
        SetEnvironmentVariableA("VELLMORA_AUDIO_TRACE", nullptr);
        if (lib.Free)
            lib.Free();
        if (module)
            FreeLibrary(module);
        if (fileName[0])
            DeleteFileA(fileName);
    }

    char fileName[MAX_PATH] = {};
    HMODULE module = nullptr;
    Library lib = {};
};

TEST_F(AudioLibraryTest, ExportsExactlyTheInterfaceAtVersion22)
{
    // Comparing whole sets catches an extra export as well as a missing one.
    std::set<std::string> expected(AUDIO_FUNCTION_NAMES, AUDIO_FUNCTION_NAMES + AUDIO_FUNCTION_COUNT);
    EXPECT_EQ(ExportedNames(module), expected);
    EXPECT_EQ(lib.GetVersion(), 0x20002u);
}

TEST_F(AudioLibraryTest, StartsAsTheSoundManagerStartsIt)
{
    ASSERT_TRUE(lib.Init(AUDIO_DEFAULT_DEVICE, 44100, AUDIO_INIT_3D, nullptr, nullptr));
    // Device 0 is the silent fallback, so this test expects a machine without sound output; with a
    // real device the number is 1, as the unload test checks.
    EXPECT_EQ(lib.GetDevice(), 0);
    EXPECT_STREQ(lib.GetDeviceDescription(lib.GetDevice()), "No sound output");
    EXPECT_TRUE(lib.Set3DFactors(1.0f, 7.0f, 1.0f));
    EXPECT_TRUE(lib.Apply3D());
    EXPECT_TRUE(lib.SetConfig(AUDIO_CONFIG_STREAM_VOLUME, 100));
    // The application repeats the start with its window.
    EXPECT_TRUE(lib.Init(AUDIO_DEFAULT_DEVICE, 44100, AUDIO_INIT_3D, GetDesktopWindow(), nullptr));
    EXPECT_EQ(lib.ErrorGetCode(), AUDIO_ERROR_NONE);
    EXPECT_TRUE(lib.Free());
    // A second Free must fail and leave the init error, not succeed quietly.
    EXPECT_FALSE(lib.Free());
    EXPECT_EQ(lib.ErrorGetCode(), AUDIO_ERROR_INIT);
}

TEST_F(AudioLibraryTest, RunsAStreamFromMemory)
{
    std::vector<uint8_t> noise = ReadMedia(NOISE.name);
    ASSERT_FALSE(noise.empty()) << MediaPath(NOISE.name);
    ASSERT_TRUE(lib.Init(AUDIO_DEFAULT_DEVICE, 44100, AUDIO_INIT_3D, nullptr, nullptr));
    // The first argument, 1, says that the second is a memory block with its length in the fourth;
    // the trace test passes 0 and a path instead.
    uint32_t stream = lib.StreamCreateFile(1, noise.data(), 0, static_cast<uint32_t>(noise.size()), AUDIO_STREAM_3D);
    ASSERT_NE(stream, 0u) << "error " << lib.ErrorGetCode();
    // At 100 Hz the 8000 Hz sound lasts eight minutes: active for the whole test.
    EXPECT_TRUE(lib.ChannelSetAttributes(stream, 100, 102269800, -101));
    EXPECT_TRUE(lib.ChannelSetFlags(stream, 0));
    EXPECT_TRUE(lib.ChannelSet3DAttributes(stream, 0, 5.0f, -1.0f, -1, -1, -1));
    AudioVector position = {6, 0, 0};
    EXPECT_TRUE(lib.ChannelSet3DPosition(stream, &position, nullptr, nullptr));
    AudioVector front = {0, 0, 1};
    AudioVector top = {0, 1, 0};
    EXPECT_TRUE(lib.Set3DPosition(nullptr, nullptr, &front, &top));
    EXPECT_TRUE(lib.Apply3D());

    EXPECT_EQ(lib.ChannelIsActive(stream), AUDIO_INACTIVE);
    EXPECT_TRUE(lib.ChannelPlay(stream, 0));
    EXPECT_EQ(lib.ChannelIsActive(stream), AUDIO_PLAYING);
    EXPECT_TRUE(lib.ChannelStop(stream));
    EXPECT_EQ(lib.ChannelIsActive(stream), AUDIO_INACTIVE);
    EXPECT_TRUE(lib.ChannelPlay(stream, 1));
    EXPECT_EQ(lib.ChannelIsActive(stream), AUDIO_PLAYING);

    EXPECT_TRUE(lib.StreamFree(stream));
    // A freed handle reads as inactive, just like a stopped channel. Only the error code tells the
    // two apart.
    EXPECT_EQ(lib.ChannelIsActive(stream), AUDIO_INACTIVE);
    EXPECT_EQ(lib.ErrorGetCode(), AUDIO_ERROR_HANDLE);

    noise.resize(noise.size() / 2);
    // Half a file must be refused at creation, with handle 0 and a format error, rather than
    // accepted and cut short later.
    EXPECT_EQ(lib.StreamCreateFile(1, noise.data(), 0, static_cast<uint32_t>(noise.size()), 0), 0u);
    EXPECT_EQ(lib.ErrorGetCode(), AUDIO_ERROR_FORMAT);
}

// Thread entry that makes the FreeLibrary call, so that the test can wait for it with a time limit
// instead of hanging in it.
DWORD WINAPI Unload(LPVOID module)
{
    FreeLibrary(static_cast<HMODULE>(module));
    return 0;
}

// A host that unloads the library without BASS_Free while the sound device plays: the output's
// thread was once waited for under the loader lock, where it can never end, and FreeLibrary
// never returned. It needs a sound device: audio_dll_unload runs it with Wine's output
// captured (capture/capture.sh) and QYX_AUDIO_EXPECT_DEVICE set.
TEST_F(AudioLibraryTest, UnloadingWithoutFreeReturns)
{
    std::vector<uint8_t> noise = ReadMedia(NOISE.name);
    std::vector<uint8_t> stereo = ReadMedia(STEREO.name);
    ASSERT_FALSE(noise.empty() || stereo.empty()) << MediaPath(NOISE.name);
    ASSERT_TRUE(lib.Init(AUDIO_DEFAULT_DEVICE, 44100, AUDIO_INIT_3D, nullptr, nullptr));
    if (lib.GetDevice() != 1)
    {
        // In a run that promises a device, the variable turns the skip into a failure, so the test
        // can't pass by doing nothing.
        if (std::getenv("QYX_AUDIO_EXPECT_DEVICE"))
            FAIL() << "no sound device: " << lib.GetDeviceDescription(AUDIO_DEFAULT_DEVICE);
        GTEST_SKIP() << "no sound device (audio_dll_unload runs this with one)";
    }
    // The output's thread is feeding the device once a short sound has played out.
    uint32_t shortSound = lib.StreamCreateFile(1, stereo.data(), 0, static_cast<uint32_t>(stereo.size()), 0);
    ASSERT_NE(shortSound, 0u);
    ASSERT_TRUE(lib.ChannelPlay(shortSound, 0));
    ULONGLONG start = GetTickCount64();
    // The wait ends after 60 seconds at most; if the sound is still playing by then, the assertion
    // below reports it.
    while (lib.ChannelIsActive(shortSound) == AUDIO_PLAYING && GetTickCount64() - start < 60000)
        Sleep(1);
    ASSERT_EQ(lib.ChannelIsActive(shortSound), AUDIO_INACTIVE) << "the output's thread never played";
    // Looped, so the sound can't run out before the unload starts.
    uint32_t stream = lib.StreamCreateFile(1, noise.data(), 0, static_cast<uint32_t>(noise.size()), AUDIO_CHANNEL_LOOP);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(lib.ChannelPlay(stream, 0));

    // The fixture gives up the module and the function table before the thread starts. Otherwise
    // TearDown would call Free through a stale pointer and release the module a second time.
    HMODULE unloading = module;
    module = nullptr;
    lib = Library();
    HANDLE thread = CreateThread(nullptr, 0, &Unload, unloading, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    if (WaitForSingleObject(thread, 60000) != WAIT_OBJECT_0)
    {
        // The loader lock is held for good: even the process's exit would wait for it.
        std::printf("FreeLibrary without BASS_Free did not return within a minute\n");
        // TerminateProcess skips the normal flushing of C streams, so without this the message
        // could be lost.
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 1);
    }
    CloseHandle(thread);
    // FreeLibrary only drops a reference. Looking up this copy by its full path shows whether the
    // module has really left the process.
    EXPECT_EQ(GetModuleHandleA(fileName), nullptr) << "the library is still loaded";
}

TEST_F(AudioLibraryTest, TracesToTheFileTheVariableNames)
{
    char folder[MAX_PATH];
    ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
    // GetTempPathA ends the folder with a backslash, so the name can be appended directly. The
    // process id keeps test processes running side by side out of each other's trace.
    std::string trace = std::string(folder) + "qyxaudio-trace-" + std::to_string(GetCurrentProcessId()) + ".txt";
    DeleteFileA(trace.c_str());
    std::string path = MediaPath(MONO.name);

    ASSERT_TRUE(SetEnvironmentVariableA("VELLMORA_AUDIO_TRACE", trace.c_str()));
    ASSERT_TRUE(lib.Init(AUDIO_DEFAULT_DEVICE, 44100, AUDIO_INIT_3D, nullptr, nullptr));
    uint32_t stream = lib.StreamCreateFile(0, path.c_str(), 0, 0, AUDIO_CHANNEL_LOOP);
    ASSERT_NE(stream, 0u) << path << " error " << lib.ErrorGetCode();
    lib.ChannelPlay(stream, 0);
    lib.ChannelIsActive(stream);
    // Cleared before ChannelStop on purpose: the expected text ends at ChannelIsActive, so the
    // test also checks that tracing ends as soon as the variable is gone.
    SetEnvironmentVariableA("VELLMORA_AUDIO_TRACE", nullptr);
    lib.ChannelStop(stream);

    const std::string s = std::to_string(stream);
    // AUDIO_DEFAULT_DEVICE is written as -1, and the 4s are AUDIO_INIT_3D in the first line and
    // AUDIO_CHANNEL_LOOP in the second. The handle is taken from the call, so the test doesn't
    // depend on how handles are numbered.
    EXPECT_EQ(ReadText(trace), "BASS_Init(-1, 44100, 4, null, null) = 1\n"
                               "BASS_StreamCreateFile(0, \"" + path + "\", 0, 0, 4) = " + s + "\n"
                               "BASS_ChannelPlay(" + s + ", 0) = 1\n"
                               "BASS_ChannelIsActive(" + s + ") = 1\n");
    DeleteFileA(trace.c_str());
}

}
