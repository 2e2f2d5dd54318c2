#!/usr/bin/env python3
"""Retakes docs/screenshots/ from the game's offscreen mode: each screen is reached by the input a
player would give (clicks, keys, aiming at the nearest enemy), frame by frame, so the same build
gives the same pictures. Usage: scripts/screenshots.py [BUILD_DIR [NAME ...]] (default
build/release, every picture; a NAME is a picture's file name without .png)."""
import pathlib
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "docs" / "screenshots"

# Where the scenes put the buttons pressed here (canvas units, 1280 x 720).
START = (640, 590)      # the briefing's Start
GOT_IT = (640, 510)     # a tutorial prompt's button
HELP = (640, 410)
PRIVACY = (360, 665)
CARBINE = (730, 460)
BUY = (840, 630)
WATCH_AD = (530, 430)
PAUSE_MENU = (640, 510)


def click(frame, at):
    return f"{frame} click {at[0]} {at[1]}"


def fight(first, last, every=6, fire_every=12):
    """Aims at the nearest enemy and fires, as a player holding the line would."""
    lines = []
    for frame in range(first, last, every):
        lines.append(f"{frame} aim")
        if (frame - first) % fire_every == 0:
            lines.append(f"{frame} key Space tap")
    return lines


def through_the_prompts():
    """Level 1 as a new player reads it: each tutorial prompt acknowledged as it comes, then Start."""
    return [click(60, GOT_IT), click(260, GOT_IT), click(460, GOT_IT), click(660, START)]


def into_level_one():
    """Through the briefing of level 1; its first tutorial prompt stays up."""
    return [click(230, START)]


SHOTS = {
    "splash": ("SplashScreen", 40, []),
    "main-menu": ("MainMenu", 90, []),
    "help": ("MainMenu", 90, [click(60, HELP)]),
    "privacy": ("MainMenu", 90, [click(60, PRIVACY)]),
    "modes": ("modeSelection", 60, []),
    "level-selection": ("LevelSelection", 60, []),
    "shop": ("PlayerSelection", 60, [click(30, CARBINE)]),
    "rewarded-ad": ("PlayerSelection", 200, [click(30, CARBINE), click(45, BUY), click(60, WATCH_AD)]),
    "briefing": ("GamePlay", 190, []),
    "fight": ("GamePlay", 301, into_level_one() + ["300 move 640 635", "301 key Space tap"]),
    "headshot": ("GamePlay", 302, into_level_one() + ["300 move 640 635", "301 key Space tap"]),
    "pause": ("GamePlay", 300, into_level_one() + ["280 key Escape tap"]),
    "level-complete": ("GamePlay", 2400, through_the_prompts() + fight(700, 2400)),
    "level-failed": ("GamePlay", 5400, into_level_one()),
    "cut-scene": ("CutScenZombie", 420, []),
}


def take(build, name, scene, frames, script, data):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as lines:
        lines.write("\n".join(sorted(script, key=lambda line: int(line.split()[0]))) + "\n")
    subprocess.run([str(build / "src" / "app" / "sortie-window"), "--offscreen", "--no-sound",
                    "--scene", scene, "--frames", str(frames), "--script", lines.name,
                    "--screenshot", str(OUT / f"{name}.png"), "--data-dir", data],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pathlib.Path(lines.name).unlink()


def main():
    if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return
    unknown = set(sys.argv[2:]) - SHOTS.keys()
    if unknown:
        sys.exit(f"screenshots.py: no picture named {', '.join(sorted(unknown))} "
                 f"(there are: {', '.join(SHOTS)})")
    build = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "build" / "release"
    if not (build / "src" / "app" / "sortie-window").is_file():
        sys.exit(f"screenshots.py: no sortie-window in {build}/src/app (build it first: "
                 "cmake --preset release && cmake --build --preset release)")
    OUT.mkdir(parents=True, exist_ok=True)
    only = set(sys.argv[2:])
    for name, (scene, frames, script) in SHOTS.items():
        if only and name not in only:
            continue
        with tempfile.TemporaryDirectory() as data:
            take(build, name, scene, frames, script, data)
        print(f"{OUT / name}.png", file=sys.stderr)


if __name__ == "__main__":
    main()
