// Feeds the scene codec arbitrary scene files: the version header, then an object stream in
// which every engine class may appear. A loaded scene is updated once, as the program would.
// With QYX_SCENE_FUZZ_SEEDS=<dir> the target first writes seeds there: a scene of nodes with
// a camera aimed at a mesh and a light aimed at its own group, and one file per creatable
// class with a default object of that class as its root (the test run replays them too).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "codecs/STRSceneCodec.h"
#include "core/EngineFunctions.h"
#include "core/File.h"
#include "core/LinkVisitor.h"
#include "core/MemoryFile.h"
#include "scene/Camera.h"
#include "scene/IntBuffer.h"
#include "scene/Light.h"
#include "scene/Node.h"
#include "scene/SceneNode.h"
#include "scene/TargetCameraController.h"
#include "scene/TargetLightController.h"
#include "scene/Triangles.h"
#include "scene/Vector3Buffer.h"

using namespace Qyx;

namespace
{

void WriteSeed(const char* dir)
{
    Pointer<SceneNode> root = new SceneNode(String("root"));
    SceneNode* group = new SceneNode(String("group"));
    Camera* camera = new Camera(String("camera"));
    Light* light = new Light(1, String("lamp"));
    Triangles* mesh = new Triangles(String("mesh"));
    Vector3* points = new Vector3[3]{Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0)};
    int32_t* indices = new int32_t[3]{0, 1, 2};
    mesh->SetVertices(new Vector3Buffer(3, points));
    mesh->SetIndices(new IntBuffer(3, indices));
    mesh->GenerateNormals();
    TargetCameraController* aim = new TargetCameraController(String("aim"));
    aim->SetTarget(mesh);
    camera->AttachController(aim);
    // The light aimed at its own group: a graph that holds itself, as scene files may.
    TargetLightController* lamp = new TargetLightController(String("lamp aim"));
    lamp->SetTarget(group);
    light->AttachController(lamp);
    root->AttachChild(group);
    root->AttachChild(camera);
    group->AttachChild(light);
    group->AttachChild(mesh);

    std::string path = std::string(dir) + "/scene.STR";
    File file{String(path.c_str())};
    STRSceneCodec codec;
    codec.Save(&file, root);
    ReleaseObjectGraph(root);
}

// One file per class the factory table can create, named after the class.
void WriteClassSeeds(const char* dir)
{
    FactoryMap& table = GetFactoryTable();
    std::vector<std::string> names;
    for (CreateFunction* create = table.First(); create; create = table.Next())
        names.push_back(table.GetCursorKey()->GetText());
    for (const std::string& name : names)
    {
        Object* object = nullptr;
        CreateFunction* create = table.Find(String(name.c_str()));
        if (!create || (*create)(&object) != 0 || !object)
            continue;
        Pointer<Object> held = object;
        std::string path = std::string(dir) + "/" + name + ".STR";
        File file{String(path.c_str())};
        STRSceneCodec codec;
        codec.Save(&file, object);
        ReleaseObjectGraph(object);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started)
    {
        started = true;
        EngineInitialize();
        if (const char* dir = std::getenv("QYX_SCENE_FUZZ_SEEDS"))
        {
            mkdir(dir, 0755);
            WriteSeed(dir);
            WriteClassSeeds(dir);
        }
    }
    if (size > 1 << 20)
        return 0;
    MemoryFile file{String("fuzz.STR")};
    uint8_t* copy = new uint8_t[size > 0 ? size : 1];
    if (size > 0)
        std::memcpy(copy, data, size);
    file.SetSource(copy, static_cast<uint32_t>(size));
    STRSceneCodec codec;
    Object* root = nullptr;
    if (codec.Load(&file, &root) == 0 && root)
    {
        Pointer<Object> scene = root;
        if (root->IsOfType(Node::TYPE))
            static_cast<Node*>(root)->UpdateSubtree(0.016, true);
        // As the program lets its scene go: whole, links back up and all.
        ReleaseObjectGraph(root);
    }
    return 0;
}
