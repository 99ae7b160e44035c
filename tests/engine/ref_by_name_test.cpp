// A reference field whose type is only declared where the field is described is read and
// written through the registry's type names, derived types included.
#include <gtest/gtest.h>

#include <boost/describe.hpp>

#include "platform/engine/assets.h"
#include "platform/engine/log.h"
#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"
#include "platform/engine/world.h"
#include "tests/engine/ref_by_name.h"

namespace refsample {

// Only declarations of RefTarget and RefBase are visible here.
class RefHolder : public eng::Component {
public:
    // The type is incomplete here, so the test cannot read health through this reference and calls
    // HealthOf, which is compiled where the type is defined.
    eng::Ref<RefTarget> target;
    eng::Ref<RefBase> base;
    BOOST_DESCRIBE_CLASS(RefHolder, (eng::Component), (target, base), (), ())
};

}  // namespace refsample

namespace {

using namespace refsample;

// Builds a root holding RefHolder and two children: T with a RefTarget, D with a RefDerived. The
// paths are pasted into the JSON text as they are, so they must not need escaping; malformed text
// makes parse throw.
eng::Prefab MakePrefab(const char* targetPath, const char* basePath) {
    eng::Prefab p;
    p.name = "RefSample";
    p.file = "ref_sample.json";
    p.root = nlohmann::json::parse(std::string(R"({"name": "Root", "components": [{"type": "RefHolder", "fields": {"target": ")") +
                                   targetPath + R"(", "base": ")" + basePath + R"("}}],
        "children": [{"name": "T", "components": [{"type": "RefTarget", "fields": {"health": 42}}]},
                     {"name": "D", "components": [{"type": "RefDerived"}]}]})");
    return p;
}

class RefByNameTest : public ::testing::Test {
protected:
    // The prefab names its component types as strings, so they must be registered before it is
    // built.
    void SetUp() override {
        RegisterTargets();
        eng::Registry::RegisterComponent<RefHolder>("RefHolder");
    }
    eng::World world;
};

TEST_F(RefByNameTest, DeclaredOnlyReferencesResolveToTheirTypeAndWriteTheirPath) {
    eng::Prefab p = MakePrefab("T", "D");
    eng::GameObject* root = world.Instantiate(p, {}, eng::Quat::Identity());
    ASSERT_NE(root, nullptr);
    auto* h = root->GetComponent<RefHolder>();
    ASSERT_NE(h, nullptr);
    // 42 comes from the prefab. The default 5 would mean the field was not loaded, and -1 that the
    // reference is empty.
    EXPECT_EQ(HealthOf(h->target), 42);
    // RefBase is incomplete here and cannot be converted to Component, so the object is fetched by
    // its handle and cast from eng::Object.
    eng::Object* base = eng::ObjectTable::Get(h->base.handle());
    ASSERT_NE(base, nullptr) << "a derived component answers a reference to its described base";
    EXPECT_EQ(dynamic_cast<eng::Component*>(base)->gameObject()->name, "D");
    const eng::TypeInfo* t = eng::Registry::Find("RefHolder");
    ASSERT_NE(t, nullptr);
    std::string written = t->Field("target")->write(h).get<std::string>();
    // Only the last character is compared, which leaves open what precedes the child's name in the
    // written path.
    EXPECT_EQ(written.substr(written.size() - 1), "T") << written;
    h->target.reset();
    EXPECT_TRUE(t->Field("target")->write(h).is_null());
}

TEST_F(RefByNameTest, AnObjectWithoutTheReferencedTypeIsRefusedByName) {
    // The base path is valid, since D holds a RefDerived; only target is at fault, so the message
    // can name just that field.
    eng::Prefab p = MakePrefab("D", "D");  // D holds no RefTarget
    eng::Log::SetCapture(true);
    eng::Log::ClearCaptured();
    eng::GameObject* go = eng::SceneLoader::BuildPrefab(p, nullptr);
    EXPECT_EQ(go, nullptr) << "the wrong object was accepted";
    if (go) eng::SceneLoader::Discard(go);
    // ASSERT, because back() on an empty list is undefined.
    ASSERT_FALSE(eng::Log::Captured().empty());
    const std::string& line = eng::Log::Captured().back();
    EXPECT_NE(line.find("field \"RefHolder.target\": object \"D\" has no component of the referenced type"),
              std::string::npos) << line;
    eng::Log::SetCapture(false);
}

}  // namespace
