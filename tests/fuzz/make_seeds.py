#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets that can be made by hand (tests/fuzz/seeds/<target>/).
The seeds that need the program's own writers (envelopes, depots, indexes, meshes, skeletons,
animations, fonts, JPEG) are made by tests/fuzz/seeds_writer.cpp. Run from the repository root."""
import os
import re
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "seeds")


def put(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def f32(v):
    return struct.pack("<f", v)


def des_binary_string(s):
    n = len(s) + 1 + (1 if len(s) % 2 == 0 else 0)
    units = [ord(c) for c in s] + [0] * (n - len(s))
    return u32(n) + b"".join(struct.pack("<H", u) for u in units)


# ---- DES: first byte even = text, odd = binary ----
put("fuzz_des", "text", b"\x00" + b"[A]\n{\nname = \"x\\ty\"\ncount = -3\ncolour = 1.0, 0.5, 0.25, 1\n"
    b"[item_0]\n{\nv = 1 2\n}\n/* block */\n// line\n}\n")
put("fuzz_des", "text_wide", b"\x00" + b"\xff\xfe" + "[R]\n{\ns = \"\u00e9\"\n}\n".encode("utf-16-le"))
binary = u32(2) + u32(2) + u32(1) + u32(10)
binary += u32(1) + des_binary_string("ROOT") + u32(0)
binary += u32(1) + des_binary_string("A") + u32(1) + des_binary_string("x") + u32(1) + u32(0) + u32(0)
binary += u32(0)
put("fuzz_des", "binary", b"\x01" + binary)

# ---- JSON: 0 bytes, 1 UTF-16LE, 2 stored block, 3 description file with includes ----
doc = '{"a":1,"b":[1.5,-2e3,true,false,null],"c":{"d":"e\\u00e9\\n"},"f":"x"}'
put("fuzz_json", "bytes", b"\x00" + doc.encode())
put("fuzz_json", "wide", b"\x01" + doc.encode("utf-16-le"))
put("fuzz_json", "include", b"\x03" + b'#include "other.json"\n{"main":{"k":2}}')

# ---- protocol lines ----
put("fuzz_protocol_line", "status", "connected 1.2.3.4")
put("fuzz_protocol_line", "message", "12 usru id=5 n=bob")
zipped = zlib.compress(b"line one\nline two\n")
import base64
put("fuzz_protocol_line", "zip", "ZIP 18 " + base64.b64encode(zipped).decode())
put("fuzz_protocol_line", "coded", "c a " + base64.b64encode(b"\x12\x34\x56").decode())
put("fuzz_protocol_line", "secrets", "3 auth lt=abcdef ls=1234 mk=99")


# ---- coded payloads: the small model of the protocol tests, then coded bytes ----
def test_model():
    t = [0, 0]
    root = [(10, 40), (97, 300), (98, 200), (104, 100), (256, 60)]
    t[1] = sum(c for _, c in root) + 257 - len(root)
    for s, c in root:
        t += [s, c]
    t.append(-1)
    lst = len(t)
    t[0] = lst
    t += [97, 0, 256, 0, -1]
    node_a = len(t)
    t[lst + 1] = node_a
    t += [0, 0, 98, 1000, -1]
    t[node_a + 1] = 1000 + 256
    node_start = len(t)
    t[lst + 3] = node_start
    t += [0, 0, 104, 500, -1]
    t[node_start + 1] = 500 + 256
    return t


model = test_model()
table = struct.pack("<H", len(model)) + b"".join(struct.pack("<i", v) for v in model)
put("fuzz_coded_payload", "model", table + bytes([0x5A, 0x3C, 0x99, 0x01, 0xFF, 0x00, 0x42]))

# ---- named parameters: kinds byte, then the rest of a message ----
put("fuzz_message_params", "usru", b"\x09" + b'id=5 n="bob b" t="a\\nb" x=-12 id=7')
put("fuzz_message_params", "noti", b"\x00" + b'hide=1 user=ann id=3 text="hi" name=n url=http://a/ type=2 sender=9')


# ---- dispatchers: the received lines of the connection tests ----
def case_lines(path):
    text = open(path, encoding="utf-8").read()
    lines = re.findall(r'^\s*\{"((?:[^"\\]|\\.)*)",', text, re.M)
    return [bytes(l, "utf-8").decode("unicode_escape").encode("latin-1", "replace") for l in lines]


here = os.path.dirname(os.path.abspath(__file__))
for target, test in (("fuzz_presence", "anw_connection_presence_test.cpp"),
                     ("fuzz_room", "anw_connection_scene_test.cpp")):
    lines = case_lines(os.path.join(here, "..", "protocol", test))
    for i in range(0, len(lines), 8):
        put(target, "lines_%02d" % (i // 8), b"\x01" + b"\n".join(lines[i:i + 8]))
    put(target, "logged_out", b"\x00" + b"\n".join(lines[:4]))

# ---- addresses and replies ----
for i, url in enumerate(["https://www.tarvoland.com/page?lu=1&lt=2&ls=3&lm=4",
                         "http://user@[::1]:8080/a\\b?q=%41+b", "de.tarvoland.com/x?a=1",
                         "https://TarvoLand.com/pay/now#frag"]):
    put("fuzz_url", "url_%d" % i, url)
put("fuzz_http_reply", "ok", "HTTP/1.1 200 OK\r\nContent-Length: 26\r\nContent-Type: text/plain\r\n\r\n"
    "a&amp;b &#233; \\u00e9 &lt;x")
put("fuzz_http_reply", "redirect", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 302 Found\r\nLocation: /x\r\n"
    "Content-Length: 0\r\n\r\n")
put("fuzz_http_reply", "chunked", "HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\n"
    "5\r\nhello\r\n0\r\n\r\n")

# ---- voxel grids and path texts ----
bits = bytes([0x21, 0, 0, 0])
put("fuzz_vox_grid", "small", struct.pack("<iii", 3, 2, 1) + b"".join(f32(v) for v in (-1, -2, 0, 6, 4, 1)) + bits)
put("fuzz_vox_grid", "cube", struct.pack("<iii", 4, 4, 4) + b"".join(f32(v) for v in (0, 0, 0, 4, 4, 4)) +
    bytes([0x00, 0x66, 0x66, 0x00, 0x00, 0x00, 0x00, 0x00]))
put("fuzz_vox_path", "comma", b"\x01" + b"4,0,0,-3.5,-3.5,0.5,3.5,3.5,0.5,3,0,0,0,1,1,0,7,7,0")
put("fuzz_vox_path", "space", b"\x00" + b"3 1 0 0 0 0.5 1 1 0.5 2 0 0 0 1 1 0")

# ---- sound: WAV here; Ogg and MP3 come from tests/fixtures/sound ----
def wav(channels, bits, rate, frames):
    data = bytes((i * 37) & 0xFF for i in range(frames * channels * bits // 8))
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * channels * bits // 8, channels * bits // 8, bits)
    body = b"WAVE" + b"fmt " + u32(len(fmt)) + fmt + b"data" + u32(len(data)) + data
    return b"RIFF" + u32(len(body)) + body


put("fuzz_sound", "mono8.wav", wav(1, 8, 8000, 40))
put("fuzz_sound", "stereo16.wav", wav(2, 16, 22050, 20))
put("fuzz_sound", "list.m3u", "#EXTM3U\n#EXTINF:10,Title one\nhttp://a.test/one.mp3\nsecond.ogg\n")
put("fuzz_sound", "list.pls", "[playlist]\nFile1=http://a.test/x.mp3\nTitle1=X\nNumberOfEntries=1\nVersion=2\n")


# ---- archives: RAR 4 blocks with stored entries ----
def rar_block(kind, flags, body):
    head = bytes([kind]) + struct.pack("<HH", flags, 7 + len(body)) + body
    return struct.pack("<H", zlib.crc32(head) & 0xFFFF) + head


def rar(entries):
    out = bytes([0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00]) + rar_block(0x73, 0, bytes(6))
    for name, data in entries:
        body = u32(len(data)) + u32(len(data)) + bytes([2]) + u32(zlib.crc32(data)) + u32(0x5A8C6000)
        body += bytes([20, 0x30]) + struct.pack("<H", len(name)) + u32(0x20) + name
        out += rar_block(0x74, 0x8000, body) + data
    return out + rar_block(0x7B, 0x4000, b"")


put("fuzz_archive", "two.rar", rar([(b"a.txt", b"hello"), (b"sub\\b.txt", b"world")]))
put("fuzz_archive", "escape.rar", rar([(b"..\\x.txt", b"no"), (b"ok.txt", b"yes")]))

# ---- pictures ----
def png(w, h):
    raw = b"".join(b"\x00" + bytes((x * 40 + y * 20) & 0xFF for x in range(w * 3)) for y in range(h))
    def chunk(kind, data):
        return u32(len(data))[::-1] + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + \
        chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


put("fuzz_picture_png", "rgb.png", png(4, 3))
tga = bytes([0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0]) + struct.pack("<HH", 2, 2) + bytes([24, 0]) + bytes(range(12))
put("fuzz_picture_tga", "rgb.tga", tga)
tga_rle = bytes([0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0]) + struct.pack("<HH", 2, 2) + bytes([32, 8]) + \
    bytes([0x83, 1, 2, 3, 255])
put("fuzz_picture_tga", "rle.tga", tga_rle)
gif = b"GIF89a" + struct.pack("<HH", 2, 2) + bytes([0x80, 0, 0]) + bytes([0, 0, 0, 255, 255, 255]) + \
    bytes([0x21, 0xF9, 4, 1, 0, 0, 0, 0]) + b"," + struct.pack("<HHHH", 0, 0, 2, 2) + bytes([0]) + \
    bytes([2, 2, 0x4C, 0x01, 0]) + b";"
put("fuzz_picture_gif", "tiny.gif", gif)
dds = b"DDS " + u32(124) + u32(0x1007) + u32(4) + u32(4) + u32(8) + u32(0) + u32(1) + bytes(44)
dds += u32(32) + u32(4) + b"DXT1" + bytes(20) + u32(0x1000) + bytes(16) + bytes([0xFF, 0xFF, 0, 0, 0, 0, 0, 0])
put("fuzz_picture_dds", "dxt1.dds", dds)
pvr = u32(0x03525650) + u32(0) + struct.pack("<Q", 7) + u32(0) + u32(0) + u32(4) + u32(4) + u32(1) + \
    u32(1) + u32(1) + u32(1) + u32(0) + bytes(8)
put("fuzz_picture_pvr", "tiny.pvr", pvr)

# Texture level tables: the first byte picks the format (0 DDS, 1 PVR, 2 KTX).
def dds_header(w, h, mips, cube=False):
    return (b"DDS " + u32(124) + u32(0x1007) + u32(h) + u32(w) + u32(8) + u32(0) + u32(mips) + bytes(44)
            + u32(32) + u32(4) + b"DXT1" + bytes(20) + u32(0x1000) + u32(0x200 if cube else 0) + bytes(12))
put("fuzz_texture", "chain.dds", b"\x00" + dds_header(8, 8, 4) + bytes(range(56)))
put("fuzz_texture", "cube.dds", b"\x80" + dds_header(4, 4, 1, True) + bytes(range(48)))
put("fuzz_texture", "tiny.pvr", b"\x01" + pvr)
