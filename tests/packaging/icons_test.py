"""The emblem's rasters in the build tree are the SVG's rendering, and icon.ico is the Windows
icon group: PNG payloads in the order 32, 16, 24, 48, 64, 256.

  icons_test.py --svg emblem.svg --icons <build>/desktop/icons --name <icon name>
                --rsvg rsvg-convert --ico-tool orlix_icon_ico --rgba-tool orlix_icon_rgba
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import png_pixels  # noqa: E402

ARGS = None
WINDOWS_SIDES = [32, 16, 24, 48, 64, 256]
HICOLOR_SIDES = [16, 24, 32, 48, 64, 128, 256, 512]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def rasters():
    """(path relative to the icon folder, side) of every rendered file."""
    table = [("32x32.png", 32), ("128x128.png", 128), ("128x128@2x.png", 256),
             ("icon.png", 512)]
    table += [("windows/%d.png" % s, s) for s in WINDOWS_SIDES]
    table += [("hicolor/%dx%d/apps/%s.png" % (s, s, ARGS.name), s) for s in HICOLOR_SIDES]
    return table


def ico_entries(data):
    """(reserved, type, entries); each entry a dict of the directory fields and its payload."""
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    entries = []
    for i in range(count):
        fields = struct.unpack("<BBBBHHII", data[6 + 16 * i:6 + 16 * (i + 1)])
        width, height, colours, zero, planes, bits, size, offset = fields
        entries.append(dict(width=width, height=height, colours=colours, reserved=zero,
                            planes=planes, bits=bits, size=size, offset=offset,
                            payload=data[offset:offset + size]))
    return reserved, kind, entries


def png_file(path, width, height, colour_type=6):
    """Writes a tiny PNG of the given size and colour type (2: RGB, 6: RGBA)."""
    channels = 4 if colour_type == 6 else 3
    raw = b"".join(b"\0" + b"\x80" * (width * channels) for _ in range(height))

    def chunk(kind, payload):
        return (struct.pack(">I", len(payload)) + kind + payload +
                struct.pack(">I", zlib.crc32(kind + payload)))

    with open(path, "wb") as f:
        f.write(png_pixels.SIGNATURE +
                chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class RenderedIcons(unittest.TestCase):
    def render(self, side, directory):
        out = os.path.join(directory, "%d.png" % side)
        subprocess.run([ARGS.rsvg, "--width", str(side), "--height", str(side), "--format",
                        "png", "--output", out, ARGS.svg], check=True)
        return png_pixels.decode_rgba(read(out))

    def test_every_raster_is_the_svg_rendered_at_its_size(self):
        fresh = {}
        with tempfile.TemporaryDirectory() as scratch:
            for side in sorted({s for _, s in rasters()}):
                fresh[side] = self.render(side, scratch)
        for relative, side in rasters():
            with self.subTest(file=relative):
                width, height, pixels = png_pixels.decode_rgba(
                    read(os.path.join(ARGS.icons, relative)))
                self.assertEqual((width, height), (side, side))
                if pixels != fresh[side][2]:
                    first = next(i for i in range(0, len(pixels), 4)
                                 if pixels[i:i + 4] != fresh[side][2][i:i + 4])
                    self.fail("%s differs from the SVG rendered at %d px, first at pixel "
                              "(%d, %d)" % (relative, side, first // 4 % side, first // 4 // side))
                # not a blank image: the emblem has opaque and transparent pixels
                alphas = set(pixels[3::4])
                self.assertIn(255, alphas)
                self.assertIn(0, alphas)

    def test_scalable_icon_is_the_svg_itself(self):
        path = os.path.join(ARGS.icons, "hicolor/scalable/apps/%s.svg" % ARGS.name)
        self.assertEqual(read(path), read(ARGS.svg))


class IconGroupFile(unittest.TestCase):
    def test_directory_holds_the_six_pngs_in_group_order(self):
        data = read(os.path.join(ARGS.icons, "icon.ico"))
        reserved, kind, entries = ico_entries(data)
        self.assertEqual((reserved, kind, len(entries)), (0, 1, 6))
        self.assertEqual([e["width"] for e in entries], [32, 16, 24, 48, 64, 0])
        self.assertEqual([e["height"] for e in entries], [32, 16, 24, 48, 64, 0])
        end = 6 + 16 * len(entries)
        for side, entry in zip(WINDOWS_SIDES, entries):
            with self.subTest(side=side):
                self.assertEqual((entry["colours"], entry["reserved"], entry["planes"],
                                  entry["bits"]), (0, 0, 1, 32))
                self.assertEqual(entry["offset"], end, "payloads follow each other without gaps")
                end = entry["offset"] + entry["size"]
                # a complete PNG: every chunk's CRC checks and it ends with IEND
                list(png_pixels.chunks(entry["payload"]))
                self.assertEqual(png_pixels.header(entry["payload"]), (side, side, 8, 6, 0))
                self.assertEqual(entry["payload"],
                                 read(os.path.join(ARGS.icons, "windows/%d.png" % side)))
        self.assertEqual(end, len(data), "nothing after the last payload")


class IconTools(unittest.TestCase):
    def test_unusable_images_are_refused_without_output(self):
        with tempfile.TemporaryDirectory() as scratch:
            def path(name):
                return os.path.join(scratch, name)
            png_file(path("rgba32.png"), 32, 32)
            png_file(path("rgb32.png"), 32, 32, colour_type=2)
            png_file(path("rgba512.png"), 512, 512)
            png_file(path("rgba16.png"), 16, 16)
            with open(path("text.png"), "w") as f:
                f.write("not an image\n")
            ico, rgba = path("out.ico"), path("out.rgba")
            cases = [  # name, command, the input it must name, the output it must not leave
                ("ico: RGB without alpha", [ARGS.ico_tool, ico, path("rgb32.png")]),
                ("ico: larger than 256", [ARGS.ico_tool, ico, path("rgba32.png"),
                                          path("rgba512.png")]),
                ("ico: not a PNG", [ARGS.ico_tool, ico, path("text.png")]),
                ("ico: missing file", [ARGS.ico_tool, ico, path("none.png")]),
                ("rgba: wrong size", [ARGS.rgba_tool, path("rgba16.png"), "32", "32", rgba]),
                ("rgba: not a PNG", [ARGS.rgba_tool, path("text.png"), "32", "32", rgba]),
            ]
            for name, command in cases:
                with self.subTest(case=name):
                    result = subprocess.run(command, capture_output=True, text=True)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    culprit = [a for a in command if a.endswith(".png")][-1]
                    self.assertIn(os.path.basename(culprit), result.stderr,
                                  "the message names the file")
                    self.assertFalse(os.path.exists(ico) or os.path.exists(rgba),
                                     "no output is left behind")
            # and the good case, for contrast
            subprocess.run([ARGS.ico_tool, path("out.ico"), path("rgba32.png"),
                            path("rgba16.png")], check=True)
            _, _, entries = ico_entries(read(path("out.ico")))
            self.assertEqual([e["width"] for e in entries], [32, 16])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    for option in ("svg", "icons", "name", "rsvg", "ico-tool", "rgba-tool"):
        parser.add_argument("--" + option, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
