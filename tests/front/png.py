# The window tests' look at a picture: F12's PNG, read without a library (RGB(A), 8 bits), and the
# checks of what must be drawn before a press goes there.
import sys, zlib, struct

def read_png(path):
    """RGB(A) rows of an 8-bit PNG, unfiltered."""
    data = open(path, "rb").read()
    pos, idat, w, h, ch = 8, b"", 0, 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, color = struct.unpack(">IIBB", body[:10])
            ch = {2: 3, 6: 4}[color]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw, stride, rows, prev = zlib.decompress(idat), w * ch, [], bytearray(w * ch)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - ch] if i >= ch else 0
            b, c = prev[i], prev[i - ch] if i >= ch else 0
            p = [0, a, b, (a + b) // 2, 0][f] if f < 4 else 0
            if f == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                p = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            line[i] = (line[i] + p) & 255
        rows.append(line)
        prev = line
    return w, h, ch, rows


def accept_is_drawn(path):
    """Whether the consent dialog's green button is on the picture, where the click will go."""
    w, h, ch, rows = read_png(path)
    r, g, b = rows[int(690 / 960 * h)][int(0.5 * w) * ch:int(0.5 * w) * ch + 3]
    return g > r + 40 and g > b + 40


# What must be on the picture before a press goes there (540 x 960 window points).
WANT = {
    "consent": (270, 690, "green"),   # the accept button
    "hud": (30, 850, "blue"),         # the upgrade menu's button, beside its label
    "menu": (385, 340, "green"),      # the second upgrade's price button, clear of the pictures' toast
    "settings": (380, 750, "blue"),   # the settings panel's "report a problem" button, beside its label
}


def drawn(path, what):
    w, h, ch, rows = read_png(path)
    x, y, colour = WANT[what]
    r, g, b = rows[int(y / 960 * h)][int(x / 540 * w) * ch:int(x / 540 * w) * ch + 3]
    return g > r + 40 and g > b + 40 if colour == "green" else b > r + 60 and b > g + 30


if __name__ == "__main__":
    # png.py PICTURE [WHAT]: whether WHAT (the consent dialog's accept button if none) is drawn.
    sys.exit(0 if (drawn(sys.argv[1], sys.argv[2]) if len(sys.argv) > 2 else accept_is_drawn(sys.argv[1])) else 1)
