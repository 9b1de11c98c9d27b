"""The colours and type of the ZAVRO pictures: deep blue and teal, one warm accent, soft greys."""

NAVY = "#0B2A4A"  # deepest blue: strokes, headings on light ground
BLUE = "#15507E"  # brand blue
TEAL = "#108A8C"  # brand teal
TEAL_BRIGHT = "#3FBDB9"  # teal highlights on dark ground
MIST = "#E7F3F4"  # pale teal: illustration discs
HAZE = "#F4F8FA"  # near-white ground
LINE = "#D5E1E8"  # hairlines, inactive marks
INK = "#14283C"  # body text on light ground
SLATE = "#556A7E"  # secondary text
ACCENT = "#F2A93B"  # the single warm accent
WHITE = "#FFFFFF"

FONT_FAMILY = "Open Sans"
