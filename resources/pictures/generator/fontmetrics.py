"""Advance widths of a TrueType font, so that the picture texts can be wrapped and fitted.

Reads only what measuring needs (head, hhea, hmtx and a format 4 cmap); kerning is ignored, which
makes a measured line a little wider than the rendered one, never narrower.
"""

import struct


class FontMetrics:
    def __init__(self, path):
        with open(path, "rb") as f:
            self._data = f.read()
        self._tables = self._read_table_directory()
        self.units_per_em = struct.unpack_from(">H", self._data, self._tables["head"] + 18)[0]
        hhea = self._tables["hhea"]
        self.ascender, self.descender = struct.unpack_from(">hh", self._data, hhea + 4)
        number_of_h_metrics = struct.unpack_from(">H", self._data, hhea + 34)[0]
        hmtx = self._tables["hmtx"]
        self._advances = [
            struct.unpack_from(">H", self._data, hmtx + 4 * i)[0] for i in range(number_of_h_metrics)
        ]
        self._glyph_of = self._read_cmap()

    def _read_table_directory(self):
        count = struct.unpack_from(">H", self._data, 4)[0]
        tables = {}
        for i in range(count):
            tag, _checksum, offset, _length = struct.unpack_from(">4sIII", self._data, 12 + 16 * i)
            tables[tag.decode("ascii")] = offset
        return tables

    def _read_cmap(self):
        cmap = self._tables["cmap"]
        count = struct.unpack_from(">H", self._data, cmap + 2)[0]
        for i in range(count):
            platform, encoding, offset = struct.unpack_from(">HHI", self._data, cmap + 4 + 8 * i)
            if (platform, encoding) in ((3, 1), (0, 3)):
                sub = cmap + offset
                if struct.unpack_from(">H", self._data, sub)[0] == 4:
                    return self._read_format4(sub)
        raise ValueError("the font has no Unicode BMP character map")

    def _read_format4(self, sub):
        seg_count = struct.unpack_from(">H", self._data, sub + 6)[0] // 2
        ends = sub + 14
        starts = ends + 2 * seg_count + 2
        deltas = starts + 2 * seg_count
        range_offsets = deltas + 2 * seg_count
        glyph_of = {}
        for s in range(seg_count):
            end = struct.unpack_from(">H", self._data, ends + 2 * s)[0]
            start = struct.unpack_from(">H", self._data, starts + 2 * s)[0]
            delta = struct.unpack_from(">h", self._data, deltas + 2 * s)[0]
            range_offset_at = range_offsets + 2 * s
            range_offset = struct.unpack_from(">H", self._data, range_offset_at)[0]
            for code in range(start, end + 1):
                if code == 0xFFFF:
                    continue
                if range_offset == 0:
                    glyph = (code + delta) & 0xFFFF
                else:
                    at = range_offset_at + range_offset + 2 * (code - start)
                    glyph = struct.unpack_from(">H", self._data, at)[0]
                    if glyph:
                        glyph = (glyph + delta) & 0xFFFF
                glyph_of[code] = glyph
        return glyph_of

    def width(self, text, size):
        """Width of text set on one line at the given font size, in the same units as size."""
        units = 0
        for ch in text:
            glyph = self._glyph_of.get(ord(ch), 0)
            units += self._advances[min(glyph, len(self._advances) - 1)]
        return units * size / self.units_per_em

    def covers(self, text):
        return all(ord(ch) in self._glyph_of for ch in text)
