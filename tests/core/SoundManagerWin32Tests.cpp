/*
 * Takes the engine through one start and stop with the audio library carried in the executable,
 * checking that it is unpacked to a temporary file, loaded, bound, used for one stream and removed
 * again. The library writes its calls to the file named by an environment variable, so the
 * variable is set before EngineInitialize and the trace is read after EngineTerminate. The stream
 * handle and sound size seen during the run go into the expected trace lines. The test is compiled
 * only when the paths of both the sound and the library are defined.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/EngineFunctions.h"
#include "core/SoundManager.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;

#if defined(QYX_TEST_SOUND) && defined(QYX_TEST_AUDIO_DLL)

namespace
{

// The build machine's paths, as Wine sees them.
std::string NativePath(const std::string& path)
{
    // "/tmp/a.dll" becomes "Z:\tmp\a.dll"; a path without a leading slash gets no drive. An empty
    // path comes back unchanged, because index 0 of an empty string reads as the null character.
    std::string native = path[0] == '/' ? "Z:" + path : path;
    for (char& c : native)
    {
        if (c == '/')
            c = '\\';
    }
    return native;
}

bool FileExists(const std::string& path)
{
    // True for a folder too: only the failure value is ruled out.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> ReadLines(const std::string& path)
{
    // The bytes are split without newline translation, so a line ended by CR LF keeps its CR.
    // HasInOrder compares beginnings and is not disturbed by that.
    std::vector<unsigned char> bytes = QyxTest::ReadFileBytes(path);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines that start with each prefix, in this order (other lines may come between).
::testing::AssertionResult HasInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& prefixes)
{
    size_t next = 0;
    for (const std::string& prefix : prefixes)
    {
        // A line shorter than the prefix compares as different, so it is skipped like any other
        // line.
        while (next < lines.size() && lines[next].compare(0, prefix.size(), prefix) != 0)
            ++next;
        if (next == lines.size())
            return ::testing::AssertionFailure() << "no line \"" << prefix << "...\" in order";
        // Stepping past the match means that two equal prefixes need two lines.
        ++next;
    }
    return ::testing::AssertionSuccess();
}

const char* const TRACE_VARIABLE = "VELLMORA_AUDIO_TRACE";

}

TEST(SoundManagerWin32Test, TheEngineRunsTheEmbeddedAudioLibrary)
{
    // The program carries the library as its resource "BASS" 108.
    HMODULE program = GetModuleHandleA(nullptr);
    HRSRC resource = FindResourceA(program, MAKEINTRESOURCEA(108), "BASS");
    ASSERT_NE(resource, nullptr);
    std::vector<unsigned char> library = QyxTest::ReadFileBytes(NativePath(QYX_TEST_AUDIO_DLL));
    ASSERT_FALSE(library.empty());
    EXPECT_EQ(SizeofResource(program, resource), library.size());

    std::string trace = QyxTest::MakeTempDir("soundtrace") + "\\trace.txt";
    ASSERT_TRUE(SetEnvironmentVariableA(TRACE_VARIABLE, trace.c_str()));

    QyxTest::ScopedLogCapture log;
    ASSERT_EQ(EngineInitialize(), 0);
    ASSERT_TRUE(SoundManager::IsLibraryLoaded());
    ASSERT_NE(BASS_GetDevice, nullptr);
    int32_t device = BASS_GetDevice();
    const char* description = BASS_GetDeviceDescription(device);
    char opened[512];
    // A null description cannot go to %s, so it is compared as an empty text.
    std::snprintf(opened, sizeof(opened), "Звук инициализирован. Устройство [%d] [%s]", device,
                  description ? description : "");
    EXPECT_TRUE(log->Contains(LOG_INFO, "Инициализация менеджера звука."));
    EXPECT_TRUE(log->Contains(LOG_INFO, opened)) << opened;
    EXPECT_TRUE(log->Contains(LOG_INFO, "Менеджер звука инициализирован."));

    // The library was loaded from a "bas" file of the temporary folder holding its bytes.
    std::string file = SoundManager::GetTemporaryFileName();
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // GetTempPathA ends the folder with a backslash, so the file name starts right at the folder's
    // length. This check is an ASSERT because the next compare would throw if the path were
    // shorter than the folder.
    ASSERT_EQ(file.compare(0, std::string(folder).size(), folder), 0) << file;
    EXPECT_EQ(file.compare(std::string(folder).size(), 3, "bas"), 0) << file;
    EXPECT_TRUE(FileExists(file));
    EXPECT_EQ(QyxTest::ReadFileBytes(file), library);
    char loadedFrom[MAX_PATH] = "";
    // GetModuleHandleA finds a module that is already loaded and adds no reference, so this lookup
    // does not keep the library in memory past EngineTerminate.
    HMODULE loaded = GetModuleHandleA(file.c_str());
    ASSERT_NE(loaded, nullptr);
    GetModuleFileNameA(loaded, loadedFrom, sizeof(loadedFrom));
    EXPECT_STRCASEEQ(loadedFrom, file.c_str());

    // A stream from a small Ogg Vorbis file, through the bound functions.
    std::vector<unsigned char> sound = QyxTest::ReadFileBytes(NativePath(QYX_TEST_SOUND));
    ASSERT_GT(sound.size(), 100u);
    // The stream reads from memory (first argument 1), so the vector has to outlive it. The flag
    // appears in the trace as 8.
    uint32_t stream = BASS_StreamCreateFile(1, sound.data(), 0, static_cast<uint32_t>(sound.size()), AUDIO_STREAM_3D);
    EXPECT_NE(stream, 0u);
    EXPECT_TRUE(BASS_ChannelPlay(stream, 0));
    EXPECT_EQ(BASS_ChannelIsActive(stream), AUDIO_PLAYING);
    EXPECT_TRUE(BASS_StreamFree(stream));
    // 150 is above the range: the trace below expects 100 to reach the library.
    EXPECT_TRUE(SoundManager::SetSoundVolume(150));

    log.Clear();
    ASSERT_EQ(EngineTerminate(), 0);
    // A null value removes the variable, so later tests in this process do not inherit it.
    SetEnvironmentVariableA(TRACE_VARIABLE, nullptr);
    EXPECT_TRUE(log->Contains(LOG_INFO, "Завершение работы менеджера звука."));
    EXPECT_TRUE(log->Contains(LOG_INFO, "Менеджер звука завершил работу."));
    EXPECT_FALSE(SoundManager::IsLibraryLoaded());
    EXPECT_EQ(BASS_StreamCreateFile, nullptr);
    EXPECT_FALSE(FileExists(file));
    EXPECT_EQ(GetModuleHandleA(file.c_str()), nullptr);

    std::vector<std::string> lines = ReadLines(trace);
    // The two device lines stop before the values that depend on the machine.
    EXPECT_TRUE(HasInOrder(lines, {
                                      "BASS_GetVersion() = 131074",
                                      "BASS_Init(-1, 44100, 4, null, null) = 1",
                                      "BASS_GetDevice() = ",
                                      "BASS_GetDeviceDescription(",
                                      "BASS_Set3DFactors(1, 7, 1) = 1",
                                      "BASS_Apply3D() = 1",
                                      "BASS_StreamCreateFile(1, ptr, 0, " + std::to_string(sound.size()) + ", 8) = " +
                                          std::to_string(stream),
                                      "BASS_ChannelPlay(" + std::to_string(stream) + ", 0) = 1",
                                      "BASS_StreamFree(" + std::to_string(stream) + ") = 1",
                                      "BASS_SetConfig(5, 100) = 1",
                                      "BASS_Free() = 1",
                                  }))
        << ::testing::PrintToString(lines);
}

#endif
