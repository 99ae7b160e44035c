/*
 * Keeps one process-wide reference to the dialog, filled by registration or by a scene search.
 */
#include "core/interfaces.h"

#include "platform/engine/world.h"

namespace Corventa {

namespace {
eng::Ref<eng::Component>& Registered() {
    static eng::Ref<eng::Component> r;
    return r;
}
}  // namespace

void IDialogService::Register(eng::Component* dialog) {
    // The first live dialog keeps its place; a later one gets in only after it is gone.
    if (!As<IDialogService>(Registered())) Registered() = dialog;
}

IDialogService* IDialogService::Instance() {
    if (auto* d = As<IDialogService>(Registered())) return d;
    if (!eng::World::Exists()) return nullptr;
    IDialogService* d = eng::World::Get().FindObjectOfType<IDialogService>(false);
    // Remembered, so later calls skip the search.
    if (d) Registered() = dynamic_cast<eng::Component*>(d);
    return d;
}

}  // namespace Corventa
