#include "render/Pass.h"

#include <new>

#include "render/Renderer.h"

namespace Qyx
{

QYX_IMPLEMENT_ABSTRACT_CLASS(Pass, Object)

Pass::Pass()
{
    m_renderStateBlock = new (std::nothrow) RenderStateBlock();
}

Pass::~Pass()
{
    // The renderer frees the recorded block and the declaration it made for this pass.
    Renderer* owner = GetOwner();
    if (owner)
        owner->ReleasePass(this);
}

void Pass::Setup()
{
    SetDirty(true);
}

}
