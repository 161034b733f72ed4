/*
 * Registers the pixel program class under Shader; construction and destruction add nothing.
 */
#include "render/PixelShader.h"

namespace Qyx
{

QYX_IMPLEMENT_CLASS(PixelShader, Shader)

PixelShader::PixelShader()
{
}

PixelShader::~PixelShader()
{
}

}
