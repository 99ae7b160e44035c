// The referenced types of ref_by_name_test.cpp, defined only here: the test's own file sees
// declarations alone, as the hub sees the player and HUD classes.
#include "tests/engine/ref_by_name.h"

#include <boost/describe.hpp>

#include "platform/engine/reflect.h"

namespace refsample {

class RefTarget : public eng::Component {
public:
    int health = 5;
    BOOST_DESCRIBE_CLASS(RefTarget, (eng::Component), (health), (), ())
};

class RefBase : public eng::Component {
public:
    BOOST_DESCRIBE_CLASS(RefBase, (eng::Component), (), (), ())
};

class RefDerived : public RefBase {
public:
    BOOST_DESCRIBE_CLASS(RefDerived, (RefBase), (), (), ())
};

void RegisterTargets() {
    eng::Registry::RegisterComponent<RefTarget>("RefTarget");
    eng::Registry::RegisterComponent<RefDerived>("RefDerived");
}

int HealthOf(const eng::Ref<RefTarget>& r) { return r.get() ? r.get()->health : -1; }

}  // namespace refsample
