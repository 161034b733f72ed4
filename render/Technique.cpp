#include "render/Technique.h"

#include "render/Renderer.h"

namespace Qyx
{

Technique::Technique(Effect* owner) : m_passCount(0), m_passes(nullptr), m_owner(owner)
{
}

Technique::~Technique()
{
    delete[] m_passes;
}

void Technique::CreatePasses(int32_t count)
{
    delete[] m_passes;
    m_passes = nullptr;
    m_passCount = 0;
    if (count <= 0)
        return;
    m_passes = new Pointer<Pass>[static_cast<size_t>(count)];
    m_passCount = count;
}

void Technique::SetPass(int32_t index, Pass* pass)
{
    if (index >= 0 && index < m_passCount)
        m_passes[index] = pass;
}

Pass* Technique::GetPass(int32_t index) const
{
    if (index < 0 || index >= m_passCount)
        return nullptr;
    return m_passes[index];
}

int Technique::ApplyPass(int32_t index)
{
    Pass* pass = GetPass(index);
    Renderer* renderer = GlobalRenderer;
    if (!pass || !renderer)
        return 1;
    renderer->SetCurrentPass(pass);
    renderer->ApplyPass(pass);
    return pass->Apply();
}

}
