"""A small PNG reader for the icon tests: 8-bit RGBA, non-interlaced, as rsvg-convert writes.

Independent of the build's own decoder (libpng), so a test that compares two images through it
also checks what the build decoded.
"""
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


class PngError(ValueError):
    pass


def chunks(data):
    """Yields (type, payload) of every chunk; checks the signature, lengths and CRCs."""
    if not data.startswith(SIGNATURE):
        raise PngError("no PNG signature")
    pos = len(SIGNATURE)
    while pos < len(data):
        if pos + 12 > len(data):
            raise PngError("truncated chunk at byte %d" % pos)
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        payload = data[pos + 8:pos + 8 + length]
        if len(payload) != length or pos + 12 + length > len(data):
            raise PngError("truncated %r chunk" % kind)
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + payload) != crc:
            raise PngError("bad CRC in the %r chunk" % kind)
        yield kind.decode("latin-1"), payload
        pos += 12 + length
        if kind == b"IEND":
            if pos != len(data):
                raise PngError("%d bytes after IEND" % (len(data) - pos))
            return
    raise PngError("no IEND chunk")


def header(data):
    """(width, height, bit depth, colour type, interlace) from the IHDR chunk."""
    kind, payload = next(chunks(data))
    if kind != "IHDR" or len(payload) != 13:
        raise PngError("the first chunk is not IHDR")
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", payload)
    return width, height, depth, colour, interlace


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode_rgba(data):
    """(width, height, bytes): straight RGBA, rows from top to bottom."""
    width, height, depth, colour, interlace = header(data)
    if depth != 8 or colour != 6 or interlace != 0:
        raise PngError("not an 8-bit non-interlaced RGBA PNG (depth %d, colour type %d)"
                       % (depth, colour))
    raw = zlib.decompress(b"".join(p for k, p in chunks(data) if k == "IDAT"))
    stride = width * 4
    if len(raw) != height * (stride + 1):
        raise PngError("image data has %d bytes, expected %d" % (len(raw), height * (stride + 1)))
    out = bytearray()
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        row = bytearray(raw[start + 1:start + 1 + stride])
        for x in range(stride):
            left = row[x - 4] if x >= 4 else 0
            up = previous[x]
            upper_left = previous[x - 4] if x >= 4 else 0
            if kind == 0:
                predictor = 0
            elif kind == 1:
                predictor = left
            elif kind == 2:
                predictor = up
            elif kind == 3:
                predictor = (left + up) // 2
            elif kind == 4:
                predictor = _paeth(left, up, upper_left)
            else:
                raise PngError("unknown filter type %d in row %d" % (kind, y))
            row[x] = (row[x] + predictor) & 0xFF
        out += row
        previous = row
    return width, height, bytes(out)
