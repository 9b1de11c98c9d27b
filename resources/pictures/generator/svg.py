"""Small builders for the SVG the pictures are made of.

Only SVG Tiny 1.2 features are used (paths, basic shapes, linear and radial gradients, opacity,
text), so that the program's own SVG renderer draws every picture exactly as a browser does.
"""

import os
from xml.sax.saxutils import escape

from palette import FONT_FAMILY

_FONT_FOLDER = "/usr/share/fonts/truetype/open-sans"


def num(value):
    """A coordinate written without needless digits."""
    text = f"{value:.2f}".rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def document(width, height, title, body, defs=""):
    defs_block = f"  <defs>\n{defs}  </defs>\n" if defs else ""
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
        f'width="{width}" height="{height}" viewBox="0 0 {width} {height}">\n'
        f"  <title>{escape(title)}</title>\n"
        f"{defs_block}{body}</svg>\n"
    )


def linear_gradient(gradient_id, stops, x1=0, y1=0, x2=1, y2=0):
    """stops: (offset, colour) or (offset, colour, opacity); coordinates relative to the shape."""
    lines = [
        f'    <linearGradient id="{gradient_id}" x1="{num(x1)}" y1="{num(y1)}" '
        f'x2="{num(x2)}" y2="{num(y2)}">\n'
    ]
    lines += [_stop(stop) for stop in stops]
    lines.append("    </linearGradient>\n")
    return "".join(lines)


def radial_gradient(gradient_id, stops, cx=0.5, cy=0.5, r=0.5):
    lines = [f'    <radialGradient id="{gradient_id}" cx="{num(cx)}" cy="{num(cy)}" r="{num(r)}">\n']
    lines += [_stop(stop) for stop in stops]
    lines.append("    </radialGradient>\n")
    return "".join(lines)


def _stop(stop):
    offset, colour, *opacity = stop
    extra = f' stop-opacity="{num(opacity[0])}"' if opacity else ""
    return f'      <stop offset="{num(offset)}" stop-color="{colour}"{extra}/>\n'


def group(content, x=0, y=0, scale=1, opacity=None):
    transform = f"translate({num(x)} {num(y)})"
    if scale != 1:
        transform += f" scale({num(scale)})"
    extra = f' opacity="{num(opacity)}"' if opacity is not None else ""
    return f'<g transform="{transform}"{extra}>\n{content}</g>\n'


class Font:
    """The two faces the program embeds, with their metrics for fitting text."""

    def __init__(self):
        from fontmetrics import FontMetrics

        self.regular = FontMetrics(os.path.join(_FONT_FOLDER, "OpenSans-Regular.ttf"))
        self.bold = FontMetrics(os.path.join(_FONT_FOLDER, "OpenSans-Bold.ttf"))

    def metrics(self, bold):
        return self.bold if bold else self.regular

    def wrap(self, text, size, bold, max_width):
        """Greedy word wrap; explicit line breaks in text are kept. Returns the lines."""
        metrics = self.metrics(bold)
        lines = []
        for paragraph in text.split("\n"):
            line = ""
            for word in paragraph.split():
                candidate = f"{line} {word}" if line else word
                if line and metrics.width(candidate, size) > max_width:
                    lines.append(line)
                    line = word
                else:
                    line = candidate
            lines.append(line)
        return lines

    def fit(self, text, bold, max_width, max_lines, sizes, fewer_lines_first=False):
        """The largest size of sizes at which text wraps into max_lines lines of max_width.

        fewer_lines_first: a smaller size on fewer lines beats a larger one on more (headlines).
        Returns (size, lines). A text that fits at no size is an error of the text, not of the
        picture: the generator stops and names it.
        """
        line_limits = range(1, max_lines + 1) if fewer_lines_first else [max_lines]
        for limit in line_limits:
            for size in sizes:
                lines = self.wrap(text, size, bold, max_width)
                widest = max(self.metrics(bold).width(line, size) for line in lines)
                if len(lines) <= limit and widest <= max_width:
                    return size, self._balanced(text, size, bold, max_width, len(lines))
        raise ValueError(f"text does not fit {max_lines} line(s) of {max_width} px: {text!r}")

    def _balanced(self, text, size, bold, max_width, count):
        """The same number of lines, wrapped at the narrowest width that keeps it: the lines come
        out of even length instead of a full paragraph ending in a lone word."""
        low, high = max_width / count, max_width
        while high - low > 1:
            middle = (low + high) / 2
            if len(self.wrap(text, size, bold, middle)) <= count:
                high = middle
            else:
                low = middle
        return self.wrap(text, size, bold, high)


def text_line(text, x, y, size, colour, bold=False, anchor="start", opacity=None):
    weight = ' font-weight="bold"' if bold else ""
    anchor_attr = f' text-anchor="{anchor}"' if anchor != "start" else ""
    extra = f' fill-opacity="{num(opacity)}"' if opacity is not None else ""
    return (
        f'<text x="{num(x)}" y="{num(y)}" font-family="{FONT_FAMILY}" font-size="{num(size)}"'
        f'{weight}{anchor_attr} fill="{colour}"{extra}>{escape(text)}</text>\n'
    )
