"""Flat illustrations in one style: navy outlines, brand blue and teal fills, amber for the one
thing that asks for attention. Each is drawn in a square box whose side it names.
"""

import math

import marks
from palette import ACCENT, BLUE, LINE, MIST, NAVY, TEAL, WHITE
from svg import group, num

SLIDE_BOX = 120  # the slideshow illustrations
ROUND = 'stroke-linecap="round" stroke-linejoin="round"'


def _arc_point(cx, cy, r, degrees):
    a = math.radians(degrees)
    return cx + r * math.cos(a), cy + r * math.sin(a)


def _arrow_arc(cx, cy, r, start, end, colour, width):
    """A clockwise arc from start to end degrees with an arrowhead at its end."""
    x1, y1 = _arc_point(cx, cy, r, start)
    x2, y2 = _arc_point(cx, cy, r, end)
    large = 1 if (end - start) % 360 > 180 else 0
    # The head points along the arc's direction of travel at its end.
    a = math.radians(end)
    tx, ty = -math.sin(a), math.cos(a)  # tangent, clockwise
    nx, ny = math.cos(a), math.sin(a)  # outward normal
    head = width * 1.7
    tip = (x2 + tx * head, y2 + ty * head)
    left = (x2 + nx * head, y2 + ny * head)
    right = (x2 - nx * head, y2 - ny * head)
    return (
        f'<path d="M{num(x1)} {num(y1)} A{num(r)} {num(r)} 0 {large} 1 {num(x2)} {num(y2)}" '
        f'fill="none" stroke="{colour}" stroke-width="{num(width)}" stroke-linecap="round"/>\n'
        f'<path d="M{num(left[0])} {num(left[1])} L{num(tip[0])} {num(tip[1])} '
        f'L{num(right[0])} {num(right[1])} Z" fill="{colour}" stroke="{colour}" '
        f'stroke-width="{num(width * 0.5)}" stroke-linejoin="round"/>\n'
    )


def _sparkle(x, y, size, colour):
    s = size
    c = size * 0.22
    return (
        f'<path d="M{num(x)} {num(y - s)} C{num(x + c)} {num(y - c)} {num(x + c)} {num(y - c)} {num(x + s)} {num(y)} '
        f"C{num(x + c)} {num(y + c)} {num(x + c)} {num(y + c)} {num(x)} {num(y + s)} "
        f"C{num(x - c)} {num(y + c)} {num(x - c)} {num(y + c)} {num(x - s)} {num(y)} "
        f'C{num(x - c)} {num(y - c)} {num(x - c)} {num(y - c)} {num(x)} {num(y - s)} Z" fill="{colour}"/>\n'
    )


def _white_sign(path, width=11):
    return f'<path d="{path}" fill="none" stroke="{WHITE}" stroke-width="{width}" {ROUND}/>\n'


CHECK_ON_SHIELD = _white_sign("M30 60 L45 75 L71 46")


def badge(cx, cy, r, colour, sign):
    """A round badge with a white ring; sign is drawn in coordinates centred on the badge."""
    return (
        f'<circle cx="{num(cx)}" cy="{num(cy)}" r="{num(r + 4)}" fill="{WHITE}"/>\n'
        f'<circle cx="{num(cx)}" cy="{num(cy)}" r="{num(r)}" fill="{colour}"/>\n'
        + group(sign, cx, cy)
    )


def up_arrow_sign(r):
    h = r * 0.5
    return (
        f'<path d="M0 {num(h)} L0 {num(-h)} M{num(-h * 0.8)} {num(-h * 0.1)} L0 {num(-h)} '
        f'L{num(h * 0.8)} {num(-h * 0.1)}" fill="none" stroke="{WHITE}" stroke-width="{num(r * 0.2)}" {ROUND}/>\n'
    )


def exclamation_sign(r):
    h = r * 0.5
    return (
        f'<path d="M0 {num(-h)} L0 {num(h * 0.3)}" stroke="{WHITE}" stroke-width="{num(r * 0.22)}" '
        f'stroke-linecap="round"/>\n'
        f'<circle cx="0" cy="{num(h * 0.85)}" r="{num(r * 0.13)}" fill="{WHITE}"/>\n'
    )


def clock_sign(r):
    h = r * 0.55
    return (
        f'<path d="M0 {num(-h)} L0 0 L{num(h * 0.75)} {num(h * 0.45)}" fill="none" stroke="{WHITE}" '
        f'stroke-width="{num(r * 0.18)}" {ROUND}/>\n'
    )


# --- the six benefits of the slideshow ---------------------------------------------------------


def real_time_protection(prefix):
    pulse = _white_sign("M16 62 L35 62 L43 44 L54 80 L63 50 L69 62 L84 62", width=8)
    return group(marks.shield(prefix, symbol=pulse), 18, 10, 0.84) + (
        f'<circle cx="98" cy="24" r="11" fill="{WHITE}"/>\n<circle cx="98" cy="24" r="7.5" fill="{ACCENT}"/>\n'
    )


def automatic_updates(prefix):
    return (
        _arrow_arc(60, 60, 48, 200, 330, TEAL, 7)
        + _arrow_arc(60, 60, 48, 20, 150, TEAL, 7)
        + group(marks.shield(prefix), 33, 28, 0.54)
    )


def scheduled_scans(prefix):
    header = "M24 24 H88 A10 10 0 0 1 98 34 V46 H14 V34 A10 10 0 0 1 24 24 Z"
    cells = []
    for row in range(3):
        for col in range(4):
            x = 24 + col * 17
            y = 55 + row * 13
            colour = TEAL if (row, col) == (1, 1) else LINE
            cells.append(f'<rect x="{x}" y="{y}" width="11" height="8" rx="2.5" fill="{colour}"/>\n')
    return (
        f'<rect x="14" y="24" width="84" height="76" rx="10" fill="{WHITE}" stroke="{NAVY}" stroke-width="4"/>\n'
        f'<path d="{header}" fill="{BLUE}" stroke="{NAVY}" stroke-width="4" stroke-linejoin="round"/>\n'
        f'<rect x="33" y="14" width="7" height="18" rx="3.5" fill="{NAVY}"/>\n'
        f'<rect x="72" y="14" width="7" height="18" rx="3.5" fill="{NAVY}"/>\n'
        + "".join(cells)
        + badge(94, 92, 20, ACCENT, clock_sign(20))
    )


def email_scanning(prefix):
    halo = f'<path d="{marks.SHIELD_PATH}" fill="{WHITE}" stroke="{WHITE}" stroke-width="18" stroke-linejoin="round"/>\n'
    return (
        f'<rect x="8" y="26" width="86" height="62" rx="9" fill="{WHITE}" stroke="{NAVY}" stroke-width="4"/>\n'
        f'<path d="M13 33 L51 61 L89 33" fill="none" stroke="{NAVY}" stroke-width="4" {ROUND}/>\n'
        f'<path d="M13 82 L40 58 M89 82 L62 58" fill="none" stroke="{LINE}" stroke-width="3" {ROUND}/>\n'
        + group(halo + marks.shield(prefix, symbol=CHECK_ON_SHIELD), 72, 58, 0.40)
    )


def firewall(prefix):
    """A brick wall that an incoming arrow cannot pass."""
    bricks = []
    left, right, top, height, gap = 36, 112, 20, 14, 3
    full = (right - left - gap) / 2
    half = (full - gap) / 2
    for row in range(5):
        y = top + row * (height + gap)
        if row % 2 == 0:
            spans = [(left, full), (left + full + gap, full)]
        else:
            spans = [(left, half), (left + half + gap, full), (left + half + full + 2 * gap, half)]
        for x, w in spans:
            bricks.append(
                f'<rect x="{num(x)}" y="{num(y)}" width="{num(w)}" height="{height}" rx="3" fill="{BLUE}"/>\n'
            )
    stopped = (
        f'<path d="M4 62 L24 62 M15 52 L25 62 L15 72" fill="none" stroke="{ACCENT}" stroke-width="6" {ROUND}/>\n'
        f'<path d="M29 47 L33 42 M29 77 L33 82" fill="none" stroke="{ACCENT}" stroke-width="3.5" {ROUND}/>\n'
    )
    return "".join(bricks) + stopped


def low_system_impact(prefix):
    cx, cy, r = 60, 80, 46
    needle = _arc_point(cx, cy, r - 12, 212)
    tick_marks = []
    for degrees in (225, 270, 315):
        a = _arc_point(cx, cy, r - 16, degrees)
        b = _arc_point(cx, cy, r - 22, degrees)
        tick_marks.append(
            f'<path d="M{num(a[0])} {num(a[1])} L{num(b[0])} {num(b[1])}" stroke="{LINE}" stroke-width="3" '
            'stroke-linecap="round"/>\n'
        )
    start = _arc_point(cx, cy, r, 180)
    end = _arc_point(cx, cy, r, 360)
    low = _arc_point(cx, cy, r, 230)
    return (
        f'<path d="M{num(start[0])} {num(start[1])} A{r} {r} 0 0 1 {num(end[0])} {num(end[1])}" fill="none" '
        f'stroke="{LINE}" stroke-width="13" stroke-linecap="round"/>\n'
        f'<path d="M{num(start[0])} {num(start[1])} A{r} {r} 0 0 1 {num(low[0])} {num(low[1])}" fill="none" '
        f'stroke="{TEAL}" stroke-width="13" stroke-linecap="round"/>\n'
        + "".join(tick_marks)
        + f'<path d="M{cx} {cy} L{num(needle[0])} {num(needle[1])}" stroke="{ACCENT}" stroke-width="6" '
        'stroke-linecap="round"/>\n'
        f'<circle cx="{cx}" cy="{cy}" r="9" fill="{NAVY}"/>\n<circle cx="{cx}" cy="{cy}" r="3" fill="{WHITE}"/>\n'
    )


SLIDES = [
    ("protection", real_time_protection),
    ("updates", automatic_updates),
    ("scans", scheduled_scans),
    ("email", email_scanning),
    ("firewall", firewall),
    ("impact", low_system_impact),
]


# --- the pictures of the closing pages (170 x 170) and the notice picture (184 x 184) ------------


def restart_computer(prefix):
    return (
        f'<rect x="30" y="40" width="110" height="74" rx="9" fill="{WHITE}" stroke="{NAVY}" stroke-width="5"/>\n'
        f'<rect x="39" y="49" width="92" height="56" rx="3" fill="{MIST}"/>\n'
        f'<path d="M76 114 L72 128 H98 L94 114 Z" fill="{NAVY}"/>\n'
        f'<rect x="60" y="126" width="50" height="7" rx="3.5" fill="{NAVY}"/>\n'
        + _arrow_arc(85, 77, 17, 320, 250 + 360, TEAL, 5)
    )


def installed(prefix):
    return (
        group(marks.shield(prefix, symbol=CHECK_ON_SHIELD), 35, 22, 1.0)
        + _sparkle(140, 42, 11, ACCENT)
        + _sparkle(28, 122, 8, ACCENT)
        + _sparkle(146, 128, 6, TEAL)
    )


def problem(prefix):
    return group(marks.shield(prefix), 30, 20, 0.95) + badge(121, 118, 24, ACCENT, exclamation_sign(24))


def checklist(prefix):
    rows = []
    for i, state in enumerate(("done", "done", "attention")):
        y = 70 + i * 32
        if state == "done":
            rows.append(
                f'<rect x="58" y="{y - 10}" width="20" height="20" rx="5" fill="{TEAL}"/>\n'
                f'<path d="M62 {y} L66.5 {y + 4.5} L74 {y - 4}" fill="none" stroke="{WHITE}" stroke-width="3" {ROUND}/>\n'
            )
        else:
            rows.append(f'<circle cx="68" cy="{y}" r="10" fill="{ACCENT}"/>\n')
            rows.append(group(exclamation_sign(10), 68, y))
        rows.append(f'<rect x="88" y="{y - 4}" width="40" height="8" rx="4" fill="{LINE}"/>\n')
    return (
        f'<rect x="42" y="32" width="100" height="126" rx="10" fill="{WHITE}" stroke="{NAVY}" stroke-width="5"/>\n'
        f'<rect x="70" y="22" width="44" height="20" rx="6" fill="{BLUE}"/>\n' + "".join(rows)
    )


def update_available(prefix):
    return group(marks.shield(prefix, reversed_colours=True), 0, 0, 1.0) + badge(
        88, 96, 22, ACCENT, up_arrow_sign(22)
    )
