#include "render/RenderScreenspaceReflectTextureController.h"

#include "core/Log.h"
#include "core/Stream.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(RenderScreenspaceReflectTextureController, PostUpdateController)

RenderScreenspaceReflectTextureController::RenderScreenspaceReflectTextureController(const String& name)
    : PostUpdateController(name)
{
}

RenderScreenspaceReflectTextureController::~RenderScreenspaceReflectTextureController()
{
}

int RenderScreenspaceReflectTextureController::Save(Stream& stream)
{
    if (PostUpdateController::Save(stream) != 0)
    {
        LogError("Невозможно сохранить родительские данные. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    if (stream.WriteObject(m_planeNode) != 0)
    {
        LogError("Невозможно сохранить узел. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    if (ObjectList::Save(stream) != 0)
    {
        LogError("Невозможно сохранить узлы. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    return 0;
}

int RenderScreenspaceReflectTextureController::Load(Stream& stream)
{
    if (PostUpdateController::Load(stream) != 0)
    {
        LogError("Невозможно загрузить родительские данные. ID[%d]", m_id);
        return 1;
    }
    Node* planeNode = nullptr;
    if (stream.ReadObjectOf<Node>(planeNode) != 0)
    {
        LogError("Невозможно загрузить узел. ID[%d] Имя[%s]", m_id, m_name.GetText());
        return 1;
    }
    m_planeNode = planeNode;
    if (ObjectList::Load(stream) != 0)
    {
        LogError("Невозможно загрузить узлы. Имя[%s] ID[%d]", m_name.GetText(), m_id);
        return 1;
    }
    return 0;
}

}
