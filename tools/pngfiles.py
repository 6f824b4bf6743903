"""8-bit RGBA PNG files with Python's standard library only: what tools/make_images.py writes and what
tools/tile_pngs.py reads (the game's own screenshots: 8-bit RGB or RGBA, not interlaced)."""
import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def write_rgba(path, width, height, rgba):
    """rgba: bytes of width * height * 4, rows top to bottom. A picture with no see-through pixel is
    written as RGB. Rows are stored unfiltered, or each with whichever of the filters "none", "sub" and
    "up" leaves the smallest residues, whichever of the two compresses better (flat artwork prefers the
    first, rendered frames the second)."""
    opaque = all(a == 255 for a in rgba[3::4])
    channels = 3 if opaque else 4
    stride = width * channels
    if opaque:
        pixels = bytearray(width * height * 3)
        pixels[0::3], pixels[1::3], pixels[2::3] = rgba[0::4], rgba[1::4], rgba[2::4]
    else:
        pixels = bytes(rgba)
    plain = bytearray()
    raw = bytearray()
    prev = bytes(stride)
    for y in range(height):
        line = pixels[y * stride:(y + 1) * stride]
        left = bytes(channels) + line[:-channels]
        candidates = (
            (0, bytes(line)),
            (1, bytes((a - b) & 0xFF for a, b in zip(line, left))),
            (2, bytes((a - b) & 0xFF for a, b in zip(line, prev))),
        )
        kind, data = min(candidates, key=lambda c: sum(v if v < 128 else 256 - v for v in c[1]))
        raw.append(kind)
        raw.extend(data)
        plain.append(0)
        plain.extend(line)
        prev = line
    packed = min(zlib.compress(bytes(raw), 9), zlib.compress(bytes(plain), 9), key=len)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2 if opaque else 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(SIGNATURE + chunk(b"IHDR", header) + chunk(b"IDAT", packed) + chunk(b"IEND", b""))


def read_rgba(path):
    """Returns (width, height, bytearray of RGBA rows top to bottom)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != SIGNATURE:
        raise ValueError(path + ": not a PNG file")
    pos, idat, header = 8, bytearray(), None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if not header:
        raise ValueError(path + ": no header")
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(path + ": only 8-bit RGB or RGBA, not interlaced")
    raw = zlib.decompress(bytes(idat))
    stride = width * channels
    out = bytearray(width * height * 4)
    prev = bytearray(stride)
    pos = 0
    for y in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 0xFF
        elif kind == 2:
            line = bytearray((a + b) & 0xFF for a, b in zip(line, prev))
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = prev[i]
                c = prev[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        elif kind != 0:
            raise ValueError(path + ": unknown row filter %d" % kind)
        if channels == 4:
            out[y * width * 4:(y + 1) * width * 4] = line
        else:
            row = out[y * width * 4:(y + 1) * width * 4]
            row[0::4], row[1::4], row[2::4] = line[0::3], line[1::3], line[2::3]
            row[3::4] = b"\xff" * width
            out[y * width * 4:(y + 1) * width * 4] = row
        prev = line
    return width, height, out
