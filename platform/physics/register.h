#pragma once
// Registers the physics component types (BoxCollider, SphereCollider, CapsuleCollider,
// MeshCollider, CharacterController, Rigidbody, FixedJoint, HingeJoint, CharacterJoint, Ragdoll)
// so scenes and prefabs can author them. Safe to call more than once.
namespace phys {
void RegisterPhysicsTypes();
}
