// Times the two box routines of the bounding sphere and a whole ComputeFromData over a
// large model, and prints the figures. Run by hand: bounding_volume_benchmark [points]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/Pointer.h"
#include "scene/SphereBoundingVolume.h"
#include "scene/Vector3Buffer.h"

using namespace Qyx;

namespace
{

// Returns the shortest of several runs, since interruptions by the system can only lengthen one.
// With no rounds it returns the start value 1e30.
template <typename F>
double BestMilliseconds(int rounds, F run)
{
    double best = 1e30;
    for (int round = 0; round < rounds; ++round)
    {
        auto start = std::chrono::steady_clock::now();
        run();
        double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (elapsed < best)
            best = elapsed;
    }
    return best;
}

}

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is no number, so such an argument falls back to a million points,
    // as do zero and negative counts.
    int32_t count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    if (count <= 0)
        count = 1000000;
    // The fixed seed repeats the same points on every run with the same standard library.
    std::mt19937 random(1u);
    std::uniform_real_distribution<float> coordinate(-500.0f, 500.0f);
    Vector3* points = new Vector3[static_cast<size_t>(count)];
    for (int32_t i = 0; i < count; ++i)
        points[i] = Vector3(coordinate(random), coordinate(random), coordinate(random));
    Pointer<Vector3Buffer> buffer = new Vector3Buffer(count, points);
    // The box routines read plain floats, x, y and z in turn, while count stays the number of
    // points.
    const float* data = &points[0].x;

    Vector3 low;
    Vector3 high;
    double scalar = BestMilliseconds(10, [&] { SphereBoundingVolume::ComputeBoxScalar(data, count, low, high); });
    double simd = BestMilliseconds(10, [&] { SphereBoundingVolume::ComputeBoxSimd(data, count, low, high); });
    Pointer<SphereBoundingVolume> sphere = new SphereBoundingVolume;
    double whole = BestMilliseconds(10, [&] { sphere->ComputeFromData(buffer); });

    std::printf("points                 %d\n", static_cast<int>(count));
    std::printf("SIMD available         %s\n", SphereBoundingVolume::HasSimd() ? "yes" : "no");
    std::printf("box, scalar            %.3f ms\n", scalar);
    std::printf("box, four lanes        %.3f ms (%.2fx)\n", simd, simd > 0.0 ? scalar / simd : 0.0);
    // Points per millisecond divided by 1000 are millions per second: 1000000 points in 2 ms print
    // as 500.0.
    std::printf("ComputeFromData        %.3f ms (%.1f Mpoints/s)\n", whole,
                whole > 0.0 ? count / whole / 1000.0 : 0.0);
    return 0;
}
