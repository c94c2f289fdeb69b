#!/usr/bin/env python3
"""Writes the tool bar icons of the HTML editor and the colour picker as SVG files into resources/Icons/Editor/.

Flat dark pictograms on a transparent ground, with one accent colour; the letters use DejaVu Sans, which
the program's packages install. Run it after changing a pictogram; the SVG files are committed.
"""
import os
import sys

INK = '#37474f'
ACCENT = '#1e88e5'
RED = '#e53935'
S = f'fill="none" stroke="{INK}" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"'
A = f'fill="none" stroke="{ACCENT}" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"'
X = f'fill="none" stroke="{RED}" stroke-width="2" stroke-linecap="round"'
F = f'fill="{INK}" stroke="none"'
FA = f'fill="{ACCENT}" stroke="none"'
DASH = f'fill="none" stroke="{INK}" stroke-width="1.4" stroke-dasharray="2 1.6"'


def letter(text, size=15, weight='bold', style='normal', x=12, y=17, colour=INK):
    return (f'<text x="{x}" y="{y}" font-family="DejaVu Sans" font-size="{size}" font-weight="{weight}" '
            f'font-style="{style}" text-anchor="middle" fill="{colour}">{text}</text>')


def lines(xs, widths, ys=(6, 10, 14, 18)):
    return ''.join(f'<path d="M{x} {y}h{w}" {S}/>' for x, w, y in zip(xs, widths, ys))


CROSS = f'<path d="M16 16l5 5M21 16l-5 5" {X}/>'
GRID = f'<path d="M3 4h18v16H3zM3 9.3h18M3 14.6h18M9 4v16M15 4v16" {S}/>'

ICONS = {
    'ASave': f'<path d="M4 3h13l3 3v15H4z" {S}/><path d="M8 3v5h8V3M8 21v-7h8v7" {S}/>',
    'ACodeEditor': f'<path d="M8 7l-5 5 5 5M16 7l5 5-5 5" {S}/><path d="M14 4l-4 16" {A}/>',
    'ATableVisual': f'<path d="M3 4h18v16H3zM3 12h18M12 4v16" {DASH}/>',
    'ASelectLight': f'<path d="M6 4l11 7-5 1-2 5z" {S}/><path d="M16 16l4 4M19 13h3M13 19v3" {A}/>',
    'ACut': f'<circle cx="7" cy="17" r="3" {S}/><circle cx="17" cy="17" r="3" {S}/>'
            f'<path d="M9 15L17 3M15 15L7 3" {S}/>',
    'ACopy': f'<path d="M8 8h12v13H8z" {S}/><path d="M16 8V3H4v13h4" {S}/>',
    'APasteHTML': f'<path d="M6 5H4v16h16V5h-2" {S}/><path d="M8 3h8v4H8z" {A}/><path d="M8 12h8M8 16h6" {S}/>',
    'APasteText': f'<path d="M6 5H4v16h16V5h-2" {S}/><path d="M8 3h8v4H8z" {A}/>'
                  + letter('T', size=10, y=18),
    'ABold': letter('B', size=16, y=18),
    'AItalic': letter('I', size=16, weight='normal', style='italic', y=18),
    'AUnderline': letter('U', size=14, weight='normal', y=16) + f'<path d="M6 20h12" {A}/>',
    'AJustifyLeft': lines((4, 4, 4, 4), (16, 10, 16, 10)),
    'AJustifyCenter': lines((4, 7, 4, 7), (16, 10, 16, 10)),
    'AJustifyRight': lines((4, 10, 4, 10), (16, 10, 16, 10)),
    'AIndent': lines((4, 11, 11, 4), (16, 9, 9, 16)) + f'<path d="M4 9.5l3 2.5-3 2.5" {A}/>',
    'AOutdent': lines((4, 11, 11, 4), (16, 9, 9, 16)) + f'<path d="M7 9.5l-3 2.5 3 2.5" {A}/>',
    'AInsertOrderedList': letter('1', 6, 'bold', x=5, y=8) + letter('2', 6, 'bold', x=5, y=14)
                          + letter('3', 6, 'bold', x=5, y=20) + lines((9, 9, 9), (12, 12, 12), (6, 12, 18)),
    'AInsertUnorderedList': f'<circle cx="5" cy="6" r="1.6" {FA}/><circle cx="5" cy="12" r="1.6" {FA}/>'
                            f'<circle cx="5" cy="18" r="1.6" {FA}/>' + lines((9, 9, 9), (12, 12, 12), (6, 12, 18)),
    'ALink': f'<path d="M10 14a4 4 0 0 0 5.6 0l3-3a4 4 0 0 0-5.6-5.6l-1 1" {S}/>'
             f'<path d="M14 10a4 4 0 0 0-5.6 0l-3 3a4 4 0 0 0 5.6 5.6l1-1" {A}/>',
    'ALinkFile': f'<path d="M4 3h9l4 4v6M4 3v18h7" {S}/>'
                 f'<path d="M14 18a2.5 2.5 0 0 0 3.5 0l2-2a2.5 2.5 0 0 0-3.5-3.5" {A}/>'
                 f'<path d="M17 15a2.5 2.5 0 0 0-3.5 0l-2 2a2.5 2.5 0 0 0 3.5 3.5" {A}/>',
    'AImageInsert': f'<path d="M3 5h18v14H3z" {S}/><path d="M3 17l5-5 4 4 3-3 6 6" {S}/>'
                    f'<circle cx="16" cy="9" r="1.8" {FA}/>',
    'AImageControl': f'<path d="M3 7h6l2 2h10v11H3z" {S}/><path d="M7 17l3-3 3 3 2-2 3 3" {A}/>',
    'ATableInsert': GRID,
    'AStyleOper': f'<path d="M14 4l6 6-7 7-6-6z" {S}/><path d="M7 11l-3 7 2 2 7-3" {A}/>',
    'AStyleSet': f'<path d="M14 4l6 6-7 7-6-6z" {S}/><path d="M7 11l-3 7 2 2 7-3" {A}/>',
    'AStyleRemove': f'<path d="M11 3l5 5-6 6-5-5z" {S}/><path d="M5 9l-2 5 2 2 5-2" {A}/>' + CROSS,
    'AClassOper': f'<path d="M9 4c-3 0-3 2-3 4s-1 4-3 4c2 0 3 2 3 4s0 4 3 4M15 4c3 0 3 2 3 4s1 4 3 4c-2 0-3 2-3 4'
                  f's0 4-3 4" {S}/><circle cx="12" cy="12" r="1.8" {FA}/>',
    'AClassSetP': letter('.P', 11, y=16) + f'<path d="M4 20h16" {A}/>',
    'AClassSetSpan': letter('.S', 11, y=16) + f'<path d="M4 20h16" {A}/>',
    'AClassSetDiv': letter('.D', 11, y=16) + f'<path d="M4 20h16" {A}/>',
    'AClassRemove': f'<path d="M8 4c-2.5 0-2.5 2-2.5 3.5S4.5 11 3 11c1.5 0 2.5 1.5 2.5 3.5S5.5 18 8 18M14 4c2.5 0 '
                    f'2.5 2 2.5 3.5" {S}/>' + CROSS,
    'AFormat': letter('¶', 17, weight='normal', y=19),
    'AFormatP': letter('¶', 17, weight='normal', y=19),
    'AFormatSpan': letter('ab', 11, weight='normal', y=15) + f'<path d="M4 18h16" {DASH}/>',
    'AFormatDiv': f'<path d="M4 5h16v14H4z" {DASH}/>' + lines((7, 7), (10, 7), (10, 14)),
    'ARemoveTag': f'<path d="M8 6l-5 6 5 6M16 6l5 6-5 6" {S}/><path d="M10 9l4 6M14 9l-4 6" {X}/>',
    'ARemoveTagContent': f'<path d="M6 7h12M9 7V4h6v3M7.5 7l1 13h7l1-13" {S}/><path d="M11 11v6M13 11v6" {A}/>',
    'ATDMergeLeft': GRID + f'<path d="M14 12H6M9 9l-3 3 3 3" {A}/>',
    'ATDMergeRight': GRID + f'<path d="M10 12h8M15 9l3 3-3 3" {A}/>',
    'ATDMergeTop': GRID + f'<path d="M12 16V6M9 9l3-3 3 3" {A}/>',
    'ATDMergeBottom': GRID + f'<path d="M12 8v10M9 15l3 3 3-3" {A}/>',
    'ATDSplitVert': f'<path d="M3 5h18v14H3z" {S}/><path d="M12 5v14" {A}/>',
    'ATDSplitHoriz': f'<path d="M3 5h18v14H3z" {S}/><path d="M3 12h18" {A}/>',
    'ATDInsertRow': f'<path d="M3 4h18v10H3zM3 9h18M9 4v10M15 4v10" {S}/><path d="M12 16v6M9 19h6" {A}/>',
    'ATDInsertCol': f'<path d="M3 3h10v18H3zM3 9h10M3 15h10M8 3v18" {S}/><path d="M16 12h6M19 9v6" {A}/>',
    'AColorDialog': f'<path d="M12 3a9 9 0 1 0 0 18c1.5 0 2-1 2-2s-1-1.5-1-2.5 1-1.5 2-1.5h2a4 4 0 0 0 4-4'
                    f'c0-4.5-4-8-9-8z" {S}/><circle cx="7.5" cy="11" r="1.5" fill="{RED}"/>'
                    f'<circle cx="10" cy="7" r="1.5" {FA}/><circle cx="15" cy="7.5" r="1.5" fill="#43a047"/>',
    'AColorAbort': f'<path d="M7 7l10 10M17 7L7 17" {S}/>',
    'ColorPick': f'<path d="M14 4l6 6-2 2-6-6z" {S}/><path d="M13 7l-8 8-1 5 5-1 8-8" {A}/>',
    'ColorRecent': f'<circle cx="12" cy="12" r="8" {S}/><path d="M12 7v5l3 2" {A}/>',
    'EditMore': f'<circle cx="6" cy="12" r="1.6" {F}/><circle cx="12" cy="12" r="1.6" {F}/>'
                f'<circle cx="18" cy="12" r="1.6" {F}/>',
    'FilePick': f'<path d="M3 7h6l2 2h10v11H3z" {S}/><path d="M12 17v-5M9.5 14.5L12 12l2.5 2.5" {A}/>',
    'CssGroup': f'<path d="M3 6h6l2 2h10v11H3z" {S}/>',
    'CssClass': letter('.c', 14, y=17, colour=ACCENT),
}


def svg(body):
    return f'<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">{body}</svg>\n'


def main():
    top = os.path.join(os.path.dirname(__file__), '..', '..')
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, 'resources', 'Icons', 'Editor')
    os.makedirs(out, exist_ok=True)
    for name, body in ICONS.items():
        with open(os.path.join(out, name + '.svg'), 'w') as f:
            f.write(svg(body))
    for i in range(1, 7):
        with open(os.path.join(out, f'AFormatH{i}.svg'), 'w') as f:
            f.write(svg(letter('H', 13, y=16, x=9) + letter(str(i), 9, y=20, x=18, colour=ACCENT)))
    print(f'{len(ICONS) + 6} icons written to {out}')


if __name__ == '__main__':
    main()
