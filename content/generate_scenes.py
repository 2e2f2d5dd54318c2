#!/usr/bin/env python3
"""Writes the seven scene files of content/scenes/.

The committed JSON files are what the game loads; this program is how they are made, so a change to
a level, a price or a panel is made here and the files written again:

    python3 content/generate_scenes.py

Object paths the autoplay bot presses (Canvas/Menu/Play, Canvas/LevelComplete/Next, ...) are named
here too; `sortie check` and the autoplay tests catch a path that drifts.
"""

import json
import math
import pathlib

SCENE_DIR = pathlib.Path(__file__).resolve().parent / "scenes"
LEVELS = 20
GUN_PRICES = [0, 300, 600, 1000, 1500, 2200, 3000, 4000]
GUN_NAMES = ["Pistol", "Carbine", "Shotgun", "Rifle", "Marksman", "Machine Gun", "Grenade Launcher",
             "Rail Gun"]
CONTROLS_HELP = ("Aim: move the mouse (or touch where to shoot).\n"
                 "Shoot: click on the ground, tap Fire or press Space; F switches automatic fire.\n"
                 "Walk: W A S D, the arrow keys or the stick at the bottom left (up is north).\n"
                 "Pause: Esc, and Esc again to resume.\n"
                 "Full screen: F11.   Screenshot: F12.")
PRIVACY_POLICY = ("Sortie keeps your progress, coins and settings on this computer only. The "
                  "simulated ads may use an advertising identifier; with personalised ads not "
                  "allowed they are chosen without your history. Nothing else leaves this "
                  "computer. Change your choice here at any time.")
# Component kinds not yet in the game's registry; their components and the presses that reach them
# are left out until they are.
PENDING = set()


# --- building blocks ------------------------------------------------------------------------------

def comp(type_name, **fields):
    return {"type": type_name, **fields}


def obj(name, components=(), children=(), active=True, tag=None, position=None, rotation=None):
    form = {"name": name}
    if tag is not None:
        form["tag"] = tag
    if not active:
        form["active"] = False
    if position is not None:
        form["position"] = list(position)
    if rotation is not None:
        form["rotation"] = list(rotation)
    components = [c for c in components if c is not None]
    if components:
        form["components"] = components
    children = [c for c in children if c is not None]
    if children:
        form["children"] = children
    return form


def rect(x, y, w, h):
    """A box on the 1280 x 720 canvas, from its top-left corner."""
    return comp("RectTransform", anchor_min=[0, 0], anchor_max=[0, 0], pivot=[0, 0],
                anchored_position=[x, y], size=[w, h])


def full_rect():
    return comp("RectTransform", anchor_min=[0, 0], anchor_max=[1, 1], pivot=[0.5, 0.5],
                anchored_position=[0, 0], size=[0, 0])


def press(target, method, component=None, argument=None):
    entry = {"target": target, "method": method}
    if component is not None:
        entry["component"] = component
    if argument is not None:
        entry["argument"] = argument
    return entry


def show(target, shown=True):
    return press(target, "set_active", argument=shown)


def button(name, label, x, y, w, h, presses, children=(), extra=(), active=True):
    return obj(name, [rect(x, y, w, h), comp("Image", sprite="button"),
                      comp("Button", on_press=list(presses)), *extra],
               [obj("Label", [full_rect(), comp("Text", text=label, font_size=22)]), *children],
               active=active)


def label(name, text, x, y, w, h, size=20, extra=()):
    return obj(name, [rect(x, y, w, h), comp("Text", text=text, font_size=size), *extra])


def panel(name, children, active=False, sprite="panel", extra=(), shade=0.92):
    # Dark enough that the buttons of the screen below do not read through a dialogue's text.
    return obj(name, [full_rect(), comp("Image", sprite=sprite, color=[0, 0, 0, shade]), *extra],
               children, active=active)


def slider(name, x, y, w, h, value=0.0, max_value=1.0, active=True, children=()):
    return obj(name, [rect(x, y, w, h),
                      comp("Slider", min_value=0.0, max_value=max_value, value=value)],
               children, active=active)


def canvas(children):
    return obj("Canvas", [comp("Canvas"), comp("CanvasScaler", reference_resolution=[1280, 720])],
               children)


def loading_bar(name, next_scene, seconds=2.0, ad=True):
    """A loading bar object, shown by a menu's play button; it leads to `next_scene`."""
    return obj(name, [full_rect(), comp("Image", sprite="loading_background"),
                      comp("loadingManager", ShowAdCall=ad, LoadingTime=seconds,
                           loadingSlider=f"Canvas/{name}/Bar", NextScen=next_scene)],
               [slider("Bar", 340, 600, 600, 24), label("Title", "Loading...", 540, 560, 200, 30)],
               active=False)


def music_object():
    return obj("Music", [comp("Music"),
                         comp("AudioSource", clip="menu_theme", loop=True, play_on_create=True,
                              volume=0.6)])


def coin_label(name, x, y):
    return label(name, "$0", x, y, 160, 40, 24, extra=[comp("CoinsManager",
                                                             coinCounterText=f"Canvas/{name}")])


# --- the scenes -----------------------------------------------------------------------------------

def splash_screen():
    ad_manager = comp(
        "AdManager", isAutoInitialize=True, android_AppID="sim-app~sortie-android",
        Android_arrayOfBannerID=[
            {"bannerAdType": "BANNER", "bannerId": "sim-banner/standard"},
            {"bannerAdType": "ADOPTIVEBANNER", "bannerId": "sim-banner/adaptive"},
            {"bannerAdType": "MEDIUM_RECTANGLE", "bannerId": "sim-banner/rectangle"},
        ],
        Android_arrayOfInterstitialID=["sim-interstitial/menus", "sim-interstitial/levels"],
        Android_arrayOfRewardedVideoID=["sim-rewarded/shop"],
        iOS_AppID="sim-app~sortie-ios")
    return {
        "objects": [
            obj("Splash", [comp("SplashScreen")]),
            obj("AdManager", [ad_manager]),
            music_object(),
            canvas([
                obj("Logo", [full_rect(), comp("Image", sprite="splash_logo")]),
                label("Studio", "Sortie", 540, 300, 200, 60, 48),
                obj("Loading", [full_rect(),
                                comp("loadingManager", ShowAdCall=False, LoadingTime=2.0,
                                     loadingSlider="Canvas/Loading/Bar", NextScen="MainMenu")],
                    [slider("Bar", 340, 600, 600, 24)]),
            ]),
        ]
    }


def main_menu():
    menu = "MainMenu:MainMenu"
    return {
        "objects": [
            obj("MainMenu", [comp("MainMenu", mainMenu="Sounds/Second", mainMenu1="Sounds/First",
                                  Loading="Canvas/Loading", HelpScreen="Canvas/HelpScreen",
                                  ExitDialogue="Canvas/ExitDialogue",
                                  RateUsPanel="Canvas/RateUsPanel",
                                  PrivacyPannel="Canvas/PrivacyPannel",
                                  consentText="Canvas/PrivacyPannel/Consent")]),
            obj("Sounds", children=[
                obj("First", [comp("AudioSource", clip="menu_welcome")]),
                obj("Second", [comp("AudioSource", clip="menu_reminder")]),
            ]),
            obj("Links", [comp("InformationProvider", iOSAppID="sim-ios-app",
                               androidMoreFunLink="https://sortie.example/more-games",
                               iOSMoreFunLink="https://sortie.example/more-games",
                               androidPrivacyPolicyLink="https://sortie.example/privacy",
                               iOSPrivacyPolicyLink="https://sortie.example/privacy")]),
            obj("Notifications", [comp("MyNotification")]),
            music_object(),
            canvas([
                obj("Background", [full_rect(), comp("Image", sprite="menu_background")]),
                obj("Menu", [full_rect()], [
                    label("Title", "SORTIE", 440, 60, 400, 80, 64),
                    button("Play", "Play", 540, 220, 200, 60, [press("MainMenu", "PlayBtn", "MainMenu")]),
                    button("Levels", "Missions", 540, 300, 200, 60,
                           [press("MainMenu", "Level_Selection", "MainMenu")]),
                    button("Help", "Help", 540, 380, 200, 60, [show("Canvas/HelpScreen")]),
                    button("Rate", "Rate us", 540, 460, 200, 60,
                           [press("MainMenu", "rate_panel_show", "MainMenu")]),
                    button("MoreGames", "More games", 40, 640, 200, 50,
                           [press("MainMenu", "MoreFunBtn", "MainMenu")]),
                    button("Privacy", "Privacy", 260, 640, 200, 50,
                           [press("MainMenu", "privacy_panel_show", "MainMenu")]),
                    button("Exit", "Exit", 1040, 640, 200, 50, [show("Canvas/ExitDialogue")]),
                    obj("Sound", [rect(1180, 20, 80, 80), comp("Image", sprite="sound_on"),
                                  comp("Button", on_press=[press("Canvas/Menu/Sound", "PasueMusic",
                                                                 "soudddss")]),
                                  comp("soudddss", musictoggleButton="Canvas/Menu/Sound",
                                       musicOnSprite="sound_on", musicOffSprite="sound_off",
                                       musicStateText="Canvas/Menu/SoundCaption")]),
                    label("SoundCaption", "Sound on", 1150, 104, 120, 24, 18),
                    label("Coins", "$0", 20, 20, 200, 40, 28,
                          extra=[comp("CoinsManager", coinCounterText="Canvas/Menu/Coins")]),
                ]),
                obj("BannerSlot", [rect(490, 470, 300, 250), comp("Image", sprite="banner_slot"),
                                   comp("CustomBannerScript", selectedBannerType="MEDIUM_RECTANGLE",
                                        selectBannerPosition="BOTTOM_CENTER")], active=False),
                panel("HelpScreen", [
                    label("Heading", "How to play", 440, 90, 400, 60, 36),
                    label("Text", CONTROLS_HELP, 240, 160, 800, 300, 22),
                    label("Goal", "Reach each finish point and survive. Kills pay 50 coins, "
                          "close head shots 100 more.", 240, 470, 800, 60, 22),
                    button("Close", "Back", 540, 560, 200, 60, [press("MainMenu", "offgame", "MainMenu")]),
                ]),
                panel("ExitDialogue", [
                    label("Question", "Leave the game?", 490, 250, 300, 60, 32),
                    button("Yes", "Yes", 440, 400, 180, 60, [press("MainMenu", "Exit", "MainMenu")]),
                    button("No", "No", 660, 400, 180, 60, [show("Canvas/ExitDialogue", False)]),
                ]),
                panel("RateUsPanel", [
                    label("Question", "Enjoying Sortie? Rate it in the store.", 390, 250, 500, 60, 28),
                    button("Rate", "Rate", 440, 400, 180, 60,
                           [press("MainMenu", "ShowRateUs", "MainMenu"),
                            press("MainMenu", "rate_panel_off", "MainMenu")]),
                    button("Later", "Later", 660, 400, 180, 60,
                           [press("MainMenu", "rate_panel_off", "MainMenu")]),
                ]),
                panel("PrivacyPannel", [
                    label("Heading", "Your privacy", 440, 80, 400, 60, 36),
                    label("Text", PRIVACY_POLICY, 200, 150, 880, 250, 20),
                    label("Consent", "Personalised ads: not allowed", 340, 410, 600, 40, 24),
                    button("Switch", "Change", 540, 460, 200, 60,
                           [press("MainMenu", "ToggleAdConsent", "MainMenu")]),
                    button("Open", "Full policy", 320, 580, 240, 60,
                           [press("MainMenu", "Privacy", "MainMenu")]),
                    button("Close", "Close", 720, 580, 240, 60,
                           [press("MainMenu", "privacy_panel_off", "MainMenu")]),
                ]),
                loading_bar("Loading", "modeSelection"),
            ]),
        ]
    }


def mode_selection():
    mode = "ModeSelection"
    modes = [button(f"Mode{i}", f"Mode {i}", 240 + (i - 1) * 280, 260, 240, 160,
                    [press(mode, "SelectMod", "ModeSelection", i)]) for i in range(1, 4)]
    return {
        "objects": [
            obj("ModeSelection", [comp("ModeSelection", SelectImage="Canvas/SelectImage",
                                       NexT_button="Canvas/Next", LoadingObject="Canvas/Loading",
                                       BackPanel="Canvas/BackPanel")]),
            canvas([
                obj("Background", [full_rect(), comp("Image", sprite="mode_background")]),
                label("Title", "Choose a mode", 440, 80, 400, 60, 40),
                obj("Modes", [full_rect()], modes),
                obj("SelectImage", [rect(240, 430, 240, 20), comp("Image", sprite="select_mark")],
                    active=False),
                button("Next", "Next", 1040, 620, 200, 60, [press(mode, "Next", "ModeSelection")]),
                button("Shop", "Armory", 540, 520, 200, 60,
                       [press(mode, "PlayerSectionOn", "ModeSelection")]),
                button("Back", "Back", 40, 620, 200, 60, [press(mode, "Back", "ModeSelection")]),
                panel("BackPanel", [
                    label("Question", "Stay here?", 490, 250, 300, 60, 32),
                    button("Stay", "Stay", 540, 400, 200, 60,
                           [press(mode, "BackPanelSetFalse", "ModeSelection")]),
                ]),
                loading_bar("Loading", "LevelSelection"),
            ]),
        ]
    }


def level_selection():
    pages = []
    for page in (1, 2):
        buttons = []
        for level in range(page * 10 - 9, page * 10 + 1):
            i = (level - 1) % 10
            x, y = 160 + (i % 5) * 200, 180 + (i // 5) * 200
            path = f"Canvas/Page{page}/Level{level}"
            buttons.append(obj(f"Level{level}", [
                rect(x, y, 160, 160), comp("Image", sprite="level_button"),
                comp("Button", interactable=False,
                     on_press=[press(path, "OnClick", "ListButton", 0)]),
                comp("ListButton", butonNO=f"{path}/Label", Number=level),
            ], [
                # The lock lies under the number, which stays legible on it.
                obj("Lock", [full_rect(), comp("Image", sprite="lock")]),
                obj("Label", [full_rect(), comp("Text", text=str(level), font_size=40)]),
                obj("Ring", [full_rect(), comp("Image", sprite="ring")], active=False),
            ]))
        pages.append(obj(f"Page{page}", [full_rect()], buttons, active=page == 1))
    level_path = lambda n: f"Canvas/Page{1 if n <= 10 else 2}/Level{n}"
    selection = comp("LevelSelection", NextPanel="Canvas/Page2", PreviousPenel="Canvas/Page1",
                     leftbtn="Canvas/Left", Rightbtn="Canvas/Right", backPanel="Canvas/BackPanel",
                     locks=[f"{level_path(n)}/Lock" for n in range(1, LEVELS + 1)],
                     Ring=[f"{level_path(n)}/Ring" for n in range(1, LEVELS + 1)],
                     Locked=True, PlayableLevels=LEVELS, LoadingScreen="Canvas/Loading",
                     LevelButtons=[level_path(n) for n in range(1, LEVELS + 1)])
    ls = "LevelSelection"
    return {
        "objects": [
            obj("LevelSelection", [selection]),
            canvas([
                obj("Background", [full_rect(), comp("Image", sprite="map_background")]),
                label("Title", "Missions", 490, 40, 300, 60, 40),
                *pages,
                button("Left", "<", 40, 320, 80, 80, [press(ls, "showPreviousPanel", ls)],
                       active=False),
                button("Right", ">", 1160, 320, 80, 80, [press(ls, "showNextpanel", ls)]),
                button("Play", "Play", 1040, 620, 200, 60, [press(ls, "Start_fun", ls)]),
                button("Back", "Back", 40, 620, 200, 60, [press(ls, "BackBtn", ls)]),
                panel("BackPanel", [
                    label("Question", "Back to the modes?", 440, 250, 400, 60, 32),
                    button("Yes", "Yes", 440, 400, 180, 60, [press(ls, "GoingToTheManue", ls)]),
                    button("No", "No", 660, 400, 180, 60, [press(ls, "BackPanelOff", ls)]),
                ]),
                loading_bar("Loading", "CutScenZombie"),
            ]),
        ]
    }


SHOP_PLAYERS = [
    ("Soldier", "An all-round soldier: steady aim, fair range.", 60, 70, 50, 1),
    ("Ranger", "A scout with a long eye and a light hand.", 85, 80, 35, 1),
    ("Heavy", "Slow to aim but hits hardest at close range.", 40, 45, 90, 1),
]


def player_selection():
    ps = "PlayerSelection"
    players = []
    for i, (name, info, rng, acc, dmg, required) in enumerate(SHOP_PLAYERS):
        players.append({"Name": name, "Info": info, "imgInfo": f"Canvas/Info/Portraits/{name}",
                        "PlayerObject": f"Models/{name}", "Range": rng, "Accurracy": acc,
                        "Damage": dmg, "LevelRequired": required})
    elements = {
        "LoadingScreen": "Canvas/Loading", "Speed_Bar": "Canvas/Info/SpeedBar",
        "Handling_Bar": "Canvas/Info/HandlingBar", "Acceleration_Bar": "Canvas/Info/AccelerationBar",
        "InfoText": "Canvas/Info/InfoText", "InfoImage": "Canvas/Info/InfoImage",
        "RangeText": "Canvas/Info/RangeText", "AccuracyText": "Canvas/Info/AccuracyText",
        "DamageText": "Canvas/Info/DamageText", "PlayBtn": "Canvas/Play", "NextBtn": "Canvas/Next",
        "PrevBtn": "Canvas/Prev", "backPanel": "Canvas/BackPanel",
    }
    shop = comp(ps, PreviousScene="modeSelection", Selection_UI=elements, Players=players,
                BuyButton="Canvas/Buy", playButton="Canvas/Play", PurchasedPanel="Canvas/PurchasedPanel",
                InsuffCoinsPanel="Canvas/InsuffCoinsPanel", CurentCash="Canvas/Cash",
                GunPriceTxt="Canvas/Price", Gun=[f"Guns/Gun{k}" for k in range(8)],
                GunPrices=GUN_PRICES, GunTabs=[f"Canvas/Tabs/Gun{k}/Label" for k in range(8)],
                GunStatsTxt="Canvas/GunStats")
    bar = lambda name, y: obj(name, [rect(80, y, 300, 24), comp("Image", sprite="bar", filled=True)])
    # Placed inside the Tabs box, whose corner is their origin.
    tabs = [button(f"Gun{k}", GUN_NAMES[k], (k % 4) * 200, (k // 4) * 70, 180, 60,
                   [press(ps, f"GunNumer{k}", ps)]) for k in range(8)]
    return {
        "objects": [
            obj("PlayerSelection", [shop]),
            obj("Models", children=[obj(name, position=[0, 0, 5], active=i == 0)
                                    for i, (name, *_rest) in enumerate(SHOP_PLAYERS)]),
            obj("Guns", children=[obj(f"Gun{k}", [gun_stats(k, k == 0)], position=[0, 1, 3],
                                      active=k == 0) for k in range(8)]),
            canvas([
                obj("Background", [full_rect(), comp("Image", sprite="armory_background")]),
                obj("Info", [rect(40, 80, 360, 320)], [
                    bar("SpeedBar", 100), bar("HandlingBar", 150), bar("AccelerationBar", 200),
                    label("RangeText", "Range", 80, 80, 120, 20, 16),
                    label("AccuracyText", "Accuracy", 80, 130, 120, 20, 16),
                    label("DamageText", "Damage", 80, 180, 120, 20, 16),
                    label("InfoText", "", 80, 240, 300, 80, 18),
                    obj("InfoImage", [rect(80, 20, 60, 60), comp("Image")]),
                    obj("Portraits", children=[obj(name, [comp("Image", sprite=f"portrait_{name.lower()}")])
                                               for name, *_rest in SHOP_PLAYERS], active=False),
                ]),
                button("Prev", "<", 40, 420, 80, 60, [press(ps, "Previous", ps)]),
                button("Next", ">", 320, 420, 80, 60, [press(ps, "Next", ps)]),
                obj("Tabs", [rect(440, 430, 800, 140)], tabs),
                label("CashCaption", "Your coins", 880, 20, 180, 40, 22),
                label("Cash", "$0", 1040, 20, 200, 40, 28),
                label("PriceCaption", "Price", 620, 360, 140, 40, 22),
                label("Price", "$0", 740, 360, 200, 40, 28),
                button("Buy", "Buy", 740, 600, 200, 60, [press(ps, "Buy", ps)]),
                button("Play", "Play", 1040, 600, 200, 60, [press(ps, "PlayLevel", ps)]),
                label("GunStats", "", 440, 400, 800, 30, 20),
                button("Back", "Back", 40, 620, 200, 60, [press(ps, "BackBtn", ps)]),
                panel("PurchasedPanel", [
                    label("Text", "Yours now!", 490, 250, 300, 60, 32),
                    button("Ok", "OK", 540, 400, 200, 60, [press(ps, "PurchasedOk", ps)]),
                ]),
                panel("InsuffCoinsPanel", [
                    label("Text", "Not enough coins.", 490, 250, 300, 60, 32),
                    button("WatchAd", "Watch an ad: 100 coins", 380, 400, 300, 60,
                           [press(ps, "WatchAdForCoins", ps)]),
                    button("Close", "Close", 700, 400, 200, 60, [press(ps, "closepanel", ps)]),
                ]),
                panel("BackPanel", [label("Text", "", 490, 250, 300, 60)]),
                loading_bar("Loading", "LevelSelection"),
            ]),
        ]
    }


def cut_scene():
    ease_in = {"keys": [[0, 0.02], [1, 0.2]]}
    drift = {"keys": [[0, 1.0], [1, 1.02]]}
    return {
        "objects": [
            obj("CutScene", [comp("CutScenManagerScripts", LoadingPanel="Canvas/LoadingPanel")]),
            obj("Convoy", [comp("curveMove", curve=ease_in, speed=0.1)], position=[0, 0, 20]),
            obj("Helicopter", [comp("offcurve", curve=drift, speed=0.05,
                                    quickSlideDistance=[-20, 0, 0])], position=[0, 15, 30]),
            obj("Radar", [comp("ObjectRotator", RotateAxis="Y", RotarSpeed=90.0)],
                position=[10, 0, 40]),
            obj("Smoke", [comp("destroyAfter", destroyTime=20.0)], position=[-5, 0, 25]),
            canvas([
                label("Caption", "The convoy rolls into the city...", 340, 600, 600, 40, 24),
                button("Skip", "Skip", 1080, 20, 160, 50,
                       [press("CutScene", "skip", "CutScenManagerScripts")]),
                obj("LoadingPanel", [full_rect(), comp("Image", sprite="loading_background")],
                    active=False),
            ]),
        ]
    }


# --- the gameplay scene ---------------------------------------------------------------------------

GP_PLAYERS = ["Soldier", "Ranger", "Heavy"]
ENEMY_SIGHT = 14.0
ENEMY_CALL = 12.0


def enemy_spawn_points():
    """Spawn points in the order the waves use them, all beyond sight of the player's start.

    Every level's first wave takes the first four: posts 16 units out and too far apart for their
    calls to reach each other, so the first levels are fought one enemy at a time. The later waves
    take squads of four posts close enough that the first enemy to notice brings its squad.
    """
    posts = [[round(20.0 * math.sin(math.radians(a)), 2), 0.0,
              round(20.0 * math.cos(math.radians(a)), 2)] for a in (60, 180, 300, 0)]
    squads = []
    for k in range(5):
        bearing = 30 + 72 * k
        for radius, spread in ((11.5, -7), (11.5, 7), (14.5, -6), (14.5, 6)):
            a = math.radians(bearing + spread)
            squads.append([round(radius * math.sin(a), 2), 0.0, round(radius * math.cos(a), 2)])
    return posts + squads
TIMED_LEVELS = {3, 6, 9, 12, 15, 18}
INSTRUCTIONS = [
    "Pick up the squad at the depot", "Drive through the checkpoint", "Clear the street",
    "Hold the crossing", "Drop the squad at the base",
]


def ring_points(count, radius, centre=(0.0, 0.0), start=0.0):
    points = []
    for i in range(count):
        angle = start + 2 * math.pi * i / count
        points.append([round(centre[0] + radius * math.cos(angle), 2), 0.0,
                       round(centre[1] + radius * math.sin(angle), 2)])
    return points


def gun_stats(gun, owned):
    """The one table of what each gun does, for the fight and for the shop's display."""
    return comp("WeaponBehavior", haveWeapon=owned, damage=14.0 + 4.0 * max(gun, 0),
                range=40.0 + 4.0 * max(gun, 0), fire_interval=0.35 - 0.02 * max(gun, 0))


def player_rig(name, index):
    weapons = []
    for position in range(10):
        gun = position - 2
        owned = position < 3  # the two sidearms and gun 0 come with every player
        weapons.append(obj(f"W{position}", [gun_stats(gun, owned)], active=False))
    return obj(name, [
        comp("ShooterPlayer", hit_points=150.0, max_hit_points=150.0,
             health_slider="Canvas/HUD/HealthBar", health_label="Canvas/HUD/HealthBar/Label",
             fade_overlay="Canvas/Fade", walk_speed=3.0),
        comp("MouseLook"),
        comp("WeaponList", weapons=[f"Players/{name}/Weapons/W{p}" for p in range(10)],
             firstWeapon=2),
        comp("Collider", radius=0.5),
    ], [obj("Weapons", children=weapons)], active=index == 0, tag="Player")


def enemy_template(name, hit_points, speed, damage):
    # Enemies turn to face the player, so the head sits in front of the torso: a well-aimed shot
    # meets it first, a loose one the torso or a limb.
    parts = []
    for part, offset, radius, multiplier, head in (
            ("Head", [0, 0, 0.42], 0.1, 2.0, True), ("Torso", [0, 0, 0], 0.45, 1.0, False),
            ("LeftArm", [-0.5, 0, 0], 0.2, 0.6, False), ("RightLeg", [0.5, 0, -0.1], 0.2, 0.6, False)):
        fields = {"enemy": f"@{name}", "damage_multiplier": multiplier, "radius": radius,
                  "hundred": f"@{name}/Hundred"}
        if head:
            fields["headshot_sound"] = "headshot"
            fields["slow_motion_kill_chance"] = 0.1
        parts.append(obj(part, [comp("BodyPart", **fields)], position=offset))
    return obj(name, [
        comp("EnemyDamage", hit_points=hit_points, fifty=f"@{name}/Fifty", body_removal_delay=3.0),
        # Enemies hold their posts until the player comes within sight or shoots one of them, so a
        # level waits while its briefing and tutorial are read; every spawn point lies beyond
        # sight of the player's start. The one that notices calls the rest of its wave.
        comp("EnemyAI", move_speed=speed, attack_damage=damage, attack_range=1.8,
             attack_interval=1.0, sight_range=ENEMY_SIGHT, call_radius=ENEMY_CALL),
        comp("MinimapItem", marker="enemy_dot"),
    ], [
        obj("Body", children=parts),
        obj("Wreck", active=False),
        obj("Fifty", [comp("destroyAfter", destroyTime=1.5)], active=False),
        obj("Hundred", [comp("destroyAfter", destroyTime=1.5)], active=False),
    ], tag="Enemy")


def level_record(n):
    steps = 3 if n % 2 else 4
    objectives = [{"FinishPoint": f"Levels/Level{n}/Finish{j + 1}",
                   "Instruction": INSTRUCTIONS[(n + j) % len(INSTRUCTIONS)]} for j in range(steps)]
    record = {
        "LevelObject": f"Levels/Level{n}",
        "PrimaryPlayer": {"PlayerIndex": 0, "SpawnPoint": f"Levels/Level{n}/PlayerSpawn"},
        "EnableSecondarySpawns": n % 5 == 0,
        "SecondaryPlayers": [{"PlayerIndex": 1, "SpawnPoint": f"Levels/Level{n}/SquadSpawn"}]
        if n % 5 == 0 else [],
        "Items": [{"Item": "Props/Supplies", "SpawnPoint": f"Levels/Level{n}/SupplySpot"}],
        "Objectives": objectives,
        "isTimeBased": n in TIMED_LEVELS,
        "Minutes": 3 + n // 6 if n in TIMED_LEVELS else 0,
        "Seconds": 30 if n in TIMED_LEVELS else 0,
        "GiveReward": n in TIMED_LEVELS,
        "RewardLevels": [],
    }
    if n in TIMED_LEVELS:
        # One bracket per level number at least; each pays coins and a bonus item.
        brackets = []
        for b in range(n):
            low = b * 100 // n
            high = (b + 1) * 100 // n - (0 if b == n - 1 else 1)
            brackets.append({"MinTime": low, "MaxTime": high, "RewardInfo": [
                {"RewardType": "Coins", "RewardAmount": 50 + 25 * b},
                {"RewardType": "Other", "RewardAmount": 1 + b // 4},
            ]})
        record["RewardLevels"] = brackets
    return record


def level_object(n):
    centre = (0.0, 0.0)
    steps = 3 if n % 2 else 4
    finishes = [obj(f"Finish{j + 1}", [comp("Collider", radius=2.0)], active=False,
                    position=p) for j, p in enumerate(ring_points(steps, 20.0, centre, 0.3))]
    children = [
        obj("PlayerSpawn", position=[0, 0, 0], rotation=[0, 0, 0]),
        obj("SupplySpot", position=[3, 0, 3]),
        obj("Ground", [comp("Image", sprite=f"ground_{'city' if n % 2 else 'desert'}")]),
        *finishes,
    ]
    if n % 5 == 0:
        children.append(obj("SquadSpawn", position=[-3, 0, -2]))
    if n == 1:
        children.append(obj("Tutorial", [comp("GameTutorial",
                                              Instruction=[f"Canvas/Tutorial/Prompt{i}" for i in (1, 2, 3)],
                                              MsgPanel="Canvas/Tutorial/Frame")]))
    return obj(f"Level{n}", children=children, active=False)


def layout_template(n):
    props = [obj(f"Crate{i}", [comp("Collider", radius=1.0)], position=p)
             for i, p in enumerate(ring_points(3 + n % 4, 8.0 + n % 5, start=n * 0.7))]
    props.append(obj("Beacon", [comp("ObjectRotator", RotateAxis="Y", RotarSpeed=45.0)],
                     position=[0, 3, 12]))
    return obj(f"Layout{n}", children=props)


def result_panel(name, headshot_slot, buttons, heading):
    # Each figure has its caption beside it; the game writes only the figures.
    rows = [(headshot_slot, "Head shots", 70), ("TotalKills", "Kills", 130), ("Reward", "Score", 190)]
    return panel(name, [
        obj("Title", [rect(340, 120, 600, 300), comp("Image", sprite="result_frame")], [
            label("Heading", heading, 40, 10, 520, 50, 34),
            *[obj(f"{slot}Caption", [rect(60, y, 280, 40), comp("Text", text=caption, font_size=26)])
              for slot, caption, y in rows],
            *[label(slot, "0", 340, y, 200, 40, 28) for slot, _caption, y in rows],
        ]),
        *buttons,
    ])


def gameplay():
    gc = "GameController"
    players = [{"PlayerObject": f"Players/{name}", "PlayerControls": f"Canvas/Controls/{name}"}
               for name in GP_PLAYERS]
    dialogues = {
        "LevelComplete": "Canvas/LevelComplete", "FinalComplete": "Canvas/FinalComplete",
        "LevelFailed": "Canvas/LevelFailed", "ReasonObject": "Canvas/LevelFailed/Reason",
        "GameOverLogo": "Canvas/LevelFailed/Reason/Logo",
        "GameOverText": "Canvas/LevelFailed/Reason/Text", "GameExit": "Canvas/GameExit",
        "PauseMenu": "Canvas/PauseMenu", "HelpScreen": "Canvas/HelpScreen",
        "LoadingScreen": "Canvas/LoadingScreen", "FillBar": "Canvas/FillBar",
        "Timer": "Canvas/HUD/Timer", "Timer_txt": "Canvas/HUD/Timer/Text",
        "InstructionText": "Canvas/HUD/Instruction", "autoshot": "Canvas/HUD/AutoShot",
        "notautoshot": "Canvas/HUD/NotAutoShot",
    }
    sfx = {"BGMusicLoops": ["Audio/Music", "Audio/Ambience"], "LevelCompleteSFX": "level_complete",
           "LevelFailedSFX": "level_failed", "CountDown": "Audio/CountDown"}
    controller = comp(gc, PreviousScene="MainMenu", NextScene="GamePlay", Players=players,
                      Game_Elements=dialogues, SFX_Elements=sfx, PlayableLevels=LEVELS,
                      Levels=[level_record(n) for n in range(1, LEVELS + 1)], ReasonBased=True,
                      States=[{"Icon": "reason_killed", "Reason": "You were killed in action."},
                              {"Icon": "reason_time", "Reason": "Time ran out."}],
                      GameWinDelay=2.0, GameLooseDelay=2.0)
    environments = [{"environment": f"Environments/{env}", "placePosition": [0, 0, 0],
                     "arrayOfSpawnLevels": [f"@Layout{n}" for n in range(1, LEVELS + 1)],
                     "spawnPostion": f"Environments/{env}/LayoutSpot"}
                    for env in ("City", "Desert")]
    manager = comp("GamePlayManager", arrayOfEnviornment=environments, IntroPanel="Canvas/IntroPanel",
                   weapon="Players/Soldier", RemainingCoins="Canvas/HUD/Coins")
    spawn_points = enemy_spawn_points()
    waves = comp("LevelManager", spawnenemies=["@Grunt", "@Brute", "@Scout"],
                 enemyspawnpoints=[f"EnemySpawns/Point{i}" for i in range(len(spawn_points))],
                 playerspawn="PlayerStart", pickhealth="@HealthPickup")

    controls = [obj(name, [full_rect(), comp("CanvasGroup", alpha=0.0, interactable=False,
                                             blocks_raycasts=False)], [
        button("Fire", "Fire", 1100, 520, 140, 140,
               [press(f"Players/{name}", "PullTrigger", "WeaponList")]),
    ]) for name in GP_PLAYERS]
    hud = obj("HUD", [full_rect()], [
        button("Pause", "II", 1200, 20, 60, 60,
               [press(gc, "PauseGame", gc), show("Canvas/PauseMenu")]),
        label("Coins", "0$", 20, 20, 200, 40, 28),
        obj("Timer", [rect(560, 20, 160, 50)], [label("Text", "00:00", 0, 0, 160, 50, 32),
                                                label("Caption", "Time left", 0, 48, 160, 22, 16)],
            active=False),
        label("Instruction", "", 340, 80, 600, 40, 24),
        slider("HealthBar", 20, 680, 300, 20, 150.0, 150.0,
               children=[label("Label", "Health", 0, -30, 200, 26, 18)]),
        button("AutoShot", "Auto fire", 1100, 440, 140, 60, [press(gc, "autoshoting", gc)]),
        button("NotAutoShot", "Single fire", 1100, 440, 140, 60, [press(gc, "noauto", gc)],
               active=False),
        obj("Minimap", [rect(1040, 100, 200, 200), comp("Image", sprite="minimap"),
                        comp("Minimap", center="Players/Soldier", range=40.0)], active=False),
    ])
    objects = [
        obj("GameController", [controller], tag="GameController"),
        obj("GamePlayManager", [manager]),
        obj("LevelManager", [waves]),
        obj("SFXController", position=[0, 2, 0]),
        obj("Audio", children=[
            obj("Music", [comp("AudioSource", clip="battle_theme", loop=True, play_on_create=True)]),
            obj("Ambience", [comp("AudioSource", clip="city_ambience", loop=True,
                                  play_on_create=True, volume=0.4)]),
            obj("CountDown", [comp("AudioSource", clip="countdown", loop=True,
                                   play_on_create=True)], active=False),
        ]),
        obj("PlayerStart", position=[0, 0, 0], rotation=[0, 0, 0]),
        obj("Players", children=[player_rig(name, i) for i, name in enumerate(GP_PLAYERS)]),
        obj("MainCamera", [comp("CameraControl"), comp("PlayerCamera"), comp("ScreenPain")],
            position=[0, 20, -10]),
        obj("LandCamera", position=[0, 60, -40]),
        obj("LandManager", [comp("LandManagerAR", showItemms=["Canvas/HUD/Minimap"],
                                 LandCamera="LandCamera", TimeToLand=11.0)]),
        obj("EnemySpawns", children=[obj(f"Point{i}", position=p)
                                     for i, p in enumerate(spawn_points)]),
        obj("Props", children=[obj("Supplies", [comp("Collider", radius=1.0)])]),
        obj("Environments", children=[
            obj(env, children=[obj("LayoutSpot", position=[0, 0, 0])]) for env in ("City", "Desert")
        ]),
        obj("Levels", children=[level_object(n) for n in range(1, LEVELS + 1)]),
        canvas([
            obj("Fade", [full_rect(), comp("Image", sprite="black", color=[0, 0, 0, 1])]),
            hud,
            obj("Controls", [full_rect()], controls),
            obj("EnemyHealth", [rect(540, 130, 200, 16), comp("Image", sprite="enemy_health", filled=True),
                                comp("HEALTHCANVAS", healthfill="Canvas/EnemyHealth")],
                [label("Caption", "Enemy", -80, -4, 72, 24, 16)]),
            obj("IntroPanel", [full_rect()], [label("Text", "Mission", 540, 300, 200, 60, 40)],
                active=False),
            panel("Briefing", [
                label("Heading", "Orders from command", 390, 120, 500, 60, 36),
                # The orders type themselves under the heading while the panel holds the clock,
                # and leave with the panel, so nothing of them covers the fight.
                obj("Orders", [rect(240, 190, 800, 200), comp("Text", text="", font_size=24),
                               comp("TypeWriter", letterPause=0.03, sound="typing")]),
                button("Start", "Start", 540, 560, 200, 60,
                       [press(gc, "ResumeGame", gc), show("Canvas/Briefing", False)]),
            ], active=True, extra=[comp("timescal")], shade=0.6),  # the level shows through
            # The prompts sit in a box of their own below the orders and leave the rest of the
            # screen to the game.
            obj("Tutorial", [full_rect()], [
                obj("Frame", [rect(340, 405, 600, 145), comp("Image", sprite="panel",
                                                            color=[0.05, 0.07, 0.1, 0.92])],
                    active=False),
                *[obj(f"Prompt{i}", [full_rect()], [
                    label("Text", text, 350, 410, 580, 70, 24),
                    button("Ok", "Got it", 540, 482, 200, 56,
                           [press("Levels/Level1/Tutorial", "ShowInstruction", "GameTutorial", i)]),
                ], active=False) for i, text in (
                    (1, "Aim with the mouse; walk with WASD, the arrows or the stick."),
                    (2, "Click an enemy, tap Fire or press Space to shoot; F turns on automatic fire."),
                    (3, "White packs with a red cross heal you. Good luck!"))],
            ]),
            panel("PauseMenu", [
                label("Title", "Paused", 540, 200, 200, 60, 40),
                button("Resume", "Resume", 540, 320, 200, 60,
                       [press(gc, "ResumeGame", gc), show("Canvas/PauseMenu", False)]),
                button("Help", "Help", 540, 400, 200, 60, [show("Canvas/HelpScreen")]),
                button("Menu", "Main menu", 540, 480, 200, 60,
                       [press(gc, "ResumeGame", gc), press(gc, "MainMenu", gc)]),
            ]),
            panel("HelpScreen", [
                label("Heading", "How to play", 440, 90, 400, 60, 36),
                label("Text", CONTROLS_HELP, 240, 160, 800, 300, 22),
                button("Close", "Back", 540, 480, 200, 60, [show("Canvas/HelpScreen", False)]),
            ]),
            panel("GameExit", [
                label("Text", "Leave the mission?", 490, 250, 300, 60, 32),
                button("Yes", "Yes", 440, 400, 180, 60, [press(gc, "MainMenu", gc)]),
                button("No", "No", 660, 400, 180, 60, [show("Canvas/GameExit", False)]),
            ]),
            result_panel("LevelComplete", "HeadShootBg", heading="Mission complete", buttons=[
                button("Next", "Next mission", 540, 460, 200, 60, [press(gc, "NextLevel", gc)]),
                button("Shop", "Armory", 320, 460, 200, 60, [press(gc, "shopscene", gc)]),
                button("Menu", "Main menu", 760, 460, 200, 60, [press(gc, "MainMenu", gc)]),
            ]),
            result_panel("FinalComplete", "HeadShootBg", heading="Campaign complete!", buttons=[
                button("Menu", "Main menu", 540, 460, 200, 60, [press(gc, "MainMenu", gc)]),
            ]),
            result_panel("LevelFailed", "HeadshootBg", heading="Mission failed", buttons=[
                obj("Reason", [rect(440, 440, 400, 60)], [
                    obj("Logo", [rect(0, 0, 60, 60), comp("Image")]),
                    label("Text", "", 70, 0, 330, 60, 24),
                ], active=False),
                button("Retry", "Retry", 440, 520, 180, 60,
                       [press("GamePlayManager", "Retry", "GamePlayManager"),
                        press(gc, "RetryLevel", gc)]),
                button("Menu", "Main menu", 660, 520, 180, 60, [press(gc, "MainMenu", gc)]),
            ]),
            slider("FillBar", 340, 700, 600, 10, active=False),
            obj("LoadingScreen", [full_rect(),
                                  comp("FakeLoadingScript", maxLoadingTime=2.0,
                                       bgImage="Canvas/LoadingScreen/Background",
                                       arrayOfBg=["loading_city", "loading_desert", "loading_base"],
                                       loadingSlider="Canvas/LoadingScreen/Bar",
                                       mr_bannerObject="Canvas/LoadingScreen/Banner")], [
                obj("Background", [full_rect(), comp("Image")]),
                slider("Bar", 340, 600, 600, 24),
                obj("Banner", [rect(480, 20, 320, 50), comp("Image", sprite="banner")], active=False),
            ], active=False),
        ]),
    ]
    templates = [
        enemy_template("Grunt", 120.0, 3.2, 11.0),
        enemy_template("Brute", 280.0, 2.6, 18.0),
        enemy_template("Scout", 80.0, 4.5, 7.0),
        obj("HealthPickup", [comp("HealthPickup", amount=40.0, radius=1.5),
                             comp("MinimapItem", marker="health_dot", color=[0.2, 0.9, 0.3, 1])]),
        *[layout_template(n) for n in range(1, LEVELS + 1)],
    ]
    return {"objects": objects, "templates": templates}


# --- writing ---------------------------------------------------------------------------------------

def strip_pending(node):
    """Drops components of kinds not registered yet, and presses and references that reach them."""
    if isinstance(node, list):
        return [strip_pending(item) for item in node]
    if not isinstance(node, dict):
        return node
    out = {}
    for key, value in node.items():
        if key == "components":
            value = [c for c in value if c["type"] not in PENDING]
        if key == "on_press":
            value = [p for p in value if p.get("component") not in PENDING]
        out[key] = strip_pending(value)
    return out


SCENES = {
    "SplashScreen": splash_screen, "MainMenu": main_menu, "modeSelection": mode_selection,
    "LevelSelection": level_selection, "PlayerSelection": player_selection, "GamePlay": gameplay,
    "CutScenZombie": cut_scene,
}


def main():
    SCENE_DIR.mkdir(parents=True, exist_ok=True)
    for name, build in SCENES.items():
        scene = strip_pending(build())
        text = json.dumps(scene, indent=1, ensure_ascii=False) + "\n"
        (SCENE_DIR / f"{name}.json").write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
