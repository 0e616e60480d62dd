// texunits.h — texture units 0 and 1 as a renderer last set them, so that
// binding the same texture again costs no driver call. Free of the GL header,
// so that a renderer's class header can hold one.
#pragma once

#include <cstdint>

namespace __TARNEX__ {
namespace gl {

// Texture units 0 and 1 as last set through this object. A unit's binding and
// its on/off switch are each either known or not; only what differs from the
// known state reaches the driver. Code that binds, deletes or switches
// textures or units directly must call Forget afterwards.
class TextureUnits {
public:
    // Unit 0 or 1: texturing on with name bound, or off (the binding kept).
    // Needs the multitexture entry points; the unit may be left active.
    void Use(int unit, bool on, std::uint32_t name);
    // Makes the unit active.
    void Select(int unit);
    void Forget();

private:
    struct Unit {
        bool nameKnown = false, onKnown = false;
        bool on = false;
        std::uint32_t name = 0;
    };
    Unit m_units[2];
    int m_active = -1;  // -1: not known
};

}  // namespace gl
}  // namespace __TARNEX__
