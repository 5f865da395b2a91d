#!/usr/bin/env python3
"""Writes assets/scenes/Benchmark.json: the densest track a designer would build, for bench/frame_bench.

The level is long enough for 10,000 frames of play at the shipped speed (a finish line at z 1420)
and holds, along one unbroken cylinder:
  - 3,000 picture cubes: rows of cubes round the cylinder with an opening that turns from row to row,
    every other cube of a row carrying a second one, and loose cubes let go above the rows that
    fall onto them or onto the track in the first second;
  - 200 coins in lines through the openings;
  - multiplier gates in pairs and alone, explosive crate chains, enemies and walls.
It is played with SceneData.Invulnerable set, so a run that meets a wall or an enemy goes on and the
benchmark measures the whole length of the track. Not listed in Configuration.Levels.

Run it again after changing the templates it places; it writes the same bytes for the same code.
"""
import json
import math
import os

CUBES = 3000
COINS = 200
RADIUS = 3.0
FINISH_Z = 1420
BLOCK = 12  # units of track per block of rows, pickups and obstacles
PICTURES = ["Smile", "Heart", "Star", "Cat", "Fish", "Apple", "Mushroom", "Panda", "Frog", "Rocket", "Cherry", "Ghost"]


def on_cylinder(template, angle, z, radius=RADIUS, **extra):
    """An object standing at `angle` degrees round the axis (0 at the top, positive to the left)."""
    a = math.radians(angle)
    obj = {
        "template": template,
        "position": [round(-radius * math.sin(a), 4), round(radius * math.cos(a), 4), round(z, 3)],
        "rotation": [0, 0, round(angle % 360 if angle % 360 <= 180 else angle % 360 - 360, 3)],
    }
    obj.update(extra)
    return obj


def track():
    pieces = [{"template": "templates/track/SegmentRim", "position": [0, 0, -16]}]
    z = -11
    index = 0
    while z - 5 < FINISH_Z + 20:
        pieces.append({"template": "templates/track/Segment", "position": [0, 0, z], "name": f"Piece_{index}"})
        z += 10
        index += 1
    pieces.append({"template": "templates/track/SegmentRim", "position": [0, 0, z - 5]})
    pieces.append({"template": "templates/track/FinishLine", "position": [0, 0, FINISH_Z], "name": "FinishLine"})
    return pieces


def things():
    out = []
    cubes = 0
    coins = 0

    def cube(angle, z, radius=RADIUS):
        nonlocal cubes
        if cubes >= CUBES:
            return
        picture = PICTURES[cubes % len(PICTURES)]
        out.append(on_cylinder(f"templates/track/cubes/{picture}", angle, z, radius))
        cubes += 1

    blocks = (FINISH_Z - 20) // BLOCK
    for k in range(blocks):
        z0 = 14 + k * BLOCK
        opening = (k * 47) % 360  # the way through turns from block to block
        # A row of cubes round the cylinder leaving a 140-degree opening, every other cube carrying a
        # second one, and in every other block a second row behind it.
        for i in range(11):
            angle = opening + 80 + i * 20
            cube(angle, z0)
            if i % 2 == 0:
                cube(angle, z0, RADIUS + 1)
            if k % 2 == 0:
                cube(angle + 10, z0 + 1.05)
        # Loose cubes let go above the row and above the open track: they land in the first second.
        cube(opening + 120, z0, RADIUS + 4)
        cube(opening + 200, z0 + 0.5, RADIUS + 5)
        cube(opening, z0 + 6, RADIUS + 3)
        # Coins in a line through the opening.
        for i in range(2):
            if coins < COINS:
                out.append(on_cylinder("templates/track/Coin", opening, z0 + 3 + 1.5 * i))
                coins += 1
        if k % 4 == 1:
            out.append(on_cylinder("templates/track/GateX2", opening - 45, z0 + 8))
            out.append(on_cylinder("templates/track/GateX3", opening + 45, z0 + 8))
        if k % 12 == 5:
            out.append(on_cylinder("templates/track/GateX5", opening + 180, z0 + 8))
        if k % 6 == 3:  # a chain of explosive crates, one link a frame
            for i in range(4):
                out.append(on_cylinder("templates/track/Crate", opening + 150, z0 + 7.5 + 1.2 * i))
        if k % 5 == 2:
            out.append(on_cylinder("templates/track/Enemy", opening + 200, z0 + 10))
        if k % 8 == 6:
            out.append(on_cylinder("templates/track/Wall", opening + 120, z0 + 9))
    # Whatever the blocks left: more cubes stacked three high past the last row.
    z = 14 + blocks * BLOCK
    column = 0
    while cubes < CUBES:
        for level in range(3):
            cube(column * 20, z, RADIUS + level)
        column += 1
        if column == 18:
            column, z = 0, z + 1.05
    while coins < COINS:
        out.append(on_cylinder("templates/track/Coin", 0, z + coins * 1.5))
        coins += 1
    return out, cubes, coins


def main():
    items, cubes, coins = things()
    level = {
        "objects": [
            {"name": "Game", "components": [{"type": "Game", "SceneData": "Level", "Configuration": "configuration"}]},
            {
                "name": "Level",
                "components": [
                    {
                        "type": "SceneData",
                        "StartPosition": "Level/Start",
                        "FinishPosition": "Level/Finish",
                        "ProceduralGeneration": False,
                        "FinalPoint": "Level/FinalPoint",
                        "Invulnerable": True,
                    }
                ],
                "children": [
                    {"name": "Start", "position": [0, 3, 0]},
                    {"name": "Finish", "position": [0, 3, FINISH_Z]},
                    {"name": "FinalPoint", "position": [0, 3, FINISH_Z + 4]},
                ],
            },
            {
                "name": "Sun",
                "rotation": [50, -30, 0],
                "components": [
                    {
                        "type": "Light",
                        "Color": "#fff6e8",
                        "Intensity": 0.85,
                        "AmbientSky": "#9fb8e0",
                        "AmbientGround": "#8a7f90",
                    }
                ],
            },
            {"name": "Track", "children": track()},
            {"name": "Things", "children": items},
        ]
    }
    path = os.path.join(os.path.dirname(__file__), "..", "assets", "scenes", "Benchmark.json")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        json.dump(level, f, indent=1)
        f.write("\n")
    print(f"{os.path.normpath(path)}: {cubes} cubes, {coins} coins, {len(items)} things")


if __name__ == "__main__":
    main()
