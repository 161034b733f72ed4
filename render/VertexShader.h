#ifndef QYX_VERTEXSHADER_H
#define QYX_VERTEXSHADER_H

#include "render/Shader.h"

namespace Qyx
{

// A vertex program; bound with the renderer's SetVertexShader.
class VertexShader : public Shader
{
    QYX_DECLARE_CLASS(VertexShader)

public:
    VertexShader();
    ~VertexShader() override;

    int32_t GetKind() const override { return KIND_VERTEX; }
};

QYX_REGISTER_CLASS(VertexShader)

}

#endif
