/*
 * Binds each render component class to a registry name spelled like the class itself.
 */
#include "platform/render/register.h"

#include "platform/engine/reflect.h"
#include "platform/render/components.h"
#include "platform/render/humanoid.h"

namespace render {

void RegisterRenderTypes() {
    using eng::Registry;
    // MeshRenderer is registered first and stands for the whole list: once it is found, none of
    // the calls below run again.
    if (Registry::Find("MeshRenderer")) return;
    Registry::RegisterComponent<MeshRenderer>("MeshRenderer");
    Registry::RegisterComponent<Camera>("Camera");
    Registry::RegisterComponent<Light>("Light");
    Registry::RegisterComponent<LineRenderer>("LineRenderer");
    Registry::RegisterComponent<TextMesh3D>("TextMesh3D");
    Registry::RegisterComponent<ParticleBurst>("ParticleBurst");
    Registry::RegisterComponent<FollowCamera>("FollowCamera");
    Registry::RegisterComponent<HumanoidFigure>("HumanoidFigure");
}

}  // namespace render
