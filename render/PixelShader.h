#ifndef QYX_PIXELSHADER_H
#define QYX_PIXELSHADER_H

#include "render/Shader.h"

namespace Qyx
{

// A pixel program; bound with the renderer's SetPixelShader.
class PixelShader : public Shader
{
    QYX_DECLARE_CLASS(PixelShader)

public:
    PixelShader();
    ~PixelShader() override;

    int32_t GetKind() const override { return KIND_PIXEL; }
};

QYX_REGISTER_CLASS(PixelShader)

}

#endif
