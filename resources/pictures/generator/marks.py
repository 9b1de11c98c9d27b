"""The ZAVRO shield: a shield with a soft two-tone facet and a Z drawn in one rounded stroke.

The mark is drawn in a 100 x 120 box. Every picture takes it from here, so it looks the same
wherever it appears.
"""

from palette import BLUE, NAVY, TEAL, TEAL_BRIGHT, WHITE
from svg import linear_gradient

SHIELD_WIDTH = 100
SHIELD_HEIGHT = 120

# Outline: a gentle peak at the top centre, straight sides, a rounded point at the bottom.
SHIELD_PATH = (
    "M50 3 C64 12 80 16 96 16 L96 52 C96 82 78 104 50 117 C22 104 4 82 4 52 L4 16 C20 16 36 12 50 3 Z"
)
# The right half, lifted slightly to give the mark depth.
SHIELD_FACET_PATH = "M50 3 C64 12 80 16 96 16 L96 52 C96 82 78 104 50 117 Z"
# The Z: top bar, diagonal, bottom bar.
MONOGRAM_PATH = "M32 38 L68 38 L32 80 L68 80"


def defs(prefix):
    """Gradients the mark uses; prefix keeps the ids unique within one picture."""
    return linear_gradient(
        f"{prefix}-shield", [(0, BLUE), (1, TEAL)], x1=0, y1=0, x2=1, y2=1
    ) + linear_gradient(f"{prefix}-shield-light", [(0, WHITE), (1, "#DDF1F1")], x1=0, y1=0, x2=0, y2=1)


def shield(prefix, reversed_colours=False, monogram=True, symbol=None):
    """The mark in its 100 x 120 box.

    reversed_colours: a light shield with a blue Z, for dark ground.
    monogram: False leaves the shield plain, for illustrations that put their own sign on it.
    symbol: SVG drawn on the shield in place of the Z (in the same box).
    """
    body = f"url(#{prefix}-shield-light)" if reversed_colours else f"url(#{prefix}-shield)"
    facet_opacity = "0.10" if not reversed_colours else "0.0"
    sign_colour = NAVY if reversed_colours else WHITE
    parts = [
        f'<path d="{SHIELD_PATH}" fill="{body}"/>\n',
        f'<path d="{SHIELD_FACET_PATH}" fill="{WHITE}" fill-opacity="{facet_opacity}"/>\n'
        if not reversed_colours
        else f'<path d="{SHIELD_FACET_PATH}" fill="{TEAL_BRIGHT}" fill-opacity="0.12"/>\n',
    ]
    if symbol is not None:
        parts.append(symbol)
    elif monogram:
        parts.append(
            f'<path d="{MONOGRAM_PATH}" fill="none" stroke="{sign_colour}" stroke-width="10" '
            'stroke-linecap="round" stroke-linejoin="round"/>\n'
        )
    return "".join(parts)
