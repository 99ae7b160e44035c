/*
 * Walks each root object and its children depth first and adds a message to errs for each object
 * whose MainMenuController has isClearPlayerPrefs set, going on after a find so that one run lists
 * them all.
 */
#include "menu/menu_content_check.h"

#include "menu/main_menu_controller.h"

namespace {
void Walk(const std::string& file, eng::GameObject* go, const std::string& path, std::vector<std::string>& errs) {
    if (auto* m = go->GetComponent<MainMenuController>(); m && m->isClearPlayerPrefs)
        errs.push_back(file + ": object \"" + path +
                       "\": MainMenuController.isClearPlayerPrefs is set; it would delete every stored setting at "
                       "each menu start (tests set it in code only)");
    // The path grows by one name per level, as in "Canvas/Menu".
    for (eng::Transform* ch : go->transform()->children())
        Walk(file, ch->gameObject(), path + "/" + ch->gameObject()->name, errs);
}
}  // namespace

void CheckMenuContent(const std::string& file, const std::vector<eng::GameObject*>& roots, std::vector<std::string>& errs) {
    for (eng::GameObject* r : roots) Walk(file, r, r->name, errs);
}
