#!/usr/bin/env python3
"""Makes a set of hostile picture files and measures mosswick-convert on each.

    tools/make-hostile.py FOLDER [MOSSWICK_CONVERT [ITEM]]

Writes the files into FOLDER (made when missing), then, when a mosswick-convert is given
(the one-shot converter of src/convert, built as build/mosswick-convert), converts each
with palette item ITEM (default 203) and prints the exit status, the time
and the peak memory (/usr/bin/time) and the program's message per file.

Every file is made here from first principles with the Python standard library alone:
PNG through zlib, BMP byte by byte, JPEG with one-code Huffman tables (a flat picture is a
few bits a block), JPEG 2000 codestreams whose packets are all empty (a flat picture).
The 2,000 MB file is sparse: it costs no disk; the 200 MB codestream is written in pieces.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

# ---- PNG ---------------------------------------------------------------------------------


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png_file(width, height, bit_depth, colour_type, sample_bytes, interlace=0):
    """A PNG of a flat picture: every row is filter byte 0 and then its samples, all 0x80;
    sample_bytes: the bytes of one row's samples."""
    header = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, interlace)
    compressor = zlib.compressobj(9)
    parts = []
    piece = 4 << 20
    if sample_bytes + 1 <= piece:
        # Many rows at a time.
        row = b"\x00" + b"\x80" * sample_bytes
        per_block = piece // len(row)
        left = height
        while left > 0:
            n = min(left, per_block)
            parts.append(compressor.compress(row * n))
            left -= n
    else:
        # Each row in pieces: a row may be larger than the memory one wants to spend.
        filler = b"\x80" * piece
        for _ in range(height):
            parts.append(compressor.compress(b"\x00"))
            left = sample_bytes
            while left > 0:
                n = min(left, piece)
                parts.append(compressor.compress(filler if n == piece else filler[:n]))
                left -= n
    parts.append(compressor.flush())
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", b"".join(parts)) +
            png_chunk(b"IEND", b""))


def png_rgb_strip(width, height):
    # 8-bit RGB, a mid grey.
    return png_file(width, height, 8, 2, 3 * width)


def png_interlaced_strip(width):
    # One row, interlaced: passes 1, 2, 4 and 6 hold pixels of it (every eighth, every
    # eighth from 4, every fourth from 2, every second from 1), each a one-row sub-image.
    compressor = zlib.compressobj(9)
    data = b""
    for start, step in ((0, 8), (4, 8), (2, 4), (1, 2)):
        columns = (width - start + step - 1) // step
        if columns > 0:
            data += compressor.compress(b"\x00" + b"\x80" * (3 * columns))
    data += compressor.flush()
    header = struct.pack(">IIBBBBB", width, 1, 8, 2, 0, 0, 1)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", data) +
            png_chunk(b"IEND", b""))


def png_claiming(width, height):
    # A header alone with a few bytes of image data.
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", zlib.compress(b"\x00" * 64)) +
            png_chunk(b"IEND", b""))


# ---- BMP ---------------------------------------------------------------------------------


def bmp_claiming(width, height, bits=24):
    # A 40-byte header claiming the size, with only a few bytes of rows.
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, 0, 2835, 2835, 0, 0)
    pixels = b"\x80" * 64
    return b"BM" + struct.pack("<IHHI", 14 + 40 + len(pixels), 0, 0, 54) + header + pixels


def bmp_core(width, height):
    # The OS/2 1.x form: a 12-byte header, 24 bits a pixel, rows bottom-up padded to 4 bytes.
    row = bytes((x * 7) & 0xFF for x in range(3 * width))
    row += b"\x00" * (-len(row) % 4)
    header = struct.pack("<IHHHH", 12, width, height, 1, 24)
    return b"BM" + struct.pack("<IHHI", 14 + 12 + len(row) * height, 0, 0, 26) + header + row * height


# ---- JPEG --------------------------------------------------------------------------------


def jpeg_segment(marker, data):
    return b"\xff" + bytes([marker]) + struct.pack(">H", len(data) + 2) + data


class BitWriter:
    def __init__(self):
        self.bits = []

    def put(self, value, length):
        for i in range(length - 1, -1, -1):
            self.bits.append((value >> i) & 1)

    def bytes(self):
        bits = self.bits + [1] * (-len(self.bits) % 8)  # pad with ones
        out = bytearray()
        for i in range(0, len(bits), 8):
            byte = 0
            for b in bits[i:i + 8]:
                byte = (byte << 1) | b
            out.append(byte)
            if byte == 0xFF:
                out.append(0)  # byte stuffing
        return bytes(out)


def one_code_table(table_class, table_id, symbol):
    # A Huffman table with a single code, "0", for one symbol.
    return bytes([(table_class << 4) | table_id]) + bytes([1] + [0] * 15) + bytes([symbol])


def jpeg_frame(marker, width, height):
    # One 8-bit grey component, no subsampling, quantisation table 0.
    return jpeg_segment(marker, struct.pack(">BHHB", 8, height, width, 1) + bytes([1, 0x11, 0]))


def jpeg_baseline(width, height, claim=None):
    """A flat grey baseline JPEG; `claim` patches the frame header to another size, the data
    staying that of width by height."""
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    bits = BitWriter()
    for _ in range(blocks):
        bits.put(0, 1)  # DC difference category 0
        bits.put(0, 1)  # end of block
    cw, ch = claim if claim else (width, height)
    return (b"\xff\xd8" + jpeg_segment(0xDB, bytes([0]) + bytes([1] * 64)) + jpeg_frame(0xC0, cw, ch) +
            jpeg_segment(0xC4, one_code_table(0, 0, 0) + one_code_table(1, 0, 0x00)) +
            jpeg_segment(0xDA, bytes([1, 1, 0x00, 0, 63, 0])) + bits.bytes() + b"\xff\xd9")


def jpeg_progressive(width, height, ac_scans, claim=None):
    """A flat grey progressive JPEG: a DC scan, then ac_scans scans of the same AC band, each
    a single run of ends of block over the whole picture."""
    blocks = ((width + 7) // 8) * ((height + 7) // 8)
    dc = BitWriter()
    for _ in range(blocks):
        dc.put(0, 1)
    # One end-of-block run over the whole picture: symbol 0xN0 (the table's one code)
    # followed by N bits gives a run of 2^N plus those bits, at most 32767 blocks.
    assert blocks <= 32767
    n = blocks.bit_length() - 1
    ac = BitWriter()
    ac.put(0, 1)
    ac.put(blocks - (1 << n), n)
    cw, ch = claim if claim else (width, height)
    out = (b"\xff\xd8" + jpeg_segment(0xDB, bytes([0]) + bytes([1] * 64)) + jpeg_frame(0xC2, cw, ch) +
           jpeg_segment(0xC4, one_code_table(0, 0, 0) + one_code_table(1, 0, n << 4)) +
           jpeg_segment(0xDA, bytes([1, 1, 0x00, 0, 0, 0])) + dc.bytes())
    ac_scan = jpeg_segment(0xDA, bytes([1, 1, 0x00, 1, 63, 0])) + ac.bytes()
    return out + ac_scan * ac_scans + b"\xff\xd9"


# ---- JPEG 2000 codestream ----------------------------------------------------------------


def j2k_empty(width, height, components, levels=5, tile=None):
    """A raw codestream of one tile whose packets are all empty: a flat picture of
    width by height with the given number of 8-bit components."""
    tw, th = tile if tile else (width, height)
    siz = struct.pack(">HIIIIIIIIH", 0, width, height, 0, 0, tw, th, 0, 0, components)
    siz += bytes([7, 1, 1]) * components
    cod = bytes([0, 0]) + struct.pack(">H", 1) + bytes([0, levels, 4, 4, 0, 1])
    qcd = bytes([0x40]) + bytes([8 << 3]) + bytes([9 << 3, 9 << 3, 10 << 3]) * levels
    # Packets: one layer, for every resolution its precincts (default size 2^15).
    packets = 0
    for r in range(levels + 1):
        scale = 1 << (levels - r)
        rw = -(-min(tw, width) // scale)
        rh = -(-min(th, height) // scale)
        packets += (-(-rw // 32768)) * (-(-rh // 32768))
    packets *= components
    data = b"\x00" * packets  # a zero bit: an empty packet, padded to a byte
    sot_body = struct.pack(">HIBB", 0, 0, 0, 1)
    tile_part = b"\xff\x90" + struct.pack(">H", 10) + sot_body + b"\xff\x93" + data
    tile_part = tile_part[:6] + struct.pack(">I", len(tile_part)) + tile_part[10:]
    return (b"\xff\x4f" + b"\xff\x51" + struct.pack(">H", len(siz) + 2) + siz + b"\xff\x52" +
            struct.pack(">H", len(cod) + 2) + cod + b"\xff\x5c" + struct.pack(">H", len(qcd) + 2) + qcd +
            tile_part + b"\xff\xd9")


def j2k_segment(marker, body):
    return struct.pack(">HH", marker, len(body) + 2) + body


def j2k_flat(width, height, components, layers=1, levels=5, top_precinct_log=15):
    """(main header, tile-part) of a raw codestream of one tile whose packets are all empty, in
    LRCP order: a flat mid-grey picture. The first component's precincts at its full resolution
    are 2^top_precinct_log samples a side (15: the default, one precinct)."""
    siz = struct.pack(">HIIIIIIIIH", 0, width, height, 0, 0, width, height, 0, 0, components)
    siz += bytes([7, 1, 1]) * components
    spcod = bytes([levels, 4, 4, 0, 1])
    head = (b"\xff\x4f" + j2k_segment(0xFF51, siz) +
            j2k_segment(0xFF52, bytes([0, 0]) + struct.pack(">H", layers) + bytes([0]) + spcod))
    if top_precinct_log != 15:
        logs = bytes([0xFF] * levels + [top_precinct_log * 0x11])
        head += j2k_segment(0xFF53, bytes([0, 1]) + spcod + logs)
    head += j2k_segment(0xFF5C, bytes([0x40, 8 << 3]) + bytes([9 << 3, 9 << 3, 10 << 3]) * levels)
    # A packet for every precinct of every resolution of every component, in every layer.
    packets = 0
    for c in range(components):
        for r in range(levels + 1):
            log = top_precinct_log if c == 0 and r == levels else 15
            rw = -(-width // (1 << (levels - r)))
            rh = -(-height // (1 << (levels - r)))
            packets += (-(-rw // (1 << log))) * (-(-rh // (1 << log)))
    data = b"\x00" * (packets * layers)  # a zero bit: an empty packet, padded to a byte
    tile_part = b"\xff\x90" + struct.pack(">HHIBB", 10, 0, 14 + len(data), 0, 1) + b"\xff\x93" + data
    return head, tile_part


def j2k_empty_layers(width=128, height=64, components=20, layers=550, levels=32, top_precinct_log=1):
    """Many quality layers of empty packets over many resolutions and components, a byte each.
    OpenJPEG keeps a table of which packets it has read: two bytes for each layer (plus one),
    resolution, component and precinct of the resolution with the most (here the first
    component's full resolution, 2048 precincts of 2 by 2). A component's row of the table is
    then 4 KiB, and each other packet lands on a page of its own: some 2.7 MB of table a layer
    for 2,708 bytes of data. The defaults: 1.5 MB of codestream, 1.4 GiB of table."""
    head, tile_part = j2k_flat(width, height, components, layers, levels, top_precinct_log)
    return head + tile_part + b"\xff\xd9"


def j2k_many_markers(count=50000000, marker=0xFF64):
    """Pieces of a raw codestream of a flat 64x64 RGB picture with `count` empty marker
    segments (4 bytes each; COM by default) in its main header. OpenJPEG keeps a record of
    24 bytes for each marker segment of the main header it reads: 50 million of them, a
    200 MB codestream, make 1.2 GB."""
    head, tile_part = j2k_flat(64, 64, 3)
    yield head
    one = j2k_segment(marker, b"")
    piece = one * 262144
    while count > 0:
        n = min(count, 262144)
        yield piece if n == 262144 else one * n
        count -= n
    yield tile_part + b"\xff\xd9"


# ---- the set -----------------------------------------------------------------------------


def hostile_set():
    """(file name, what it is, a function making its bytes) for every file; None: sparse."""
    return [
        ("j2k-10000x10000-1024-components.jpg", "raw JPEG 2000 codestream claiming 10000x10000 with 1024 components",
         lambda: j2k_empty(10000, 10000, 1024)),
        ("j2k-550-empty-layers.jpg",
         "JPEG 2000 codestream of 550 layers of empty packets, 33 resolutions, 20 components (1.5 MB)",
         j2k_empty_layers),
        ("j2k-50000000-comments.jpg",
         "JPEG 2000 codestream with 50,000,000 empty COM segments in its main header (200 MB)",
         j2k_many_markers),
        ("progressive-20000-scans.jpg", "progressive JPEG with 20,000 repeated scans",
         lambda: jpeg_progressive(1024, 1024, 20000)),
        ("progressive-2000-scans.jpg", "progressive JPEG with 2,000 repeated scans",
         lambda: jpeg_progressive(1024, 1024, 2000)),
        ("j2k-10000x10000.jpg", "JPEG 2000 codestream of 10000x10000 (3 components)",
         lambda: j2k_empty(10000, 10000, 3)),
        ("j2k-100000000x1.jpg", "JPEG 2000 codestream claiming 100000000x1", lambda: j2k_empty(100000000, 1, 3)),
        ("baseline-claims-10000x10000.jpg", "baseline JPEG claiming 10000x10000",
         lambda: jpeg_baseline(16, 16, claim=(10000, 10000))),
        ("progressive-claims-65500x1526.jpg", "progressive JPEG claiming 65500x1526",
         lambda: jpeg_progressive(16, 16, 5, claim=(65500, 1526))),
        ("strip-1x100000000.png", "PNG 1x100,000,000 (8-bit RGB)", lambda: png_rgb_strip(1, 100000000)),
        ("strip-100000000x1.png", "PNG 100,000,000x1 (8-bit RGB)", lambda: png_rgb_strip(100000000, 1)),
        ("strip-100000000x1-rgba16.png", "PNG 100,000,000x1, 16-bit RGBA (rows of 800 MB)",
         lambda: png_file(100000000, 1, 16, 6, 8 * 100000000)),
        ("strip-100000000x1-interlaced.png", "PNG 100,000,000x1, interlaced 8-bit RGB",
         lambda: png_interlaced_strip(100000000)),
        ("claims-10000x10000.png", "PNG claiming 10000x10000 in a few bytes", lambda: png_claiming(10000, 10000)),
        ("claims-100000x100000.png", "PNG claiming 100000x100000", lambda: png_claiming(100000, 100000)),
        ("claims-10000x10000.bmp", "BMP claiming 10000x10000 in a few bytes", lambda: bmp_claiming(10000, 10000)),
        ("core-header-12-bytes.bmp", "BMP with the 12-byte OS/2 1.x header", lambda: bmp_core(640, 480)),
        ("x.png", "2,000 MB file of zeros named x.png (sparse)", None),
    ]


def make(folder):
    os.makedirs(folder, exist_ok=True)
    made = []
    for name, what, build in hostile_set():
        path = os.path.join(folder, name)
        if build is None:
            with open(path, "wb") as f:
                f.truncate(2000 * 1000 * 1000)
        else:
            with open(path, "wb") as f:
                made_bytes = build()
                # Bytes, or pieces of a file too large to make at once.
                for piece in [made_bytes] if isinstance(made_bytes, bytes) else made_bytes:
                    f.write(piece)
        made.append((path, what))
    return made


def measure(made, convert, item):
    out_dir = tempfile.mkdtemp(prefix="mosswick-hostile-")
    rows = []
    for path, what in made:
        out = os.path.join(out_dir, "out.bmp")
        timing = os.path.join(out_dir, "time.txt")
        proc = subprocess.run(["/usr/bin/time", "-o", timing, "-f", "%e %M", convert, path, out, str(item)],
                              capture_output=True, text=True)
        with open(timing) as f:
            last = f.read().strip().splitlines()[-1].split()
        seconds, peak_kb = float(last[0]), int(last[1])
        message = (proc.stderr.strip() or proc.stdout.strip()).splitlines()
        message = message[-1] if message else ""
        message = message.replace(path + ": ", "").replace("mosswick-convert: ", "")
        rows.append((os.path.basename(path), os.path.getsize(path), proc.returncode, seconds, peak_kb / 1024, message))
        if os.path.exists(out):
            os.remove(out)
    os.rmdir(out_dir) if not os.listdir(out_dir) else None
    name_width = max(len(r[0]) for r in rows)
    print(f"{'file':<{name_width}}  {'size':>10}  exit  {'seconds':>7}  {'peak MB':>7}  message")
    for name, size, rc, seconds, peak, message in rows:
        print(f"{name:<{name_width}}  {size:>10}  {rc:>4}  {seconds:>7.2f}  {peak:>7.1f}  {message}")


def main(argv):
    if len(argv) < 2 or argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 2
    made = make(argv[1])
    if len(argv) >= 3:
        measure(made, argv[2], int(argv[3]) if len(argv) >= 4 else 203)
    else:
        for path, what in made:
            print(f"{path}: {what}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
