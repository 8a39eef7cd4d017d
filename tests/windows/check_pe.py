"""Reads the built orlix-writing.exe and checks its PE header, its imports and every field of
its Windows resources, bytes included: the icon group and its PNG images (against the emblem
rendered afresh with rsvg-convert), the version information, the manifest, and the language
of every resource.

  check_pe.py --exe orlix-writing.exe --svg emblem.svg --rsvg rsvg-convert
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile
import zlib

import pefile

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
EN_US = 1033
ICON_SIDES = [32, 16, 24, 48, 64, 256]  # the group's order: 32 first
GROUP_ID = 32512

VERSION_STRINGS = [
    ("CompanyName", "Orlix"),
    ("FileDescription", "Orlix-writing"),
    ("FileVersion", "1.0.0"),
    ("LegalCopyright", "\u00a9 2026 Orlix"),
    ("ProductName", "Orlix-writing"),
    ("ProductVersion", "1.0.0"),
]
FIXED_INFO = {  # VS_FIXEDFILEINFO, in its field order
    "dwSignature": 0xFEEF04BD, "dwStrucVersion": 0x00010000,
    "dwFileVersionMS": 0x00010000, "dwFileVersionLS": 0x00000000,      # 1.0.0.0
    "dwProductVersionMS": 0x00010000, "dwProductVersionLS": 0x00000000,
    "dwFileFlagsMask": 0x3F, "dwFileFlags": 0, "dwFileOS": 0x00040004,  # VOS_NT_WINDOWS32
    "dwFileType": 1, "dwFileSubtype": 0,                                # VFT_APP
    "dwFileDateMS": 0, "dwFileDateLS": 0,
}
MANIFEST = (
    b' <assembly  xmlns="urn:schemas-microsoft-com:asm.v1"  manifestVersion="1.0">'
    b'  <dependency>  <dependentAssembly>  <assemblyIdentity  type="win32"'
    b'  name="Microsoft.Windows.Common-Controls"  version="6.0.0.0"  processorArchitecture="*"'
    b'  publicKeyToken="6595b64144ccf1df"  language="*"/>  </dependentAssembly>  </dependency>'
    b'  </assembly> ')
# What Windows (and wine) have in every installation. The compiler's runtime DLLs
# (libstdc++-6, libgcc_s_seh-1, libwinpthread-1) must not be among the imports.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll",
               "ole32.dll", "oleaut32.dll", "msvcrt.dll", "normaliz.dll", "ws2_32.dll",
               "ntdll.dll", "shlwapi.dll", "comctl32.dll", "bcrypt.dll"}

failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
    return condition


def png_problem(data, side):
    """None for a complete 8-bit RGBA PNG of side x side; otherwise what is wrong."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return "no PNG signature"
    pos, chunks = 8, []
    while pos < len(data):
        if pos + 12 > len(data):
            return "a chunk is cut off"
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = data[pos + 8 + length:pos + 12 + length]
        if len(body) != length or len(crc) != 4:
            return f"chunk {kind!r} is cut off"
        if zlib.crc32(kind + body) != struct.unpack(">I", crc)[0]:
            return f"chunk {kind!r} has a wrong CRC"
        chunks.append((kind, body))
        pos += 12 + length
    if not chunks or chunks[0][0] != b"IHDR" or chunks[-1][0] != b"IEND":
        return "does not run from IHDR to IEND"
    width, height, depth, colour = struct.unpack(">IIBB", chunks[0][1][:10])
    if (width, height, depth, colour) != (side, side, 8, 6):
        return f"is {width}x{height}, depth {depth}, colour type {colour}"
    return None


def resources(pe):
    """{(type, id): [(language, bytes)]} of every resource."""
    found = {}
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in kind.directory.entries:
            for lang in name.directory.entries:
                data = pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size)
                found.setdefault((kind.id, name.id), []).append((lang.id, data))
    return found


def version_node(data, pos):
    """One node of a version block: (key, wType, value bytes, children, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, pos)
    end = pos + length
    key_end = pos + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[pos + 6:key_end].decode("utf-16-le")
    value_pos = (key_end + 2 + 3) & ~3
    value_size = value_length * 2 if kind == 1 else value_length
    value = data[value_pos:value_pos + value_size]
    children, child = [], (value_pos + value_size + 3) & ~3
    while child < end:
        node = version_node(data, child)
        children.append(node)
        child = (node[4] + 3) & ~3
    return key, kind, value, children, end


def check_version(data):
    key, _, value, children, end = version_node(data, 0)
    check(key == "VS_VERSION_INFO", f"version block key {key!r}")
    check(end == len(data), f"version block length {end} of {len(data)} bytes")
    fields = struct.unpack("<13I", value) if check(len(value) == 52, "fixed part size") else ()
    for (name, expected), got in zip(FIXED_INFO.items(), fields):
        check(got == expected, f"{name} is {got:#x}, not {expected:#x}")
    check([c[0] for c in children] == ["StringFileInfo", "VarFileInfo"],
          f"version children {[c[0] for c in children]}")
    for child_key, _, _, grandchildren, _ in children:
        if child_key == "StringFileInfo":
            tables = [g[0] for g in grandchildren]
            if check(tables == ["000004b0"], f"string tables {tables}"):
                strings = []
                for name, kind, text, _, _ in grandchildren[0][3]:
                    check(kind == 1, f"{name} is not text")
                    raw = text.decode("utf-16-le")
                    check(raw.rstrip("\0") == raw[:-1] or "\0" not in raw,
                          f"{name}: {raw!r} has more than one trailing NUL")
                    strings.append((name, raw.split("\0")[0]))
                check(strings == VERSION_STRINGS, f"version strings {strings}")
        elif child_key == "VarFileInfo":
            entries = [(g[0], g[1], g[2]) for g in grandchildren]
            check(entries == [("Translation", 0, struct.pack("<HH", 0x0000, 0x04B0))],
                  f"translation {entries}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--svg", required=True)
    parser.add_argument("--rsvg", required=True)
    args = parser.parse_args()

    pe = pefile.PE(args.exe)
    check(pe.FILE_HEADER.Machine == 0x8664, f"machine {pe.FILE_HEADER.Machine:#x}, not x86-64")
    check(pe.OPTIONAL_HEADER.Magic == 0x20B, "not a PE32+ file")
    check(pe.OPTIONAL_HEADER.Subsystem == 2, f"subsystem {pe.OPTIONAL_HEADER.Subsystem}, not GUI")

    imports = sorted(entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT)
    print("imports:", " ".join(imports))
    for dll in imports:
        check(dll in SYSTEM_DLLS, f"imports {dll}, which is not a system DLL")

    found = resources(pe)
    expected_keys = ({(RT_GROUP_ICON, GROUP_ID), (RT_VERSION, 1), (RT_MANIFEST, 1)}
                     | {(RT_ICON, i) for i in range(1, 7)})
    check(set(found) == expected_keys,
          f"resources {sorted(found)}, not {sorted(expected_keys)}")
    for key, entries in sorted(found.items()):
        langs = [lang for lang, _ in entries]
        check(langs == [EN_US], f"resource {key} has languages {langs}, not [1033]")
    data = {key: entries[0][1] for key, entries in found.items()}

    group = data.get((RT_GROUP_ICON, GROUP_ID), b"")
    if check(len(group) == 6 + 14 * 6, f"icon group of {len(group)} bytes"):
        check(struct.unpack_from("<HHH", group, 0) == (0, 1, 6), "icon group header")
        with tempfile.TemporaryDirectory() as tmp:
            for index, side in enumerate(ICON_SIDES):
                w, h, colours, reserved, planes, bits, size, image_id = struct.unpack_from(
                    "<BBBBHHIH", group, 6 + 14 * index)
                entry = f"icon group entry {index + 1} ({side} px)"
                written = 0 if side == 256 else side
                check((w, h) == (written, written), f"{entry}: size {w}x{h}")
                check((colours, reserved, planes, bits) == (0, 0, 1, 32),
                      f"{entry}: colours {colours}, reserved {reserved}, planes {planes},"
                      f" bits {bits}")
                check(image_id == index + 1, f"{entry}: image id {image_id}")
                image = data.get((RT_ICON, image_id), b"")
                check(size == len(image), f"{entry}: {size} bytes, the image has {len(image)}")
                problem = png_problem(image, side)
                check(problem is None, f"{entry}: the image {problem}")
                rendered = os.path.join(tmp, f"{side}.png")
                subprocess.run([args.rsvg, "--width", str(side), "--height", str(side),
                                "--format", "png", "--output", rendered, args.svg], check=True)
                with open(rendered, "rb") as f:
                    check(image == f.read(), f"{entry}: not the emblem's rendering")

    check_version(data.get((RT_VERSION, 1), b"\0" * 6))
    manifest = data.get((RT_MANIFEST, 1), b"")
    check(len(manifest) == 334, f"manifest of {len(manifest)} bytes, not 334")
    check(manifest == MANIFEST, f"manifest {manifest!r}")

    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
