/*
 * Checks how a sound node loads, saves and drives its audio channel, by comparing the library
 * calls a recorder took down with exact lists. Tests put small files into an archive, then either
 * call LoadSound directly or read a hand-built record through a stream, so both ways to a stream
 * are covered. Others change or update a loaded node and look at the calls that follow. Calls of
 * the load are cleared first wherever just the later ones matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Directory.h"
#include "core/FileManager.h"
#include "core/MathConstants.h"
#include "core/MemoryFile.h"
#include "core/Stream.h"
#include "scene/Camera.h"
#include "scene/SoundNode.h"
#include "scene/SphereBoundingVolume.h"
#include "tests/scene/AudioCallRecorder.h"
#include "tests/scene/SceneGraphFixtures.h"
#include "tests/support/TestSupport.h"

using namespace Qyx;
using QyxTest::Bytes;
using Calls = std::vector<std::string>;

namespace
{

// The default minimum distance, QYX_FLT_MAX, as the recorder prints it.
const char* const FLT_MAX_TEXT = "3.4028235e+38";

// The recorder stands in for the library and gives out stream 7 unless SetNextStream names another
// number.
class SoundNodeTest : public QyxTest::SceneGraphTest
{
protected:
    void SetUp() override
    {
        QyxTest::SceneGraphTest::SetUp();
        audio.reset(new QyxTest::AudioCallRecorder);
    }
    void TearDown() override
    {
        // The engine's stop unbinds the library: the recorder must be gone before it.
        audio.reset();
        QyxTest::SceneGraphTest::TearDown();
    }

    // A file in the archive "Media.rar2" under folder, holding bytes.
    MemoryFile* AddFile(const char* folder, const char* name, const std::vector<uint8_t>& bytes)
    {
        // A second call in the same test adds to the archive the first one made.
        Directory* archive = FileManager::GetRoot()->FindDirectory(String("Media.rar2"));
        if (!archive)
        {
            archive = new Directory(String("Media.rar2"));
            FileManager::GetRoot()->AttachDirectory(archive);
        }
        Directory* directory = archive;
        if (folder)
        {
            directory = new Directory(String(folder));
            archive->AttachDirectory(directory);
        }
        MemoryFile* file = new MemoryFile(String(name));
        // Without bytes the file gets no source at all, which is the case LoadSound turns down
        // with 3.
        if (!bytes.empty())
        {
            // The file gets a block of its own, so it does not depend on the caller's vector.
            uint8_t* block = new uint8_t[bytes.size()];
            std::memcpy(block, bytes.data(), bytes.size());
            file->SetSource(block, static_cast<uint32_t>(bytes.size()));
        }
        directory->AttachFile(file);
        return file;
    }

    // The sound node record as a scene stores it: the node part, then the seven fields.
    static Bytes Record(const char* fileName, bool is3D, int32_t volume, bool loop = false, float minDistance = 5.0f)
    {
        Bytes bytes;
        bytes.NewObject(12, "Qyx.SoundNode", "wind").NodeRecord(-1, QyxTest::IDENTITY_RECORD);
        // Loop, minimum distance, reserved word, 3D flag, file name, enabled flag, volume. The
        // 1.0f fills the reserved word, which reads back as its bits, 0x3f800000.
        bytes.U8(loop ? 1 : 0).F32(minDistance).F32(1.0f).U8(is3D ? 1 : 0).Text(fileName).U8(1).I32(volume);
        return bytes;
    }

    static int Read(const Bytes& bytes, Pointer<Object>& out)
    {
        std::unique_ptr<Stream> stream(QyxTest::ReadStream(bytes.data));
        Object* object = nullptr;
        int result = stream->ReadObject(object);
        // Taken over even when the read failed, so whatever ReadObject left in object still has a
        // holder.
        out = object;
        return result;
    }

    // Nine bytes starting with 'O': the 9 in the expected create calls and the first byte checked
    // come from here.
    const std::vector<uint8_t> sound = {'O', 'g', 'g', 'S', 1, 2, 3, 4, 5};
    std::unique_ptr<QyxTest::AudioCallRecorder> audio;
};

}

TEST_F(SoundNodeTest, DefaultsAndTheRecordAfterTheNodePart)
{
    Pointer<SoundNode> node = new SoundNode(String("wind"));
    EXPECT_TRUE(node->IsEnabled());
    EXPECT_FALSE(node->Is3D());
    EXPECT_FALSE(node->GetLoop());
    EXPECT_EQ(node->GetMinDistance(), QYX_FLT_MAX);
    EXPECT_EQ(node->GetStream(), 0u);

    node->SetLoop(true);
    node->SetMinDistance(2.5f);
    node->SetReserved(0x3f800000u);
    node->Set3D(true);
    node->SetFileName(String("a.ogg"));
    node->SetEnabled(false);
    node->SetVolume(102269800);
    // Without a stream the setters only store.
    EXPECT_TRUE(audio->Calls().empty());

    Stream stream(0, 256);
    ASSERT_EQ(node->Save(stream), 0);
    std::vector<uint8_t> saved = QyxTest::Written(stream);

    Stream nodePart(0, 256);
    // Saves the base part alone. Its length is the offset at which the sound node's own fields
    // begin in the full record.
    ASSERT_EQ(node->Node::Save(nodePart), 0);
    size_t offset = nodePart.GetPosition();
    // The iterators below need a record at least as long as the node part.
    ASSERT_GE(saved.size(), offset);
    Bytes expected;
    expected.U8(1).F32(2.5f).I32(0x3f800000).U8(1).Text("a.ogg").U8(0).I32(102269800);
    EXPECT_EQ(std::vector<uint8_t>(saved.begin() + static_cast<std::ptrdiff_t>(offset), saved.end()), expected.data);
}

TEST_F(SoundNodeTest, AHandWrittenRecordLoadsItsSoundFoundByPath)
{
    AddFile("Sounds", "wind.ogg", sound);
    Pointer<Object> object;
    ASSERT_EQ(Read(Record("Sounds/wind.ogg", true, 102269800), object), 0);
    SoundNode* node = static_cast<SoundNode*>(object.Get());
    ASSERT_TRUE(node->IsOfType(SoundNode::TYPE));
    // The name of the file that was found, not the stored path.
    EXPECT_EQ(std::string(node->GetFileName().GetText()), "wind.ogg");
    EXPECT_EQ(node->GetReserved(), 0x3f800000u);
    EXPECT_EQ(node->GetVolume(), 102269800);
    EXPECT_EQ(node->GetMinDistance(), 5.0f);
    EXPECT_TRUE(node->Is3D());
    EXPECT_EQ(node->GetStream(), 7u);
    EXPECT_EQ(audio->LastStreamLength(), sound.size());
    EXPECT_EQ(audio->LastStreamFirstByte(), 'O');
    // The record asks for 3D and no loop, hence 8 at creation and 0 for the flags. The distance
    // goes out twice, before and after the volume, and both times an Apply3D follows.
    const Calls calls = {
        "BASS_StreamCreateFile(1, ptr, 0, 9, 8)",
        "BASS_ChannelSetFlags(7, 0)",
        "BASS_Apply3D()",
        "BASS_ChannelSet3DAttributes(7, 0, 5, -1, -1, -1, -1)",
        "BASS_Apply3D()",
        // The stored volume goes to the library unchanged.
        "BASS_ChannelSetAttributes(7, -1, 102269800, -101)",
        "BASS_ChannelSet3DAttributes(7, 0, 5, -1, -1, -1, -1)",
        "BASS_Apply3D()",
    };
    EXPECT_EQ(audio->Calls(), calls);

    audio->Clear();
    object = nullptr;
    EXPECT_EQ(audio->Calls(), Calls{"BASS_StreamFree(7)"});
}

TEST_F(SoundNodeTest, LoadSoundOfAFlatLoopingSound)
{
    MemoryFile* file = AddFile(nullptr, "music.ogg", sound);
    Pointer<SoundNode> node = new SoundNode;
    node->SetLoop(true);
    ASSERT_EQ(node->LoadSound(file, false), 0);
    // Flat gives 0 at creation and looping gives flag 4. No minimum distance was set, so the
    // default goes out.
    const Calls calls = {
        "BASS_StreamCreateFile(1, ptr, 0, 9, 0)",
        "BASS_ChannelSetFlags(7, 4)",
        std::string("BASS_ChannelSet3DAttributes(7, 0, ") + FLT_MAX_TEXT + ", -1, -1, -1, -1)",
        "BASS_Apply3D()",
    };
    EXPECT_EQ(audio->Calls(), calls);
    EXPECT_FALSE(file->IsOpen());

    // A second sound frees the first stream before it makes its own.
    audio->Clear();
    // A different number for the second stream, so that the calls tell the freed stream from the
    // new one.
    audio->SetNextStream(8);
    ASSERT_EQ(node->LoadSound(file, true), 0);
    ASSERT_GE(audio->Calls().size(), 2u);
    EXPECT_EQ(audio->Calls()[0], "BASS_StreamFree(7)");
    EXPECT_EQ(audio->Calls()[1], "BASS_StreamCreateFile(1, ptr, 0, 9, 8)");
    EXPECT_EQ(node->GetStream(), 8u);
}

TEST_F(SoundNodeTest, ChannelSettersReachTheStream)
{
    MemoryFile* file = AddFile(nullptr, "a.ogg", sound);
    Pointer<SoundNode> node = new SoundNode;
    ASSERT_EQ(node->LoadSound(file, true), 0);
    audio->Clear();
    node->SetVolume(50);
    node->SetLoop(true);
    node->SetLoop(false);
    node->SetMinDistance(0.5f);
    // Loop on and off become the flags 4 and 0. The distance needs the Apply3D after it, without
    // which the library does not put a 3D change into effect.
    const Calls calls = {
        "BASS_ChannelSetAttributes(7, -1, 50, -101)",
        "BASS_ChannelSetFlags(7, 4)",
        "BASS_ChannelSetFlags(7, 0)",
        "BASS_ChannelSet3DAttributes(7, 0, 0.5, -1, -1, -1, -1)",
        "BASS_Apply3D()",
    };
    EXPECT_EQ(audio->Calls(), calls);
}

TEST_F(SoundNodeTest, AFileTheLibraryRefusesLeavesASilentNode)
{
    AddFile(nullptr, "bad.ogg", sound);
    // A stream number of 0 is how the library reports a failed creation.
    audio->SetNextStream(0);
    QyxTest::ScopedLogCapture log;
    Pointer<Object> object;
    // The load as a whole succeeds: a sound the library refuses costs a warning, and the node
    // remains with its file name.
    ASSERT_EQ(Read(Record("bad.ogg", true, 80), object), 0);
    SoundNode* node = static_cast<SoundNode*>(object.Get());
    EXPECT_TRUE(log->Contains(LOG_WARNING, "Невозможно загрузить файл звука [bad.ogg]"));
    EXPECT_EQ(node->GetStream(), 0u);
    EXPECT_EQ(std::string(node->GetFileName().GetText()), "bad.ogg");
    // Only the 3D step that does not need a channel still runs.
    EXPECT_EQ(audio->Calls(), (Calls{"BASS_StreamCreateFile(1, ptr, 0, 9, 8)", "BASS_Apply3D()"}));

    audio->Clear();
    // The node is 3D and enabled, yet without a stream the update calls nothing.
    node->UpdateSubtree(0.1, true);
    EXPECT_TRUE(audio->Calls().empty());
}

TEST_F(SoundNodeTest, MissingAndUnreadableFiles)
{
    AddFile(nullptr, "empty.ogg", {});
    const struct
    {
        const char* file;
        // A file that is not found still lets the node load, with a warning. One that is found but
        // empty fails the record with an error.
        int result;
        int level;
        const char* message;
    } cases[] = {
        {"gone.ogg", 0, LOG_WARNING, "Невозможно найти файл [gone.ogg] для источника звука. ID["},
        {"empty.ogg", 1, LOG_ERROR, "Невозможно загрузить звук источника звука. ID["},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        audio->Clear();
        QyxTest::ScopedLogCapture log;
        Pointer<Object> object;
        EXPECT_EQ(Read(Record(c.file, false, 80), object), c.result);
        EXPECT_TRUE(QyxTest::Logged(log, c.level, c.message));
        EXPECT_TRUE(audio->Calls().empty());
    }

    Pointer<SoundNode> node = new SoundNode;
    // Called directly, a null file and an empty one both give 3, while through the record the
    // empty one came out as 1.
    EXPECT_EQ(node->LoadSound(nullptr, false), 3);
    EXPECT_EQ(node->LoadSound(FileManager::FindFile(String("empty.ogg")), false), 3);
}

TEST_F(SoundNodeTest, AShortRecordIsOneLoggedError)
{
    Bytes bytes;
    bytes.NewObject(12, "Qyx.SoundNode", "wind").NodeRecord(-1, QyxTest::IDENTITY_RECORD);
    // Where the file name belongs, the record has just the number 1000 and then ends.
    bytes.U8(0).F32(5.0f).F32(1.0f).U8(0).I32(1000);
    QyxTest::ScopedLogCapture log;
    Pointer<Object> object;
    EXPECT_NE(Read(bytes, object), 0);
    EXPECT_TRUE(QyxTest::Logged(log, LOG_ERROR, "Невозможно загрузить данные источника звука. ID["));
    EXPECT_TRUE(audio->Calls().empty());
}

TEST_F(SoundNodeTest, A3DNodeIsPlacedRelativeToTheCameraEveryUpdate)
{
    Pointer<Camera> camera = new Camera;
    camera->SetLocalTransform(Transform(Vector3(4, 0, 0), Quaternion(), Vector3(1, 1, 1)));
    // The camera needs its world position first, because the node's position goes out relative to
    // it: 10 - 4 = 6 along X.
    camera->UpdateSubtree(0.0, true);
    renderer->SetCamera(camera);

    Pointer<SoundNode> node = new SoundNode;
    ASSERT_EQ(node->LoadSound(AddFile(nullptr, "a.ogg", sound), true), 0);
    node->SetLocalTransform(Transform(Vector3(10, 0, 0), Quaternion(), Vector3(1, 1, 1)));
    audio->Clear();
    node->UpdateSubtree(0.1, true);
    node->UpdateSubtree(0.1, true);
    const Calls once = {"BASS_ChannelSet3DPosition(7, (6, 0, 0), null, null)", "BASS_Apply3D()",
                        "BASS_ChannelPlay(7, 0)"};
    // Nothing moved between the two updates, but position, apply and play are sent again.
    Calls twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(audio->Calls(), twice);

    // A disabled node leaves its channel alone.
    audio->Clear();
    node->SetEnabled(false);
    node->UpdateSubtree(0.1, true);
    EXPECT_TRUE(audio->Calls().empty());
}

TEST_F(SoundNodeTest, AFlatNodeIsOnlyAskedToPlay)
{
    Pointer<SoundNode> node = new SoundNode;
    ASSERT_EQ(node->LoadSound(AddFile(nullptr, "a.ogg", sound), false), 0);
    // At x = 10 a 3D node would send a position. A flat one sends none, and a step of 0 seconds
    // still asks it to play.
    node->SetLocalTransform(Transform(Vector3(10, 0, 0), Quaternion(), Vector3(1, 1, 1)));
    audio->Clear();
    node->UpdateSubtree(0.1, true);
    node->UpdateSubtree(0.0, true);
    EXPECT_EQ(audio->Calls(), (Calls{"BASS_ChannelPlay(7, 0)", "BASS_ChannelPlay(7, 0)"}));
}

TEST_F(SoundNodeTest, TheWorldBoundIsASphereOfTheMinimumDistance)
{
    Pointer<SoundNode> node = new SoundNode;
    node->UpdateSubtree(0.0, true);
    // The pointer is kept and read again after the next update, so the node must keep the same
    // bound object.
    const SphereBoundingVolume* bound = static_cast<const SphereBoundingVolume*>(node->GetWorldBound());
    EXPECT_EQ(bound->GetRadius(), QYX_FLT_MAX);

    node->SetMinDistance(5.0f);
    // The scale counts for the radius, 5 times 2 is 10, and the centre is the node's translation,
    // unscaled.
    node->SetLocalTransform(Transform(Vector3(1, 2, 3), Quaternion(), Vector3(2, 2, 2)));
    node->UpdateSubtree(0.0, true);
    EXPECT_NEAR(bound->GetRadius(), 10.0f, 1e-5f);
    EXPECT_NEAR(bound->GetCenter().x, 1.0f, 1e-6f);
    EXPECT_NEAR(bound->GetCenter().y, 2.0f, 1e-6f);
    EXPECT_NEAR(bound->GetCenter().z, 3.0f, 1e-6f);
}
