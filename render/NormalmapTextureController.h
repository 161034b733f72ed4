#ifndef QYX_NORMALMAPTEXTURECONTROLLER_H
#define QYX_NORMALMAPTEXTURECONTROLLER_H

#include <cstdint>

#include "scene/Controller.h"

namespace Qyx
{

// Turns the one-byte height map of the texture it controls into a tangent-space normal map,
// once, at its first update: scenes store bump textures as grey height maps. Each slice of a
// volume image is converted on its own. It runs whether or not it is active.
class NormalmapTextureController : public Controller
{
    QYX_DECLARE_CLASS(NormalmapTextureController)

public:
    static constexpr float DEFAULT_BUMP_COEFFICIENT = 5.0f;

    explicit NormalmapTextureController(const String& name = String());

    void Update(double dt) override;
    int Save(Stream& stream) override;
    int Load(Stream& stream) override;

    // Rows in memory order; both neighbours wrap around the edges. Writes x, y, z of the
    // normal as bytes around 128, then, with alpha, the height.
    static void HeightToNormalMap(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height,
                                  float strength, bool withAlpha);

    float GetBumpCoefficient() const { return m_bumpCoefficient; }
    void SetBumpCoefficient(float coefficient) { m_bumpCoefficient = coefficient; }
    bool GetAlpha() const { return m_alpha; }
    void SetAlpha(bool alpha) { m_alpha = alpha; }
    bool IsDone() const { return m_done; }

protected:
    float m_bumpCoefficient;
    bool m_alpha;
    bool m_done;
};

QYX_REGISTER_CLASS(NormalmapTextureController)

}

#endif
