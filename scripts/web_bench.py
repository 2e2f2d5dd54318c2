#!/usr/bin/python3
"""Measures the browser build in headless Chromium and writes the Browser section of bench/RESULTS.md.

- load to main menu: from the start of navigation to the first probe that sees "MainMenu", on a first
  visit (a fresh browser profile each time), median and worst of RUNS;
- frame time at level 20: the game's own work per frame (Module.sortieFrameTimes, measured around each
  animation-frame call) over 20 s of the level with automatic fire held, and the interval between
  animation frames the page saw, median and 99th percentile;
- download size: the players' page's files as the server sends them (gzip level 9), and raw.
Also writes the phone-size screenshots in docs/screenshots (--screenshots). Times and screenshots
are taken on the test's copy of the page: the same program, with the probe that tells the scene and
presses buttons.

Usage (after scripts/web.sh --build-only): scripts/web_bench.py [--runs 5] [--screenshots] [--no-write]
"""
import argparse
import gzip
import importlib.util
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
found = importlib.util.spec_from_file_location("page_test", os.path.join(ROOT, "tests", "web", "page_test.py"))
page_test = importlib.util.module_from_spec(found)
found.loader.exec_module(page_test)

PAGE_FILES = ["index.html", "icon.svg", "index.js", "index.worker.js", "index.wasm", "index.data"]
SECTION = "## Browser"


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(share * (len(ordered) - 1))))]


def with_page(url, function, width=1280, height=720, mobile=False, scale=1):
    with tempfile.TemporaryDirectory() as profile:
        driver = page_test.start_browser(profile)
        try:
            page = page_test.Page(driver, url)
            page.viewport(width, height, mobile, scale)
            return function(page)
        finally:
            driver.quit()


def load_time(page):
    """(runtime ready, first frame of the splash, first frame of the main menu), seconds from the
    start of navigation."""
    page.driver.get(page.url)
    splash = wait_for_scene_time(page, "SplashScreen")
    menu = wait_for_scene_time(page, "MainMenu")
    ready = page.driver.execute_script("return window.sortieRuntimeReadyAt") / 1000
    return ready, splash, menu


def wait_for_scene_time(page, scene):
    def seen():
        probe = page.probe()
        return probe and probe["scene"] == scene and page.driver.execute_script(
            "return performance.now()") / 1000
    return page_test.wait_for(f'the scene "{scene}"', seen, 60, interval=0.01)


def level_20_frames(page, seconds=20):
    page.driver.get(page.url)
    page.wait_scene("MainMenu", timeout=60)
    page.driver.execute_script("Module._sortie_page_unlock_levels(20)")
    page.tap("Canvas/Menu/Play")
    page.wait_scene("modeSelection")
    page.tap("Canvas/Modes/Mode2")
    page.wait_scene("LevelSelection")
    page.tap("Canvas/Right")
    page.tap("Canvas/Page2/Level20")
    page.tap("Canvas/Play")
    page.wait_scene("CutScenZombie")
    page.tap("Canvas/Skip")
    page.wait_scene("GamePlay")
    page.tap("Canvas/Briefing/Start", timeout=30)
    page.tap("Canvas/HUD/AutoShot")
    fire = page.button("Canvas/Controls/Soldier/Fire")
    x, y = page.canvas_point(fire["x"] + fire["width"] / 2, fire["y"] + fire["height"] / 2)
    page.driver.execute_script("Module._sortie_frame_times()")
    before = len(page.driver.execute_script("return Module.sortieFrameTimes"))
    page.driver.execute_script(
        "window.sortieIntervals = []; var last = performance.now();"
        "function tick(now) { sortieIntervals.push(now - last); last = now;"
        " if (!window.sortieStopIntervals) requestAnimationFrame(tick); }"
        "requestAnimationFrame(tick);")
    page.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {
        "type": "touchStart", "touchPoints": [{"x": x, "y": y, "id": 1}]})
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        time.sleep(0.5)
        probe = page.probe()
        if probe["scene"] != "GamePlay":
            break
    page.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
    page.driver.execute_script("window.sortieStopIntervals = true; Module._sortie_frame_times()")
    times = page.driver.execute_script("return Module.sortieFrameTimes")
    intervals = page.driver.execute_script("return sortieIntervals")[1:]
    # The game keeps its latest 4096 frames; fewer than that means every frame since `before`.
    work = times[before:] if len(times) < 4096 else times
    probe = page.probe()
    return work, intervals, probe


def screenshot(page, path):
    page.driver.get(page.url)
    page.wait_scene("MainMenu", timeout=60)
    page.wait_frames(30)
    with open(path, "wb") as out:
        out.write(page.driver.get_screenshot_as_png())


def chromium_version():
    try:
        return subprocess.run(["chromium", "--version"], capture_output=True, text=True,
                              timeout=30).stdout.strip()
    except OSError:
        return "chromium"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", default=os.path.join(ROOT, "build", "web", "probe-page"),
                        help="the page with the test's probe linked in")
    parser.add_argument("--players-page", default=os.path.join(ROOT, "build", "web", "page"),
                        help="the page players get")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--screenshots", action="store_true")
    parser.add_argument("--no-write", action="store_true", help="print the section only")
    args = parser.parse_args()

    load = os.getloadavg()[0]
    sizes = {}
    for name in PAGE_FILES:
        with open(os.path.join(args.players_page, name), "rb") as source:
            data = source.read()
        sizes[name] = (len(data), len(gzip.compress(data, compresslevel=9, mtime=0)))
    raw = sum(size[0] for size in sizes.values())
    packed = sum(size[1] for size in sizes.values())

    with page_test.served(args.page) as url:
        loads = [with_page(url, load_time) for _ in range(args.runs)]
        readies, splashes, menus = ([load[i] for load in loads] for i in range(3))
        work, intervals, probe = with_page(url, lambda page: level_20_frames(page, args.seconds))
        if args.screenshots:
            shots = os.path.join(ROOT, "docs", "screenshots")
            with_page(url, lambda page: screenshot(page, os.path.join(shots, "web-phone-portrait.png")),
                      390, 844, True, 2)
            with_page(url, lambda page: screenshot(page, os.path.join(shots, "web-phone-landscape.png")),
                      844, 390, True, 2)

    mb = 1024 * 1024
    lines = [
        SECTION,
        "",
        f"The page in headless {chromium_version()} (software WebGL), served from 127.0.0.1 by",
        f"`scripts/web_server.py`, on a {os.cpu_count()}-core machine (load average {load:.0f} when the",
        f"run began: shared with other builds); `scripts/web_bench.py` (runs: {args.runs}).",
        "",
        "| figure | value | goal |",
        "| --- | --- | --- |",
        f"| load to main menu, first visit (median; worst) | {statistics.median(menus):.2f} s; "
        f"{max(menus):.2f} s | < 3 s {'met' if statistics.median(menus) < 3 else 'not met'} |",
        f"| of which: page loaded and runtime started; first frame (splash) | "
        f"{statistics.median(readies):.2f} s; {statistics.median(splashes):.2f} s | |",
        f"| level 20, game work per frame (median; P99; {len(work)} frames) | "
        f"{statistics.median(work):.2f} ms; {percentile(work, 0.99):.2f} ms | P99 < 16 ms "
        f"{'met' if percentile(work, 0.99) < 16 else 'not met'} |",
        f"| level 20, interval between animation frames (median; P99) | "
        f"{statistics.median(intervals):.1f} ms; {percentile(intervals, 0.99):.1f} ms | |",
        f"| download, gzip-compressed as served (raw) | {packed / mb:.2f} MB ({raw / mb:.2f} MB) | "
        f"< 8 MB {'met' if packed / mb < 8 else 'not met'} |",
        "",
        "The splash scene's loading bar runs for 2.0 s of game time by design (its `LoadingTime`), so the",
        "main menu comes at the earliest 2 s after the first frame.",
        "Files (raw / compressed): " + ", ".join(
            f"{name} {size[0] / 1024:.0f} / {size[1] / 1024:.0f} KiB" for name, size in sizes.items()) + ".",
        f"Level 20 ran with automatic fire held; at the end {probe['shots']} shots had been fired and "
        f"{probe['enemies_hit']} of {probe['enemies']} enemies hit.",
        "",
    ]
    section = "\n".join(lines)
    print(section)
    if args.no_write:
        return 0
    results = os.path.join(ROOT, "bench", "RESULTS.md")
    with open(results) as source:
        text = source.read()
    at = text.find("\n" + SECTION + "\n")
    text = (text[:at + 1] if at >= 0 else text.rstrip("\n") + "\n\n") + section
    with open(results + ".tmp", "w") as out:
        out.write(text)
    os.replace(results + ".tmp", results)
    return 0


if __name__ == "__main__":
    sys.exit(main())
