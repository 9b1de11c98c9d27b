"""The pictures themselves: each function returns one finished SVG document."""

import illustrations as art
import marks
from palette import ACCENT, BLUE, HAZE, LINE, MIST, NAVY, SLATE, TEAL, WHITE
from svg import document, group, linear_gradient, num, radial_gradient, text_line

# --- shared grounds ------------------------------------------------------------------------------


def _dark_ground(width, height):
    """The deep blue to teal band of the welcome and update pictures, with quiet rings."""
    defs = linear_gradient("ground", [(0, NAVY), (0.55, BLUE), (1, TEAL)], x1=0, y1=0, x2=1, y2=0.6)
    defs += radial_gradient("glow", [(0, WHITE, 0.16), (1, WHITE, 0)])
    ring_x, ring_y = width - 70, height / 2
    body = f'<rect width="{width}" height="{height}" fill="url(#ground)"/>\n'
    body += (
        f'<ellipse cx="{num(width * 0.78)}" cy="{num(height * 0.2)}" rx="{num(width * 0.35)}" '
        f'ry="{num(height * 0.9)}" fill="url(#glow)"/>\n'
    )
    for i, r in enumerate(range(46, 420, 44)):
        opacity = 0.11 - i * 0.009
        if opacity <= 0.02:
            break
        body += (
            f'<circle cx="{num(ring_x)}" cy="{num(ring_y)}" r="{r}" fill="none" stroke="{WHITE}" '
            f'stroke-opacity="{num(opacity)}" stroke-width="1.5"/>\n'
        )
    return defs, body


def _disc(cx, cy, r, gradient_id):
    """The soft disc behind an illustration on light ground."""
    defs = radial_gradient(gradient_id, [(0, WHITE), (0.55, MIST), (1, "#D9ECEE")], cx=0.4, cy=0.35, r=0.75)
    body = (
        f'<circle cx="{num(cx)}" cy="{num(cy)}" r="{num(r + 9)}" fill="none" stroke="{MIST}" stroke-width="2"/>\n'
        f'<circle cx="{num(cx)}" cy="{num(cy)}" r="{num(r)}" fill="url(#{gradient_id})"/>\n'
    )
    return defs, body


def _text_block(font, title, text, x, width, title_sizes, text_sizes, title_lines, text_lines, colours):
    """Title and text fitted to width; returns (height, draw(top) -> svg)."""
    title_size, titles = font.fit(title, True, width, title_lines, title_sizes, fewer_lines_first=True)
    text_size, texts = font.fit(text, False, width, text_lines, text_sizes)
    title_step = round(title_size * 1.25, 1)
    text_step = round(text_size * 1.5, 1)
    gap = 10
    # Line boxes: the first baseline sits one cap height (about 0.72 em) below the top.
    height = title_size * 0.72 + title_step * (len(titles) - 1) + gap + text_step * len(texts)

    def draw(top):
        title_colour, text_colour, text_opacity = colours
        out = ""
        y = top + title_size * 0.72
        for line in titles:
            out += text_line(line, x, y, title_size, title_colour, bold=True)
            y += title_step
        y += gap - title_step + text_step
        for line in texts:
            out += text_line(line, x, y, text_size, text_colour, opacity=text_opacity)
            y += text_step
        return out

    return height, draw


# --- per-language pictures -----------------------------------------------------------------------


def welcome(font, texts):
    width, height = 675, 150
    defs, body = _dark_ground(width, height)
    defs += marks.defs("mark")
    body += group(marks.shield("mark", reversed_colours=True), 46, 26, 0.82)
    x = 156
    tagline_size, taglines = font.fit(texts["welcome.tagline"], False, 440, 2, [18, 17, 16, 15])
    step = round(tagline_size * 1.4, 1)
    block = 40 * 0.72 + 14 + 4 + 14 + tagline_size * 0.72 + step * (len(taglines) - 1)
    top = (height - block) / 2
    y = top + 40 * 0.72
    body += text_line("ZAVRO", x - 2, y, 40, WHITE, bold=True)
    y += 14
    body += f'<rect x="{x}" y="{num(y)}" width="34" height="4" rx="2" fill="{ACCENT}"/>\n'
    y += 4 + 14 + tagline_size * 0.72
    for line in taglines:
        body += text_line(line, x, y, tagline_size, WHITE, opacity=0.9)
        y += step
    return document(width, height, "ZAVRO - " + texts["welcome.tagline"], body, defs)


def slide(font, texts, index, key, illustration):
    width, height = 675, 200
    defs = linear_gradient("ground", [(0, WHITE), (1, HAZE)], x1=0, y1=0, x2=0, y2=1)
    defs += marks.defs("mark")
    disc_defs, disc = _disc(112, 100, 76, "disc")
    defs += disc_defs
    body = f'<rect width="{width}" height="{height}" fill="url(#ground)"/>\n' + disc
    body += group(illustration("mark"), 52, 40)
    x = 232
    block_height, draw = _text_block(
        font,
        texts[f"slide.{key}.title"],
        texts[f"slide.{key}.text"],
        x,
        415,
        [25, 24, 23, 22, 21],
        [15, 14.5, 14, 13.5, 13],
        2,
        3,
        (NAVY, SLATE, None),
    )
    dots_gap, dot = 16, 8
    top = (height - (block_height + dots_gap + dot)) / 2
    body += draw(top)
    # Where the slideshow stands: the current slide is a short teal bar, the others grey dots.
    y = top + block_height + dots_gap
    dot_x = x
    for i in range(6):
        if i == index:
            body += f'<rect x="{num(dot_x)}" y="{num(y)}" width="22" height="{dot}" rx="4" fill="{TEAL}"/>\n'
            dot_x += 22 + 8
        else:
            body += f'<circle cx="{num(dot_x + 4)}" cy="{num(y + 4)}" r="4" fill="{LINE}"/>\n'
            dot_x += dot + 8
    return document(width, height, texts[f"slide.{key}.title"], body, defs)


def update(font, texts):
    width, height = 675, 200
    defs, body = _dark_ground(width, height)
    defs += marks.defs("mark")
    body += group(art.update_available("mark"), 62, 36, 1.0)
    block_height, draw = _text_block(
        font,
        texts["update.title"],
        texts["update.text"],
        214,
        420,
        [26, 25, 24, 23, 22],
        [15, 14.5, 14, 13.5],
        2,
        3,
        (WHITE, WHITE, 0.88),
    )
    body += draw((height - block_height) / 2)
    return document(width, height, texts["update.title"], body, defs)


# --- pictures shared by all languages ------------------------------------------------------------


def background(font, edition):
    """The page ground: white where the pages draw their texts, a brand line along the top with the
    edition's name under its right end, a tinted footer band for the buttons and links, and the
    faint shield rising behind it as the only ornament.
    """
    width, height, footer = 675, 525, 460
    full = edition.startswith("Torvane")
    # The full edition ends its line in a crisp amber segment; the basic one runs into teal.
    brand = [(0, NAVY), (0.6, BLUE), (1, TEAL)] if not full else [(0, NAVY), (0.8, BLUE), (0.8, ACCENT), (1, ACCENT)]
    defs = linear_gradient("brand", brand)
    defs += linear_gradient("footer", [(0, HAZE), (1, "#EDF3F6")], x1=0, y1=0, x2=0, y2=1)
    defs += marks.defs("mark")
    body = f'<rect width="{width}" height="{height}" fill="{WHITE}"/>\n'
    body += group(f'<path d="{marks.SHIELD_PATH}" fill="{MIST}"/>\n', 500, 250, 2.0, opacity=0.4)
    body += f'<rect y="{footer}" width="{width}" height="{height - footer}" fill="url(#footer)"/>\n'
    body += f'<rect y="{footer}" width="{width}" height="1" fill="{LINE}"/>\n'
    body += f'<rect width="{width}" height="4" fill="url(#brand)"/>\n'
    # The edition's name, right-aligned under the brand line: the mark, "ZAVRO" bold, the edition.
    size, right, baseline = 11, 645, 19
    edition_width = font.regular.width(" " + edition, size)
    name_width = font.bold.width("ZAVRO", size)
    x = right - edition_width - name_width
    body += group(marks.shield("mark"), x - 15, baseline - 11, 0.1)
    body += text_line("ZAVRO", x, baseline, size, NAVY, bold=True)
    body += text_line(edition, x + name_width + font.regular.width(" ", size), baseline, size, SLATE)
    return document(width, height, f"ZAVRO {edition}", body, defs)


def _spot(size, illustration, gradient_id="disc"):
    defs, body = _disc(size / 2, size / 2, size / 2 - 10, gradient_id)
    defs += marks.defs("mark")
    return defs, body + group(illustration("mark"), 0, 0, size / 170)


def spot_picture(title, illustration, size=170):
    defs, body = _spot(size, illustration)
    return document(size, size, title, body, defs)


def notice_picture():
    size = 184
    defs, body = _disc(size / 2, size / 2, size / 2 - 10, "disc")
    body += group(art.checklist("mark"), 16, 14, 0.82)
    return document(size, size, "Before continuing", body, defs)


def application_icon():
    defs = marks.defs("mark")
    body = group(marks.shield("mark"), 28, 8, 2.0)
    return document(256, 256, "ZAVRO", body, defs)


def browse_button():
    folder = (
        "M1.5 4 A1.5 1.5 0 0 1 3 2.5 H6.2 L7.7 4.5 H13 A1.5 1.5 0 0 1 14.5 6 V12 "
        "A1.5 1.5 0 0 1 13 13.5 H3 A1.5 1.5 0 0 1 1.5 12 Z"
    )
    body = (
        f'<path d="{folder}" fill="{ACCENT}" stroke="#B87712" stroke-width="1" stroke-linejoin="round"/>\n'
        f'<path d="M1.5 6.5 H14.5" stroke="#B87712" stroke-width="1"/>\n'
    )
    return document(16, 16, "Choose a different installation folder", body)


def revert_button():
    body = (
        f'<path d="M5.5 2.5 L2.5 5.5 L5.5 8.5" fill="none" stroke="{TEAL}" stroke-width="1.8" '
        'stroke-linecap="round" stroke-linejoin="round"/>\n'
        f'<path d="M3 5.5 H9.5 A3.75 3.75 0 0 1 9.5 13 H5.5" fill="none" stroke="{TEAL}" stroke-width="1.8" '
        'stroke-linecap="round" stroke-linejoin="round"/>\n'
    )
    return document(16, 16, "Revert to original installation folder", body)
