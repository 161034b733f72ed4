#ifndef QYX_MODULE_H
#define QYX_MODULE_H

#include "core/Named.h"
#include "core/RefCounted.h"

namespace Qyx
{

class Codec;
class Renderer;

// Any symbol as a module hands it out; the caller converts it to the signature that the
// symbol's name promises.
typedef void (*ModuleSymbol)();

// "Initialize" and "Shutdown".
typedef int (*ModuleFunction)();
// "CreateCodec": the new codec goes to out (0, or 2 when out of memory).
typedef int (*CreateCodecFunction)(Codec** out);
// "CreateRenderer".
typedef int (*CreateRendererFunction)(Renderer** out);

// A named provider of functions looked up by symbol name.
class Module : public RefCounted, public Named
{
public:
    explicit Module(const String& name = String());
    ~Module() override;

    // 0 found, 1 missing, 3 null out.
    virtual int GetSymbol(ModuleSymbol* out, const String& name) = 0;

    // GetSymbol converted to the symbol's own function type.
    template <typename F>
    int GetFunction(F* out, const String& name)
    {
        ModuleSymbol symbol = nullptr;
        int result = GetSymbol(out ? &symbol : nullptr, name);
        if (result == 0)
            *out = reinterpret_cast<F>(symbol);
        return result;
    }

protected:
    // Runs "Shutdown"; called by the most-derived destructor, while its GetSymbol still works.
    void RunShutdown();
};

}

#endif
