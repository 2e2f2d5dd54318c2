#!/usr/bin/env python3
"""Records a short stretch of level 1 from the game's offscreen mode as an animated PNG: the
briefing's Start, then a soldier turning on the nearest enemy and firing, frame by frame as a
player's input would give it. Usage: scripts/record.py [BUILD_DIR] [OUT.png]
(defaults: build/release, docs/screenshots/level-1.apng.png)."""
import pathlib
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
SIZE = "480x270"
FIRST, LAST, EVERY = 236, 566, 5   # frames of the run kept: 5.5 s at 12 pictures a second


def chunks(data):
    pos = 8
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        yield kind, data[pos + 8:pos + 8 + length]
        pos += 12 + length


def chunk(kind, body):
    return (struct.pack(">I", len(body)) + kind + body +
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))


def assemble(frames, out, delay_ms):
    """An APNG from PNG files of one size: their compressed pixels are reused as they are."""
    pictures = [dict(chunks(f.read_bytes())) | {"IDAT": b"".join(
        body for kind, body in chunks(f.read_bytes()) if kind == b"IDAT")} for f in frames]
    header = pictures[0][b"IHDR"]
    width, height = struct.unpack(">II", header[:8])
    data = [b"\x89PNG\r\n\x1a\n", chunk(b"IHDR", header),
            chunk(b"acTL", struct.pack(">II", len(pictures), 0))]
    sequence = 0
    for index, picture in enumerate(pictures):
        if picture[b"IHDR"] != header:
            raise SystemExit(f"{frames[index]}: not the size of the first picture")
        control = struct.pack(">IIIIIHHBB", sequence, width, height, 0, 0, delay_ms, 1000, 0, 0)
        data.append(chunk(b"fcTL", control))
        sequence += 1
        if index == 0:
            data.append(chunk(b"IDAT", picture["IDAT"]))
        else:
            data.append(chunk(b"fdAT", struct.pack(">I", sequence) + picture["IDAT"]))
            sequence += 1
    data.append(chunk(b"IEND", b""))
    out.write_bytes(b"".join(data))


def main():
    if len(sys.argv) > 1 and sys.argv[1] in ("-h", "--help"):
        print(__doc__)
        return
    build = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "build" / "release"
    out = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else \
        ROOT / "docs" / "screenshots" / "level-1.apng.png"
    if not (build / "src" / "app" / "sortie-window").is_file():
        sys.exit(f"record.py: no sortie-window in {build}/src/app (build it first: "
                 "cmake --preset release && cmake --build --preset release)")
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        lines = ["230 click 640 590", "290 move 640 635"]
        for frame in range(300, LAST, 6):
            if frame > 380:
                lines.append(f"{frame} aim")
            if frame % 12 == 0:
                lines.append(f"{frame} key Space tap")
        shots = [work / f"frame-{frame:05d}.png" for frame in range(FIRST, LAST, EVERY)]
        lines += [f"{FIRST + i * EVERY} screenshot {shot}" for i, shot in enumerate(shots)]
        script = work / "script.txt"
        script.write_text("\n".join(sorted(lines, key=lambda l: int(l.split()[0]))) + "\n")
        subprocess.run([str(build / "src" / "app" / "sortie-window"), "--offscreen", "--no-sound",
                        "--scene", "GamePlay", "--size", SIZE, "--frames", str(LAST),
                        "--script", str(script), "--data-dir", str(work / "data")],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        assemble(shots, out, delay_ms=1000 * EVERY // 60)
    print(out, file=sys.stderr)


if __name__ == "__main__":
    main()
