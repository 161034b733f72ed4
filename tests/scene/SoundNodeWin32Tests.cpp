// A sound node against the built audio library, which the engine's start loads from the test
// program's resources: the calls the node makes, as the library's trace records them.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/Directory.h"
#include "core/FileManager.h"
#include "core/MemoryFile.h"
#include "core/SoundManager.h"
#include "core/Stream.h"
#include "scene/Camera.h"
#include "scene/SoundNode.h"
#include "scene/SoundNodeAnimation.h"
#include "scene/SoundNodeAnimationController.h"
#include "tests/scene/SceneGraphFixtures.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::Bytes;

namespace
{

// A file that cannot be opened gives an empty vector, so a trace that was never written reads as
// an empty string.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ctest hands over the folder of the Ogg Vorbis files made for this run as a host path.
std::string MediaFile(const char* name)
{
    const char* folder = std::getenv("QYX_SCENE_MEDIA");
    // An unset and an empty variable both give an empty path, on which the tests skip.
    if (!folder || !*folder)
        return std::string();
    // Drive Z: stands for the host's root here. With the folder /tmp/media, the loop below turns
    // the name into Z:\tmp\media\mono.ogg.
    std::string path = std::string("Z:") + folder + "/" + name;
    for (char& c : path)
    {
        if (c == '/')
            c = '\\';
    }
    return path;
}

// Runs sound nodes on the loaded library instead of a recorder. The library writes its calls to
// the file named by VELLMORA_AUDIO_TRACE while that variable is set, so a test picks the calls it
// compares by setting and clearing it. Stream numbers are the library's own and are read from the
// node.
class SoundNodeLibraryTest : public QyxTest::SceneGraphTest
{
protected:
    void SetUp() override
    {
        QyxTest::SceneGraphTest::SetUp();
        ASSERT_TRUE(SoundManager::IsLibraryLoaded());
        char folder[MAX_PATH];
        ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
        // GetTempPathA ends the folder with a backslash. The process id keeps test programs that
        // run side by side out of each other's file.
        trace = std::string(folder) + "sound-node-trace-" + std::to_string(GetCurrentProcessId()) + ".txt";
        // Removes a trace that an earlier process with the same id left behind.
        DeleteFileA(trace.c_str());
    }
    void TearDown() override
    {
        // Also reached when an assertion ended the test while tracing was on. The variable goes
        // first, since the base's teardown may still call the library after the file is deleted.
        SetEnvironmentVariableA("VELLMORA_AUDIO_TRACE", nullptr);
        DeleteFileA(trace.c_str());
        QyxTest::SceneGraphTest::TearDown();
    }

    void AddFile(const char* name, const std::vector<uint8_t>& bytes)
    {
        // A new archive is made on every call, so a test calls this once.
        Directory* archive = new Directory(String("Media.rar2"));
        MemoryFile* file = new MemoryFile(String(name));
        uint8_t* block = new uint8_t[bytes.size()];
        std::memcpy(block, bytes.data(), bytes.size());
        file->SetSource(block, static_cast<uint32_t>(bytes.size()));
        archive->AttachFile(file);
        FileManager::GetRoot()->AttachDirectory(archive);
    }

    static Pointer<SoundNode> Load(const char* fileName, bool is3D, bool loop, int32_t volume)
    {
        Bytes bytes;
        bytes.NewObject(3, "Qyx.SoundNode", "sound").NodeRecord(-1, QyxTest::IDENTITY_RECORD);
        bytes.U8(loop ? 1 : 0).F32(5.0f).F32(1.0f).U8(is3D ? 1 : 0).Text(fileName).U8(1).I32(volume);
        std::unique_ptr<Stream> stream(QyxTest::ReadStream(bytes.data));
        Object* object = nullptr;
        // An ASSERT would need a function without a result, so this goes on after a failure and
        // the callers check the pointer.
        EXPECT_EQ(stream->ReadObject(object), 0);
        // The result takes hold of the object before the stream goes out of scope.
        return static_cast<SoundNode*>(object);
    }

    std::string Trace() const
    {
        std::vector<uint8_t> bytes = ReadBytes(trace);
        return std::string(bytes.begin(), bytes.end());
    }

    std::string trace;
};

}

TEST_F(SoundNodeLibraryTest, ALoopingSoundIsPlacedAndPlayedThroughTheLibrary)
{
    std::string path = MediaFile("mono.ogg");
    if (path.empty())
        GTEST_SKIP() << "QYX_SCENE_MEDIA names the generated sounds (run the tests through ctest)";
    std::vector<uint8_t> sound = ReadBytes(path);
    ASSERT_FALSE(sound.empty()) << path;
    AddFile("mono.ogg", sound);

    Pointer<Camera> camera = new Camera;
    camera->SetLocalTransform(Transform(Vector3(4, 0, 0), Quaternion(), Vector3(1, 1, 1)));
    camera->UpdateSubtree(0.0, true);
    renderer->SetCamera(camera);

    // Set before the load, so the trace starts with the creation of the stream.
    ASSERT_TRUE(SetEnvironmentVariableA("VELLMORA_AUDIO_TRACE", trace.c_str()));
    Pointer<SoundNode> node = Load("mono.ogg", true, true, 80);
    ASSERT_TRUE(node);
    uint32_t stream = node->GetStream();
    ASSERT_NE(stream, 0u);
    node->SetLocalTransform(Transform(Vector3(10, 0, 0), Quaternion(), Vector3(1, 1, 1)));
    node->UpdateSubtree(0.016, true);
    // This query goes through the library too and leaves its own line in the trace.
    EXPECT_EQ(BASS_ChannelIsActive(stream), AUDIO_PLAYING);
    // Released while tracing is on, so that the free becomes the last line.
    node = nullptr;
    SetEnvironmentVariableA("VELLMORA_AUDIO_TRACE", nullptr);

    const std::string h = std::to_string(stream);
    // Each line ends with the call's result: the new stream number for the creation, 1 for the
    // rest. The load accounts for the lines up to the Apply3D after the second distance, the one
    // update for position, apply and play, with x = 10 - 4 = 6.
    const std::string expected =
        "BASS_StreamCreateFile(1, ptr, 0, " + std::to_string(sound.size()) + ", 8) = " + h + "\n"
        "BASS_ChannelSetFlags(" + h + ", 4) = 1\n"
        "BASS_Apply3D() = 1\n"
        "BASS_ChannelSet3DAttributes(" + h + ", 0, 5, -1, -1, -1, -1) = 1\n"
        "BASS_Apply3D() = 1\n"
        "BASS_ChannelSetAttributes(" + h + ", -1, 80, -101) = 1\n"
        "BASS_ChannelSet3DAttributes(" + h + ", 0, 5, -1, -1, -1, -1) = 1\n"
        "BASS_Apply3D() = 1\n"
        "BASS_ChannelSet3DPosition(" + h + ", (6, 0, 0), null, null) = 1\n"
        "BASS_Apply3D() = 1\n"
        "BASS_ChannelPlay(" + h + ", 0) = 1\n"
        "BASS_ChannelIsActive(" + h + ") = 1\n"
        "BASS_StreamFree(" + h + ") = 1\n";
    EXPECT_EQ(Trace(), expected);
}

TEST_F(SoundNodeLibraryTest, BytesThatAreNoSoundLeaveTheNodeSilent)
{
    AddFile("noise.ogg", {'n', 'o', 't', ' ', 'o', 'g', 'g'});
    ASSERT_TRUE(SetEnvironmentVariableA("VELLMORA_AUDIO_TRACE", trace.c_str()));
    QyxTest::ScopedLogCapture log;
    Pointer<SoundNode> node = Load("noise.ogg", false, false, 80);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->GetStream(), 0u);
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Невозможно загрузить файл звука [noise.ogg]"));
    node->UpdateSubtree(0.016, true);
    node = nullptr;
    SetEnvironmentVariableA("VELLMORA_AUDIO_TRACE", nullptr);
    // One line in all: with no stream, neither the update nor the release of the node calls the
    // library. The 7 is the number of bytes in the file.
    EXPECT_EQ(Trace(), "BASS_StreamCreateFile(1, ptr, 0, 7, 0) = 0 error 6\n");
}

TEST_F(SoundNodeLibraryTest, CuesStopAndRestartTheLibrarysChannel)
{
    std::string path = MediaFile("mono.ogg");
    if (path.empty())
        GTEST_SKIP() << "QYX_SCENE_MEDIA names the generated sounds (run the tests through ctest)";
    AddFile("mono.ogg", ReadBytes(path));
    // Loaded with tracing still off, so the creation does not appear in the expected text.
    Pointer<SoundNode> node = Load("mono.ogg", false, false, 100);
    ASSERT_TRUE(node);
    uint32_t stream = node->GetStream();
    ASSERT_NE(stream, 0u);

    // Plays over the first half of each second-long pass, silent over the second.
    Pointer<SoundNodeAnimation> ring = new SoundNodeAnimation(String("ring"));
    const bool plays[2] = {true, false};
    for (int i = 0; i < 2; ++i)
    {
        SoundNodeKeyframe* key = new SoundNodeKeyframe();
        key->time = 0.5 * i;
        key->play = plays[i];
        ring->AppendKey(key);
    }
    AnimationFrame frame;
    frame.animation = ring;
    frame.start = 0.0;
    frame.end = 1.0;
    Pointer<SoundNodeAnimationController> cue = new SoundNodeAnimationController(String("cue"));
    cue->TrackPeriod = 1.0;
    cue->AppendAnimation(ring);
    cue->AppendFrame(frame);
    node->AttachController(cue);

    ASSERT_TRUE(SetEnvironmentVariableA("VELLMORA_AUDIO_TRACE", trace.c_str()));
    // The three steps reach phase 0.1, then 0.6, then 1.1, which is 0.1 of the next pass: play,
    // stop, play.
    cue->Update(0.1);
    EXPECT_EQ(BASS_ChannelIsActive(stream), AUDIO_PLAYING);
    cue->Update(0.5);
    EXPECT_FALSE(node->IsEnabled());
    EXPECT_EQ(BASS_ChannelIsActive(stream), AUDIO_INACTIVE);
    cue->Update(0.5);
    EXPECT_TRUE(node->IsEnabled());
    EXPECT_EQ(BASS_ChannelIsActive(stream), AUDIO_PLAYING);
    SetEnvironmentVariableA("VELLMORA_AUDIO_TRACE", nullptr);

    const std::string h = std::to_string(stream);
    // Three lines of the controller, then the test's own activity query. The channel is found
    // inactive both at the first start and after the stop, so the same text serves twice.
    const std::string start = "BASS_ChannelIsActive(" + h + ") = 0\n"
                              "BASS_ChannelPlay(" + h + ", 1) = 1\n"
                              "BASS_ChannelPlay(" + h + ", 0) = 1\n"
                              "BASS_ChannelIsActive(" + h + ") = 1\n";
    const std::string stop = "BASS_ChannelIsActive(" + h + ") = 1\n"
                             "BASS_ChannelStop(" + h + ") = 1\n"
                             "BASS_ChannelStop(" + h + ") = 1\n"
                             "BASS_ChannelIsActive(" + h + ") = 0\n";
    EXPECT_EQ(Trace(), start + stop + start);
    // Detached with the trace already compared, so the restart that comes when the controller is
    // released later does not count.
    node->RemoveAllControllers();
}
