#pragma once
// Registers the enemy soldier's component types (Enemy, Weapon, BulletHandler, DamageManager,
// CoverPoint, Grenade, RPGRocket, PoolingManager, RagdollSettings) for scenes and prefabs.
void RegisterEnemyTypes();
