/*
 * Keeps an effect's passes in one array of counted pointers and runs them by index. StorePasses
 * takes a newly made set and either keeps all of it or frees all of it. ApplyPass then makes one
 * pass current, applies its states and runs its own Apply, in that order.
 */
#include "render/Technique.h"

#include <new>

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

bool Technique::CreatePasses(int32_t count)
{
    delete[] m_passes;
    m_passes = nullptr;
    m_passCount = 0;
    if (count <= 0)
        return true;
    m_passes = new (std::nothrow) Pointer<Pass>[static_cast<size_t>(count)];
    if (!m_passes)
        return false;
    m_passCount = count;
    return true;
}

bool Technique::StorePasses(Pass* const* passes, int32_t count)
{
    bool complete = true;
    for (int32_t i = 0; i < count; ++i)
        complete = complete && passes[i] && passes[i]->IsComplete();
    // The array is made only after each pass has been checked, so a refused set never leaves it
    // half filled. A count of 0 succeeds with no array.
    if (complete && CreatePasses(count))
    {
        for (int32_t i = 0; i < count; ++i)
            SetPass(i, passes[i]);
        return true;
    }
    // Nothing holds the passes yet; held once here, they go when the holders do.
    for (int32_t i = 0; i < count; ++i)
    {
        Pointer<Pass> release = passes[i];
    }
    CreatePasses(0);
    return false;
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
