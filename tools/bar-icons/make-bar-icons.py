#!/usr/bin/env python3
"""Draws the option bars' icons into rc/svgs: each in the plain grey and, where
a button shows it while checked, in white ("<name>#ffffff.svg")."""
import os, sys

HEAD = ('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" '
        'fill="none" stroke="{c}" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round">')
ICONS = {
    "shuipingfanzhuan": ('<path d="M12 3v18"/><path d="M9 6L3 18h6z"/><path d="M15 6l6 12h-6z"/>', False),
    "chuizhifanzhuan": ('<path d="M3 12h18"/><path d="M6 9L18 3v6z"/><path d="M6 15l12 6v-6z"/>', False),
    "biaozhun": ('<rect x="5" y="5" width="14" height="14"/><rect x="3.5" y="3.5" width="3" height="3"/><rect x="17.5" y="17.5" width="3" height="3"/>', True),
    "ziyou": ('<path d="M6 4l12 3-2 13L4 17z"/><circle cx="6" cy="4" r="1.2"/><circle cx="16" cy="20" r="1.2"/>', True),
    "niuqu": ('<path d="M4 6l16-2-3 16-11-3z"/><path d="M4 6l13 14"/>', True),
    "bianxing": ('<path d="M4 6c5-3 11 3 16 0v12c-5 3-11-3-16 0z"/><path d="M12 4.5v15"/>', True),
    "chehui": ('<path d="M9 7L5 11l4 4"/><path d="M5 11h9a5 5 0 0 1 0 10h-3"/>', False),
    "quxiao": ('<path d="M6 6l12 12"/><path d="M18 6L6 18"/>', False),
    "queding": ('<path d="M4 12l5 5L20 6"/>', False),
    "fuzhi": ('<rect x="8" y="8" width="12" height="12" rx="1.5"/><path d="M16 8V5a1 1 0 0 0-1-1H5a1 1 0 0 0-1 1v10a1 1 0 0 0 1 1h3"/>', False),
    "jianqie": ('<circle cx="7" cy="17" r="3"/><circle cx="17" cy="17" r="3"/><path d="M9 15L18 3"/><path d="M15 15L6 3"/>', False),
    "caijian": ('<path d="M7 2v15h15"/><path d="M2 7h15v15"/>', False),
    "guanlian": ('<path d="M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1"/><path d="M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1"/>', False),
    "tianjia": ('<circle cx="12" cy="12" r="8"/><path d="M12 8v8"/><path d="M8 12h8"/>', True),
    "jianqu": ('<circle cx="12" cy="12" r="8"/><path d="M8 12h8"/>', True),
    "juxing": ('<rect x="4" y="6" width="16" height="12" rx="1"/>', True),
    "yuanxing": ('<ellipse cx="12" cy="12" rx="8" ry="6.5"/>', True),
    "zhixian": ('<path d="M5 19L19 5"/>', True),
    "fangda": ('<circle cx="10.5" cy="10.5" r="6"/><path d="M15 15l5 5"/><path d="M10.5 8v5"/><path d="M8 10.5h5"/>', True),
    "suoxiao": ('<circle cx="10.5" cy="10.5" r="6"/><path d="M15 15l5 5"/><path d="M8 10.5h5"/>', True),
    "jingxiang_shuiping": ('<path d="M3 12h18" stroke-dasharray="2 2"/><path d="M7 10l5-6 5 6z"/><path d="M7 14l5 6 5-6z"/>', True),
    "jingxiang_chuizhi": ('<path d="M12 3v18" stroke-dasharray="2 2"/><path d="M10 7L4 12l6 5z"/><path d="M14 7l6 5-6 5z"/>', True),
    "suo": ('<rect x="5" y="11" width="14" height="9" rx="1.5"/><path d="M8 11V8a4 4 0 0 1 8 0v3"/>', True),
    "zihao": ('<path d="M3 19L8.5 5 14 19"/><path d="M5 14h7"/><path d="M15 19l3-8 3 8"/><path d="M16 16.5h4"/>', False),
    "hengxiangwenzi": ('<path d="M4 6h10"/><path d="M9 6v10"/><path d="M4 20h16"/><path d="M17 17l3 3-3 3"/>', True),
    "shuxiangwenzi": ('<path d="M6 4v10"/><path d="M6 4h6"/><path d="M6 9h5"/><path d="M19 4v16"/><path d="M16 17l3 3 3-3"/>', True),
    "align-left": ('<path d="M4 6h16"/><path d="M4 10h10"/><path d="M4 14h16"/><path d="M4 18h10"/>', True),
    "align-center": ('<path d="M4 6h16"/><path d="M7 10h10"/><path d="M4 14h16"/><path d="M7 18h10"/>', True),
    "align-right": ('<path d="M4 6h16"/><path d="M10 10h10"/><path d="M4 14h16"/><path d="M10 18h10"/>', True),
}

def main(out):
    names = []
    for name, (body, white) in ICONS.items():
        variants = [("", "#333333")] + ([("#ffffff", "#ffffff")] if white else [])
        for suffix, colour in variants:
            fname = name + suffix + ".svg"
            path = os.path.join(out, fname)
            if suffix == "" and os.path.exists(path):
                continue  # a tool icon drawn before stays as it is
            with open(path, "w") as f:
                f.write(HEAD.format(c=colour) + body + "</svg>\n")
            names.append(fname)
    print("\n".join(names))

if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "rc/svgs")
