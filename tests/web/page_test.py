#!/usr/bin/python3
"""The browser build in Debian's Chromium, headless: the page as a player meets it.

The page is served by scripts/web_server.py on a free loopback port and driven through Selenium
with chromium-driver. Buttons are found on screen through a probe (tests/web/page_probe.cpp) linked
into the test's own copy of the page (build/web/probe-page), and pressed with real touch events at
their place on the canvas. The players' page (build/web/page) is checked to carry no such hook.
Every wait is for a condition, each with its own time limit.

Usage: tests/web/page_test.py --page build/web/probe-page --players-page build/web/page
       --desktop build/sanitize/src/app/sortie
"""
import argparse
import contextlib
import io
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

import numpy
from PIL import Image
from selenium import webdriver
from selenium.common.exceptions import JavascriptException
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
REFERENCE_WIDTH, REFERENCE_HEIGHT = 1280, 720


class Failure(Exception):
    pass


def wait_for(what, condition, timeout, interval=0.05):
    """condition()'s first truthy value, or Failure naming `what` after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except JavascriptException as error:  # the page is still between two states
            last_error = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error.msg})" if last_error else ""
            raise Failure(f"timed out after {timeout} s waiting for {what}{detail}")
        time.sleep(interval)


@contextlib.contextmanager
def served(page_dir):
    with tempfile.TemporaryDirectory() as scratch:
        port_file = os.path.join(scratch, "port")
        server = subprocess.Popen(
            [sys.executable, os.path.join(ROOT, "scripts", "web_server.py"), page_dir,
             "--port", "0", "--port-file", port_file],
            stdout=subprocess.DEVNULL)
        try:
            port = wait_for("the page server to listen",
                            lambda: os.path.exists(port_file) and open(port_file).read().strip(), 15)
            yield f"http://127.0.0.1:{port}/"
        finally:
            server.terminate()
            server.wait(timeout=10)


def start_browser(profile):
    options = Options()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for argument in ["--headless=new", f"--user-data-dir={profile}", "--window-size=1280,720",
                     "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                     "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                     "--no-first-run", "--disable-extensions"]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses its sandbox to root
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                              options=options)
    driver.set_page_load_timeout(60)
    driver.set_script_timeout(30)
    return driver


class Page:
    """The game's page in one browser tab."""

    def __init__(self, driver, url):
        self.driver = driver
        self.url = url
        self.console = []

    def viewport(self, width, height, mobile=False, scale=1):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                    {"enabled": True, "maxTouchPoints": 5})

    def open(self, query=""):
        self.console = []
        self.driver.get(self.url + query)
        return self.wait_scene("MainMenu" if not query else None)

    def read_console(self):
        for entry in self.driver.get_log("browser"):
            self.console.append(entry["message"])
        return self.console

    def probe(self):
        return self.driver.execute_script(
            "if (!window.Module || !Module.calledRun || !Module._sortie_page_probe) return null;"
            "Module._sortie_page_probe(); return Module.sortieProbe;")

    def wait_scene(self, scene, timeout=30):
        if scene is None:
            return wait_for("the game to start", self.probe, timeout)
        return wait_for(f'the scene "{scene}"',
                        lambda: (lambda p: p if p and p["scene"] == scene else None)(self.probe()),
                        timeout)

    def button(self, path, timeout=20):
        """The pressable button at `path` once it is on screen."""
        def find():
            probe = self.probe()
            if probe and "ad_close" in probe:
                self.close_ad(probe["ad_close"])
                return None
            for button in (probe or {}).get("buttons", []):
                if button["path"] == path and button["pressable"]:
                    return button
            return None
        return wait_for(f'the button "{path}"', find, timeout)

    def close_ad(self, close):
        """Closes a full-screen ad as a player does, with its close button."""
        self.touch(*self.canvas_point(close["x"] + close["width"] / 2, close["y"] + close["height"] / 2))

    def canvas_point(self, x, y):
        """A point of the reference canvas in the page's CSS pixels."""
        box = self.driver.execute_script(
            "var r = document.getElementById('canvas').getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height];")
        scale = min(box[2] / REFERENCE_WIDTH, box[3] / REFERENCE_HEIGHT)
        return (box[0] + (box[2] - REFERENCE_WIDTH * scale) / 2 + x * scale,
                box[1] + (box[3] - REFERENCE_HEIGHT * scale) / 2 + y * scale)

    def touch(self, x, y, hold_frames=3):
        point = {"x": x, "y": y, "id": 1, "radiusX": 4, "radiusY": 4, "force": 1}
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                    {"type": "touchStart", "touchPoints": [point]})
        self.wait_frames(hold_frames)
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
        self.wait_frames(2)

    def tap(self, path, timeout=20):
        button = self.button(path, timeout)
        self.touch(*self.canvas_point(button["x"] + button["width"] / 2,
                                      button["y"] + button["height"] / 2))

    def click(self, path, timeout=20):
        """A mouse click on the button, as on a desktop."""
        button = self.button(path, timeout)
        x, y = self.canvas_point(button["x"] + button["width"] / 2, button["y"] + button["height"] / 2)
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
                "type": kind, "x": x, "y": y, "button": "left" if kind != "mouseMoved" else "none",
                "clickCount": 1})
            self.wait_frames(2)

    def key(self, key, code, key_code):
        for kind in ("rawKeyDown", "keyUp"):
            self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
                "type": kind, "key": key, "code": code, "windowsVirtualKeyCode": key_code})
            self.wait_frames(3)

    def wait_frames(self, count):
        self.driver.execute_async_script(
            "var done = arguments[arguments.length - 1], left = arguments[0];"
            "function next() { if (--left <= 0) done(); else requestAnimationFrame(next); }"
            "requestAnimationFrame(next);", count)

    def canvas_png(self):
        return self.driver.get_screenshot_as_png()


def read_png(data):
    """The picture as an array of RGB levels (height × width × 3)."""
    with Image.open(io.BytesIO(data)) as picture:
        return numpy.asarray(picture.convert("RGB"), dtype=numpy.int16)


def compare_pictures(first, second, tolerance=40):
    """(share of pixels differing by more than `tolerance` levels in some channel, mean channel
    difference in levels). Small differences are the two renderers' (WebGL in the browser, SDL's
    software renderer on the desktop) filtering and blending; a misplaced or missing element moves
    the share."""
    if first.shape != second.shape:
        raise Failure(f"pictures differ in size: {first.shape[1]}x{first.shape[0]} and "
                      f"{second.shape[1]}x{second.shape[0]}")
    difference = numpy.abs(first - second)
    return float((difference.max(axis=2) > tolerance).mean()), float(difference.mean())


class Run:
    def __init__(self, args):
        self.args = args
        self.passed, self.failed = 0, 0

    def case(self, name, function):
        started = time.monotonic()
        try:
            note = function()
            self.passed += 1
            print(f"PASS {name} ({time.monotonic() - started:.1f} s){': ' + note if note else ''}",
                  flush=True)
        except Exception as error:  # one failing case does not hide the others
            self.failed += 1
            print(f"FAIL {name}: {error}", flush=True)
            if not isinstance(error, Failure):
                traceback.print_exc()


def main():
    parser = argparse.ArgumentParser(description="The browser build's page test")
    parser.add_argument("--page", default=os.path.join(ROOT, "build", "web", "probe-page"),
                        help="the page with the test's probe linked in")
    parser.add_argument("--players-page", default=os.path.join(ROOT, "build", "web", "page"),
                        help="the page players get")
    parser.add_argument("--desktop", help="the desktop sortie command, for the screenshot comparison")
    parser.add_argument("--artifacts", default=os.path.join(ROOT, "build", "web", "test"),
                        help="where screenshots are written")
    args = parser.parse_args()
    os.makedirs(args.artifacts, exist_ok=True)
    run = Run(args)

    with served(args.page) as url, tempfile.TemporaryDirectory() as profile:
        driver = start_browser(profile)
        page = Page(driver, url)
        try:
            page.viewport(1280, 720)

            def loads_to_main_menu():
                page.open()
                text = driver.execute_script("return document.body.innerText")
                if "emscripten" in text.lower() or "powered by" in text.lower():
                    raise Failure("the page shows the toolchain's banner")
                if driver.execute_script("return document.getElementById('loading').offsetParent") is not None:
                    raise Failure("the loading cover is still shown over the main menu")
                made, asked = driver.execute_script(
                    "var context = GL.contexts[Object.keys(GL.contexts)[0]];"
                    "return [GLctx.getContextAttributes(), context.attributes];")
                if any(made.get(key) != value for key, value in asked.items()
                       if key in ("alpha", "depth", "stencil", "antialias", "premultipliedAlpha",
                                  "preserveDrawingBuffer")):
                    raise Failure(f"the page made the canvas's WebGL as {made}; the game asked for {asked}")
                log = "\n".join(page.read_console())
                if "New Game Creation Successful" not in log:
                    raise Failure("a first visit should create a new save")
                return f"main menu after {driver.execute_script('return performance.now()') / 1000:.2f} s"

            def a_second_tab_is_refused():
                first = driver.current_window_handle
                driver.switch_to.new_window("tab")
                try:
                    driver.get(url)
                    status = wait_for("the second tab's refusal", lambda: driver.execute_script(
                        "var l = document.getElementById('loading');"
                        "return l.classList.contains('failed') && document.getElementById('status').textContent"),
                        30)
                    if not re.search(r"another sortie session( \(process \d+\))? is using the data "
                                     r"directory /data/sortie", status):
                        raise Failure(f"the second tab says: {status}")
                    if driver.execute_script("return !!(window.Module && Module.sortieProbe)"):
                        raise Failure("the second tab's game ran")
                finally:
                    driver.close()
                    driver.switch_to.window(first)
                page.wait_scene("MainMenu")  # the first tab plays on
                return None

            def reload_keeps_the_save():
                before = page.probe()["prefs"]["Muted"]
                page.tap("Canvas/Menu/Sound")
                wait_for("the sound switch to be stored",
                         lambda: page.probe()["prefs"]["Muted"] != before, 10)
                driver.refresh()  # at once, as a player might: the flush follows the frame
                page.console = []
                page.wait_scene("MainMenu")
                after = page.probe()["prefs"]["Muted"]
                log = "\n".join(page.read_console())
                if "Game Load Successful" not in log or "New Game Creation Successful" in log:
                    raise Failure("the save made before the reload was not loaded after it")
                if after == before:
                    raise Failure(f"the sound switch came back as {after} after the reload")
                page.tap("Canvas/Menu/Sound")  # as it was, so the level runs with sound
                wait_for("the sound switch back", lambda: page.probe()["prefs"]["Muted"] == before, 10)
                return None

            def sound_starts_at_first_touch():
                state = wait_for("the audio context", lambda: driver.execute_script(
                    "return Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state"),
                    10)
                if state != "running":
                    raise Failure(f"the audio context is {state} after the player's touches")
                return None

            def level_one_by_touch():
                page.tap("Canvas/Menu/Play")
                page.wait_scene("modeSelection")
                page.tap("Canvas/Modes/Mode2")
                page.wait_scene("LevelSelection")
                page.tap("Canvas/Page1/Level1")
                page.tap("Canvas/Play")
                page.wait_scene("CutScenZombie")
                page.tap("Canvas/Skip")
                page.wait_scene("GamePlay")
                page.tap("Canvas/Briefing/Start", timeout=30)
                fire = page.button("Canvas/Controls/Soldier/Fire", timeout=20)
                x, y = page.canvas_point(fire["x"] + fire["width"] / 2, fire["y"] + fire["height"] / 2)
                auto_fire = []

                def shoot():
                    # The tutorial's prompts come and go over the first seconds; each is answered.
                    for button in page.probe()["buttons"]:
                        if button["pressable"] and button["path"].startswith("Canvas/Tutorial/"):
                            page.tap(button["path"])
                    if not auto_fire:
                        page.tap("Canvas/HUD/AutoShot")
                        auto_fire.append(True)
                    page.touch(x, y, hold_frames=20)
                    probe = page.probe()
                    return probe if probe["shots"] > 0 and probe["enemies_hit"] > 0 else None
                probe = wait_for("a shot to land on an enemy", shoot, 60, interval=0)
                with open(os.path.join(args.artifacts, "level1.png"), "wb") as out:
                    out.write(page.canvas_png())
                return f"{probe['shots']} shots, {probe['enemies_hit']} of {probe['enemies']} enemies hit"

            def keys_and_mouse_on_a_desktop():
                page.key("Escape", "Escape", 27)  # in the level still: Esc pauses
                page.click("Canvas/PauseMenu/Resume", timeout=10)
                wait_for("the pause panel to close", lambda: not any(
                    b["path"] == "Canvas/PauseMenu/Resume" and b["pressable"]
                    for b in page.probe()["buttons"]), 10)
                return None

            def screenshot_matches_desktop():
                if not args.desktop:
                    raise Failure("no --desktop command given")
                desktop_png = os.path.join(args.artifacts, "desktop-main-menu.png")
                with tempfile.TemporaryDirectory() as data:
                    subprocess.run([args.desktop, "play", "--offscreen", "--no-sound", "--size", "1280x720",
                                    "--frames", "150", "--scene", "MainMenu", "--screenshot", desktop_png,
                                    "--data-dir", data], check=True, timeout=120,
                                   stdout=subprocess.DEVNULL)
                page.open("?scene=MainMenu")
                page.wait_scene("MainMenu")
                wait_for("the main menu to have been up 2.5 s",
                         lambda: page.probe()["time"] >= 2.5, 20)
                browser_png = page.canvas_png()
                with open(os.path.join(args.artifacts, "browser-main-menu.png"), "wb") as out:
                    out.write(browser_png)
                with open(desktop_png, "rb") as source:
                    desktop = read_png(source.read())
                share, mean = compare_pictures(read_png(browser_png), desktop)
                if share > 0.02 or mean > 4:
                    raise Failure(f"{share:.2%} of pixels differ by more than 40 levels, "
                                  f"mean difference {mean:.2f} levels")
                return f"{share:.3%} of pixels differ by more than 40 levels, mean difference {mean:.2f}"

            run.case("the page loads and reaches the main menu", loads_to_main_menu)
            run.case("a second tab on the same data is refused", a_second_tab_is_refused)
            run.case("a reload keeps the save", reload_keeps_the_save)
            run.case("level 1 starts by touch and a shot lands", level_one_by_touch)
            run.case("Esc and a mouse click work as on a desktop", keys_and_mouse_on_a_desktop)
            run.case("sound runs after the first touch", sound_starts_at_first_touch)
            run.case("the main menu matches the desktop build's", screenshot_matches_desktop)
        finally:
            driver.quit()

    def players_page_has_no_test_hooks():
        with served(args.players_page) as players_url, tempfile.TemporaryDirectory() as profile:
            driver = start_browser(profile)
            try:
                driver.get(players_url)
                wait_for("the players' page to start the game", lambda: driver.execute_script(
                    "return !!(window.Module && Module.calledRun && Module.sortieSession &&"
                    " Module.sortieSession.held)"), 30)
                hooks = driver.execute_script(
                    "return Object.keys(Module).filter(function(k) { return /sortie_(page|frame)/.test(k); })"
                    ".concat(document.documentElement.outerHTML.indexOf('probe') >= 0 ? ['probe'] : [])")
                if hooks:
                    raise Failure(f"the players' page carries {', '.join(hooks)}")
                log = []

                def saved():
                    log.extend(entry["message"] for entry in driver.get_log("browser"))
                    return any("New Game Creation Successful" in line for line in log)
                wait_for("the players' page to make a save", saved, 30)
            finally:
                driver.quit()
        return None

    run.case("the players' page carries no test hooks", players_page_has_no_test_hooks)
    print(f"web: {run.passed} passed, {run.failed} failed")
    return 0 if run.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
