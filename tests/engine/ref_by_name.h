#pragma once
// Declarations shared by ref_by_name_test.cpp and ref_by_name_target.cpp.
#include "platform/engine/handle.h"

namespace refsample {
class RefTarget;
class RefBase;
void RegisterTargets();
// The target's health, read where the type is defined; -1 for an empty reference.
int HealthOf(const eng::Ref<RefTarget>& r);
}  // namespace refsample
