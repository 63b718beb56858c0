#!/usr/bin/env python3
"""Derives one face of the UI's own family "NOLQ Panel Cn" from a freely licensed condensed face.

The UI's layout is tuned to faces whose (ascender - descender) / em is 1.371 (regular) and
1.412 (bold); JUCE scales glyphs by that sum, so the source face's vertical metrics are
replaced to keep text at the size the layout expects. The face is subset to the characters
the UI draws, renamed and scaled to 1000 units per em, and its pair kerning is copied into a
"kern" table, which is what JUCE's FreeType faces read. Runs at build time with fontTools.

usage: derive_faces.py STYLE OUTPUT SOURCE [SOURCE...]   (the first SOURCE that exists is used)
"""

import os
import sys

from fontTools import subset
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

FAMILY = "NOLQ Panel Cn"
UNITS_PER_EM = 1000
FIXED_TIMESTAMP = 3786825600  # 2024-01-01, so that every build writes the same bytes

# (ascender, descender, weight class, OS/2 fsSelection style bit, head.macStyle)
STYLES = {
    "Regular": (1089, -282, 400, 1 << 6, 0),
    "Bold": (1105, -307, 700, 1 << 5, 1),
}

CHARACTERS = (list(range(0x20, 0x7F)) + list(range(0xA0, 0x100))
              + [0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x2192, 0x2212])

RIGHT_ARROW = 0x2192
MINUS = 0x2212


def unicode_cmaps(font):
    return [table for table in font["cmap"].tables if table.isUnicode()]


def scale_to_em(font):
    if font["head"].unitsPerEm == UNITS_PER_EM:
        return
    from fontTools.ttLib.scaleUpem import scale_upem
    scale_upem(font, UNITS_PER_EM)


def add_right_arrow(font):
    """Draws U+2192 from the face's own minus sign when the source face lacks it."""
    cmap = font.getBestCmap()
    if RIGHT_ARROW in cmap:
        return
    glyf = font["glyf"]
    minus_name = cmap.get(MINUS, cmap[ord("-")])
    minus = glyf[minus_name]
    minus.recalcBounds(glyf)
    advance, lsb = font["hmtx"][minus_name]

    thickness = minus.yMax - minus.yMin
    centre = (minus.yMax + minus.yMin) / 2
    new_advance = round(advance * 1.55)
    left = lsb
    right = new_advance - lsb
    head_length = round((right - left) * 0.36)
    head_half = round(max(thickness * 2.4, (right - left) * 0.24))
    half = thickness / 2

    pen = TTGlyphPen(None)
    points = [(left, centre - half), (left, centre + half), (right - head_length, centre + half),
              (right - head_length, centre + head_half), (right, centre),
              (right - head_length, centre - head_half), (right - head_length, centre - half)]
    pen.moveTo(tuple(round(v) for v in points[0]))
    for point in points[1:]:
        pen.lineTo(tuple(round(v) for v in point))
    pen.closePath()

    name = "uni2192"
    glyf[name] = pen.glyph()
    font.setGlyphOrder(glyf.glyphOrder)
    font["hmtx"][name] = (new_advance, left)
    for table in unicode_cmaps(font):
        table.cmap[RIGHT_ARROW] = name


def subset_to_ui(font):
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.hinting = False
    options.notdef_outline = True
    options.glyph_names = False
    options.drop_tables += ["FFTM", "MATH", "DSIG", "LTSH", "VDMX", "hdmx", "gasp"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=CHARACTERS)
    subsetter.subset(font)
    for tag in ("GDEF",):
        if tag in font and "GPOS" not in font and "GSUB" not in font:
            del font[tag]


def add_legacy_kerning(font):
    """Copies the face's pair kerning into a "kern" table, the only kerning JUCE's FreeType faces read.

    The first subtable of the kern feature that covers a left glyph decides its pairs, as in OpenType;
    only glyphs the cmap maps take part, since JUCE kerns by character.
    """
    if "GPOS" not in font or "kern" in font:
        return
    gpos = font["GPOS"].table
    if not gpos.FeatureList or not gpos.LookupList:
        return
    lookup_indices = sorted({index for record in gpos.FeatureList.FeatureRecord if record.FeatureTag == "kern"
                             for index in record.Feature.LookupListIndex})
    glyphs = sorted(set(font.getBestCmap().values()))
    mapped = set(glyphs)
    decided = set()
    pairs = {}

    def x_advance(value):
        return getattr(value, "XAdvance", 0) or 0 if value is not None else 0

    for index in lookup_indices:
        lookup = gpos.LookupList.Lookup[index]
        for subtable in lookup.SubTable:
            lookup_type = lookup.LookupType
            if lookup_type == 9:
                lookup_type, subtable = subtable.ExtensionLookupType, subtable.ExtSubTable
            if lookup_type != 2:
                continue
            for position, left in enumerate(subtable.Coverage.glyphs):
                if left not in mapped or left in decided:
                    continue
                if subtable.Format == 1:
                    for record in subtable.PairSet[position].PairValueRecord:
                        if record.SecondGlyph in mapped:
                            pairs.setdefault((left, record.SecondGlyph), x_advance(record.Value1))
                elif subtable.Format == 2:
                    first_class = subtable.ClassDef1.classDefs.get(left, 0)
                    second_classes = subtable.ClassDef2.classDefs
                    row = subtable.Class1Record[first_class].Class2Record
                    for right in glyphs:
                        pairs.setdefault((left, right), x_advance(row[second_classes.get(right, 0)].Value1))
                    decided.add(left)

    kerning = {pair: value for pair, value in pairs.items() if value}
    if not kerning:
        return
    most_pairs = (0xFFFF - 14) // 6  # one format 0 subtable
    if len(kerning) > most_pairs:
        kept = sorted(kerning.items(), key=lambda item: -abs(item[1]))[:most_pairs]
        kerning = dict(kept)

    from fontTools.ttLib import newTable
    from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0
    table = newTable("kern")
    table.version = 0
    subtable = KernTable_format_0()
    subtable.version = 0
    subtable.coverage = 1
    subtable.kernTable = kerning
    table.kernTables = [subtable]
    font["kern"] = table


def set_metrics(font, style):
    ascender, descender, weight, style_bit, mac_style = STYLES[style]
    hhea = font["hhea"]
    hhea.ascent, hhea.descent, hhea.lineGap = ascender, descender, 0
    os2 = font["OS/2"]
    os2.sTypoAscender, os2.sTypoDescender, os2.sTypoLineGap = ascender, descender, 0
    os2.usWinAscent, os2.usWinDescent = ascender, -descender
    os2.usWeightClass = weight
    os2.usWidthClass = 3
    use_typo_metrics = 1 << 7
    os2.fsSelection = style_bit | (use_typo_metrics if os2.version >= 4 else 0)
    head = font["head"]
    head.macStyle = mac_style
    head.created = head.modified = FIXED_TIMESTAMP


def rename(font, style, source_name):
    name = font["name"]
    copyright_text = name.getDebugName(0) or ""
    licence = name.getDebugName(13) or ""
    licence_url = name.getDebugName(14) or ""
    version = name.getDebugName(5) or ""
    name.names = []
    records = {
        0: copyright_text,
        1: FAMILY,
        2: style,
        3: f"{FAMILY} {style}; derived from {source_name}",
        4: f"{FAMILY} {style}",
        5: f"Version 1.000; derived from {source_name} {version}".strip(),
        6: f"{FAMILY.replace(' ', '')}-{style}",
        10: f"{source_name} subset to the characters of the NOLQ Audio user interface, "
            "renamed, scaled to 1000 units per em and given new vertical metrics.",
        13: licence,
        14: licence_url,
    }
    for name_id, text in records.items():
        if text:
            name.setName(text, name_id, 3, 1, 0x409)


def main(argv):
    if len(argv) < 4 or argv[1] not in STYLES:
        sys.stderr.write(__doc__)
        return 2
    style, output = argv[1], argv[2]
    sources = [path for path in argv[3:] if os.path.isfile(path)]
    if not sources:
        sys.stderr.write(f"derive_faces.py: none of the source faces exists: {' '.join(argv[3:])}\n")
        return 1
    source = sources[0]
    font = TTFont(source, recalcTimestamp=False)
    source_name = font["name"].getDebugName(4) or os.path.basename(source)
    scale_to_em(font)
    add_right_arrow(font)
    subset_to_ui(font)
    add_legacy_kerning(font)
    set_metrics(font, style)
    rename(font, style, source_name)
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    font.save(output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
