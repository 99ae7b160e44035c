#pragma once
// A navigation agent: walks its object over the navigation mesh towards a destination.
//
// Each frame (its Update) the agent follows its path corridor at up to `speed`, accelerating at
// `acceleration`, braking to stop within `stoppingDistance` of the destination, turning towards
// its motion at `angularSpeed` when `updateRotation`, and stays on the mesh surface. Agents with
// `avoidance` keep out of each other's way with a cheap separation push (a uniform grid of agent
// positions, rebuilt once per frame), constrained to the mesh; there is no velocity-obstacle
// avoidance. The object's position is the agent's position plus `baseOffset` up. Moving the
// Transform from outside warps the agent there.
//
// Paths are computed at once: `pathPending()` is always false after SetDestination returns.
// An agent not on the mesh (none loaded, or too far from it when enabled or warped) stays where
// it is; SetDestination then fails and logs once.
#include <cstdint>
#include <vector>

#include <boost/describe.hpp>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/navigation/navmesh.h"

namespace nav {

struct AgentState;

class NavMeshAgent : public eng::Component {
public:
    ~NavMeshAgent() override;

    float speed = 3.5f;          // m/s
    float angularSpeed = 120.f;  // degrees per second
    float acceleration = 8.f;    // m/s^2
    float stoppingDistance = 0.f;
    bool autoBraking = true;
    float radius = 0.5f;         // separation size
    float height = 2.f;
    float baseOffset = 0.f;      // metres from the mesh surface to the object's origin
    bool updatePosition = true;
    bool updateRotation = true;
    bool avoidance = true;       // separation from other agents
    bool isStopped = false;      // keeps the path but stands still (brakes)
    int areaMask = kAllAreas;

    // Plans from the current position. False (and no path) when the agent is off the mesh or the
    // destination cannot be mapped onto it; a partial path is still followed.
    bool SetDestination(Vec3 target);
    Vec3 destination() const;  // where the path ends (the mapped target); own position without
    void ResetPath();
    // Moves the agent (and object) there at once; false when that point is off the mesh.
    bool Warp(Vec3 position);
    bool CalculatePath(Vec3 target, NavMeshPath* path) const;

    bool isOnNavMesh() const;
    bool hasPath() const;
    bool pathPending() const { return false; }
    NavMeshPathStatus pathStatus() const;
    // Along the path from the agent to the destination (metres); 0 without a path.
    float remainingDistance() const;
    Vec3 desiredVelocity() const;
    Vec3 velocity() const;
    void setVelocity(Vec3 v);
    Vec3 nextPosition() const;    // position on the mesh (without baseOffset)
    Vec3 steeringTarget() const;  // the next corner
    // Corners of the current path from the agent on.
    void GetPathCorners(std::vector<Vec3>& out) const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    BOOST_DESCRIBE_CLASS(NavMeshAgent, (),
                         (speed, angularSpeed, acceleration, stoppingDistance, autoBraking, radius,
                          height, baseOffset, updatePosition, updateRotation, avoidance, isStopped,
                          areaMask, ResetPath),
                         (), ())

private:
    AgentState* state_ = nullptr;  // owned by the navigation world while enabled
    AgentState* spare_ = nullptr;  // the state kept while disabled, for the next enable
};

}  // namespace nav
