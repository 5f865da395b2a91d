#pragma once
// The game's scene-object classes that shared types point at. Each is defined in its subsystem's
// folder; core names them only through engine::Ref (or a pointer for plain records), so it needs no
// definition and keeps the one-way dependency of the subsystems on core.
namespace game {

// core
class SceneData;
class TutorialView;
class CylinderObject;
class Coin;
class Multiplier;
class Destroyable;
class Collectable;
class ObstacleView;
class Enemy;
class Tnt;
class PlayerView;
// motion
struct CameraDesc;
class CameraStaff;
// combat
class BulletView;
// finale
class FinalAward;
class FinalCube;
class FinalPlane;
// services
class LoadingScreen;
// ui
class UI;

}  // namespace game
