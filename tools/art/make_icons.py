#!/usr/bin/env python3
"""Writes the program's own strip and window icons as SVG files into resources/Icons/.

Each icon is a rounded tile in the colour of its strip page with a white pictogram drawn from a few
shapes. Run it after changing a pictogram; the SVG files are committed.
"""
import os
import sys

PAGES = {
    'business': '#2e7d32',
    'goods': '#1565c0',
    'structure': '#d84315',
    'project': '#6a1b9a',
    'system': '#37474f',
    'offline': '#9e9e9e',
    'online': '#2e7d32',
    'own': '#1565c0',
}

S = 'fill="none" stroke="#fff" stroke-width="2.2" stroke-linecap="round" stroke-linejoin="round"'
F = 'fill="#fff" stroke="none"'

ICONS = {
    # business
    'ACurrency': ('business', f'<circle cx="12" cy="13" r="6" {S}/><circle cx="20" cy="19" r="6" {S}/>'
                              f'<path d="M20 16v6M18 19h4" {S}/>'),
    'ADiscount': ('business', f'<circle cx="10" cy="10" r="3" {S}/><circle cx="22" cy="22" r="3" {S}/>'
                              f'<path d="M23 8L9 24" {S}/>'),
    'AProvider': ('business', f'<path d="M4 10h14v11H4zM18 14h5l4 4v3h-9" {S}/>'
                              f'<circle cx="9" cy="23" r="2.5" {F}/><circle cx="22" cy="23" r="2.5" {F}/>'),
    'APriceManager': ('business', f'<path d="M5 16L16 5h10v10L15 26z" {S}/><circle cx="21" cy="10" r="2" {F}/>'),
    'ADataExchange': ('business', f'<path d="M6 11h18M19 6l5 5-5 5M26 21H8M13 16l-5 5 5 5" {S}/>'),
    'AOrderManager': ('business', f'<path d="M4 7h4l3 12h13l3-9H9" {S}/>'
                                  f'<circle cx="12" cy="24" r="2" {F}/><circle cx="22" cy="24" r="2" {F}/>'),
    'AClientManager': ('business', f'<circle cx="16" cy="11" r="5" {S}/><path d="M6 27c0-6 4-9 10-9s10 3 10 9" {S}/>'),
    'AOutsidePage': ('business', f'<circle cx="16" cy="16" r="10" {S}/><path d="M6 16h20M16 6c-5 6-5 14 0 20'
                                 f'M16 6c5 6 5 14 0 20" {S}/>'),
    # goods
    'ABrand': ('goods', f'<path d="M16 5l3.3 6.9 7.5 1-5.5 5.2 1.4 7.5L16 22l-6.7 3.6 1.4-7.5-5.5-5.2 7.5-1z" {S}/>'),
    'AInfoManager': ('goods', f'<circle cx="16" cy="16" r="10" {S}/><path d="M16 15v7" {S}/>'
                              f'<circle cx="16" cy="10.5" r="1.6" {F}/>'),
    'AParam': ('goods', f'<path d="M7 9h18M7 16h18M7 23h18" {S}/><circle cx="12" cy="9" r="2.6" {F}/>'
                        f'<circle cx="20" cy="16" r="2.6" {F}/><circle cx="14" cy="23" r="2.6" {F}/>'),
    'AUserFrame': ('goods', f'<path d="M5 12l9-4 9 4v11l-9 4-9-4zM5 12l9 4 9-4M14 16v11" {S}/>'
                            f'<path d="M21 25l6-6 2 2-6 6h-2z" {F}/>'),
    'AControlStore': ('goods', f'<path d="M6 6h8v8H6zM18 6h8v8h-8zM6 18h8v8H6zM18 18h8v8h-8z" {S}/>'),
    'ARemoveStore': ('goods', f'<path d="M7 9h18M13 9V6h6v3M9 9l1.5 17h11L23 9M14 13v9M18 13v9" {S}/>'),
    'AStoreComment': ('goods', f'<path d="M5 7h22v14H13l-6 5v-5H5z" {S}/><path d="M10 12h12M10 16h8" {S}/>'),
    # structure
    'ATopic': ('structure', f'<path d="M8 6v20M8 12h8M8 20h8" {S}/><rect x="16" y="9" width="9" height="6" rx="1" {F}/>'
                            f'<rect x="16" y="17" width="9" height="6" rx="1" {F}/><circle cx="8" cy="6" r="2.5" {F}/>'),
    'AFilterTopic': ('structure', f'<path d="M5 7h22l-8.5 10v8l-5 2V17z" {S}/>'),
    'AAdvert': ('structure', f'<path d="M6 13v6h4l10 6V7L10 13z" {S}/><path d="M24 12c2 2 2 6 0 8" {S}/>'),
    'AUserKey': ('structure', f'<circle cx="11" cy="16" r="5" {S}/><path d="M16 16h11M23 16v4M27 16v3" {S}/>'),
    # project
    'AKeyValue': ('project', f'<path d="M12 9h14M12 16h14M12 23h14" {S}/><circle cx="7" cy="9" r="2" {F}/>'
                             f'<circle cx="7" cy="16" r="2" {F}/><circle cx="7" cy="23" r="2" {F}/>'),
    'AOrderOption': ('project', f'<path d="M6 6h20v20H6z" {S}/><path d="M10 12l3 3 6-6M10 21h12" {S}/>'),
    'AClientRules': ('project', f'<circle cx="12" cy="11" r="4" {S}/><path d="M4 26c0-5 3-8 8-8s8 3 8 8" {S}/>'
                                f'<path d="M21 8h7M21 13h7M23 18h5" {S}/>'),
    'AReport': ('project', f'<path d="M8 4h12l5 5v19H8z" {S}/><path d="M12 24v-5M16 24v-9M20 24v-7" {S}/>'),
    'AOutsideRight': ('project', f'<circle cx="13" cy="14" r="8" {S}/><path d="M5 14h16M13 6c-4 5-4 11 0 16" {S}/>'
                                 f'<rect x="19" y="19" width="9" height="8" rx="1" {F}/><path d="M21 19v-2a2.5 2.5 0 0 1 5 0v2" {S}/>'),
    'AScripts': ('project', f'<path d="M11 9l-6 7 6 7M21 9l6 7-6 7M18 7l-4 18" {S}/>'),
    # system
    'ASystemTalk': ('system', f'<path d="M4 6h16v10H10l-4 4v-4H4z" {S}/><path d="M23 12h5v10h-2v4l-4-4h-8v-3" {S}/>'),
    'AConnectParam': ('system', f'<path d="M12 4v6M20 4v6M9 10h14v5a7 7 0 0 1-14 0zM16 22v6" {S}/>'),
    'ASeverStatus': ('system', f'<rect x="8" y="14" width="16" height="13" rx="2" {S}/>'
                               f'<path d="M11 14v-4a5 5 0 0 1 10 0v4" {S}/><circle cx="16" cy="20.5" r="2" {F}/>'),
    'AUserRight': ('system', f'<path d="M16 4l10 4v7c0 6-4 11-10 13C10 26 6 21 6 15V8z" {S}/><path d="M11 16l4 4 6-7" {S}/>'),
    'AShopReestr': ('system', f'<path d="M5 13l11-8 11 8M8 11v15h16V11" {S}/><path d="M13 26v-7h6v7" {S}/>'),
    'AServerSetup': ('system', f'<circle cx="16" cy="16" r="4" {S}/><path d="M16 4v4M16 24v4M4 16h4M24 16h4'
                               f'M7.5 7.5l2.8 2.8M21.7 21.7l2.8 2.8M7.5 24.5l2.8-2.8M21.7 10.3l2.8-2.8" {S}/>'),
    'ALogView': ('system', f'<path d="M8 4h16v24H8z" {S}/><path d="M12 10h8M12 15h8M12 20h5" {S}/>'),
    'AAbout': ('system', f'<circle cx="16" cy="16" r="10" {S}/><path d="M12.5 13a3.5 3.5 0 1 1 5 3.2c-1 .5-1.5 1.2-1.5 2.3" {S}/>'
                         f'<circle cx="16" cy="22.5" r="1.6" {F}/>'),
    # the system talk window's user tree: a group, a user offline, online, the user himself, all users
    'SysUser0': ('system', f'<circle cx="11" cy="12" r="4" {S}/><circle cx="21" cy="12" r="4" {S}/>'
                           f'<path d="M4 25c0-4 3-7 7-7s7 3 7 7M14 25c0-4 3-7 7-7s7 3 7 7" {S}/>'),
    'SysUser1': ('offline', f'<circle cx="16" cy="11" r="5" {S}/><path d="M6 27c0-6 4-9 10-9s10 3 10 9" {S}/>'),
    'SysUser2': ('online', f'<circle cx="16" cy="11" r="5" {S}/><path d="M6 27c0-6 4-9 10-9s10 3 10 9" {S}/>'),
    'SysUser3': ('own', f'<circle cx="16" cy="11" r="5" {F}/><path d="M6 27c0-6 4-9 10-9s10 3 10 9z" {F}/>'),
    'SysUser4': ('online', f'<circle cx="9" cy="12" r="3.5" {S}/><circle cx="16" cy="9" r="3.5" {S}/>'
                           f'<circle cx="23" cy="12" r="3.5" {S}/><path d="M3 25c0-4 2.5-6 6-6M29 25c0-4-2.5-6-6-6'
                           f'M9 27c0-5 3-8 7-8s7 3 7 8" {S}/>'),
    # windows without an action of their own
    'EditorHTML': ('project', f'<path d="M6 5h20v22H6z" {S}/><path d="M12 12l-3 4 3 4M20 12l3 4-3 4M17.5 10l-3 12" {S}/>'),
    'Program': ('business', f'<path d="M5 13l11-8 11 8M8 11v15h16V11" {S}/><path d="M12 19h8M16 15v8" {S}/>'),
}


def svg(page, body):
    colour = PAGES[page]
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">'
            f'<rect x="0.5" y="0.5" width="31" height="31" rx="6" fill="{colour}"/>'
            f'{body}</svg>\n')


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..', 'resources', 'Icons')
    os.makedirs(out, exist_ok=True)
    for name, (page, body) in ICONS.items():
        with open(os.path.join(out, name + '.svg'), 'w') as f:
            f.write(svg(page, body))
    print(f'{len(ICONS)} icons written to {out}')


if __name__ == '__main__':
    main()
