#!/usr/bin/env python3
"""Draws the image tree of the resource library and writes its resource
collection file.

    make_images.py <output folder>

Every picture is drawn here from simple shapes (a rounded tile, a ring, a
bar, a mark and a colour taken from the file name), at the size and in the
format its users expect: the tool icons of /pixmapsWbq/<n> are n pixels
square, the border images of the style sheets are large enough for their
16 pixel borders, the splash screens fit the connect dialog. The output
folder receives the pictures below its "files" folder and "images.qrc",
which lists them under the resource root.
"""
import hashlib
import pathlib
import sys

from PIL import Image, ImageDraw

# ---------------------------------------------------------------- the list


def series(pattern, first, last):
    return [pattern % i for i in range(first, last + 1)]


TOOL_ICONS = [
    "workstation_admin.png", "workstation_annotation-angle.png", "workstation_annotation-arrow.png",
    "01.png", "03.png", "workstation_annotation-ellipse.png",
    "workstation_annotation-bounding_box_1.png", "workstation_eye.png", "workstation_favorite.png",
    "ai.png", "workstation_annotation-measure.png", "workstation_annotation-point.png",
    "workstation_annotation-text.png", "workstation_browser.png", "workstation_cancel.png",
    "workstation_register_auto.png", "workstation_register_manual.png",
    "workstation_config-nm.png", "workstation_config-orientation-correction.png",
    "workstation_control-panning.png", "workstation_control-rotating.png", "05.png",
    "workstation_control-slicing.png", "workstation_control-slicing-linked.png",
    "workstation_control-slicing-auto.png", "workstation_control-slicing-auto-linked.png",
    "workstation_control-slicing-manual.png", "workstation_control-slicing-manual-linked.png",
    "link.png", "link_auto.png", "link_manual.png", "link_none.png", "sync_disabled.png",
    "sync_enabled.png", "workstation_control-poi.png", "workstation_control-poi-linked.png",
    "workstation_control-windowing.png", "workstation_control-windowing-linked.png",
    "workstation_control-zooming.png", "workstation_control-zooming-linked.png",
    "workstation_control-lines.png", "workstation_control-lines-linked.png",
    "workstation_inverse.png", "workstation_move.png", "workstation_quit.png",
    "workstation_reformat-3d.png", "workstation_reformat-axial.png",
    "workstation_reformat-coronal.png", "workstation_reformat-oblique.png",
    "workstation_reformat-sagittal.png", "workstation_mip.png", "workstation_mip_off.png",
    "workstation_mip_min.png", "workstation_mip_max.png", "workstation_mip_mean.png",
    "workstation_register.png", "workstation_reset.png", "workstation_save.png",
    "workstation_veltaptouch.png", "workstation_source-fs.png", "workstation_source-media.png",
    "workstation_source-pacs.png", "workstation_tag.png", "workstation_trash.png",
    "workstation_viewer.png", "workstation_visibility-annotation.png",
    "workstation_visibility-info.png", "workstation_visibility-reference.png", "center.png",
    "probe.png", "workstation_mouse.png",
    # the button and menu artwork of the partial style sheets
    "workstation_button.png", "workstation_button_hover.png", "workstation_button_pressed.png",
    "workstation_button_list.png", "workstation_button_list_hover.png",
    "workstation_button_list_pressed.png", "workstation_triangle.png",
]

GENERAL_ICONS = [
    "accept.png", "add.png", "anchor.png", "application.png", "arrow_down.png", "arrow_left.png",
    "arrow_refresh.png", "arrow_right.png", "arrow_up.png", "cancel.png", "cd.png", "cog.png",
    "computer.png", "cross.png", "database.png", "delete.png", "disk.png", "door_out.png",
    "drive.png", "error.png", "exclamation.png", "folder.png", "folder_add.png", "help.png",
    "house.png", "information.png", "key.png", "layout.png", "lock.png", "lock_open.png",
    "magnifier.png", "monitor.png", "page_white.png", "page_white_dvd.png", "pencil.png",
    "picture.png", "printer.png", "server.png", "star.png", "table.png", "tick.png", "user.png",
    "world.png", "zoom_in.png", "zoom_out.png",
] + ["huxViewContainerCustom%s.png" % c for c in "ABCDEF"] + [
    "animated_circle_eroded.gif", "animation.gif",
    "length.tiff", "stack.tiff", "widget.tiff", "wlww.tiff", "zoom.tiff",
]

ICONS_VSTL = (
    series("Visteral_interface-%02d.png", 1, 91)
    + ["Visteral_interface-28-mirror.png", "Visteral_interface-29-mirror.png"]
    + series("Icons2-%02d.png", 1, 78)
    + series("Touchless_icons-%02d.png", 1, 34)
    + ["Touchless_icons-leftHand.png", "Touchless_icons-rightHand.png",
       "Touchless_icons-leftSwipe.png", "Touchless_icons-rightSwipe.png"]
    + series("Touch_interface-%02d.png", 1, 27)
    + series("%02d.png", 1, 26)
    + series("KELVO-%02d.png", 4, 17)
    + series("mouse-%02d.png", 1, 5)
    + ["Visteral_icons-ctrl-mouse-left.png", "workstation2-07.png", "workstation2-07_bis.png",
       "workstation_reset.png", "velquist.ico", "telvora.ico"]
)

PIXMAPS = [
    "checkbox-checked.png", "checkbox-checked-hover.png", "checkbox-unchecked.png",
    "checkbox-unchecked-hover.png", "radio-checked.png", "radio-checked-hover.png",
    "radio-unchecked.png", "radio-unchecked-hover.png",
    "scrollbar-vertical-handle.png", "scrollbar-vertical-groove.png",
    "scrollbar-horizontal-handle.png", "scrollbar-horizontal-groove.png",
    "scrollbar-arrow-up.png", "scrollbar-arrow-down.png", "scrollbar-arrow-left.png",
    "scrollbar-arrow-right.png", "slider-horizontal-groove.png", "slider-vertical-groove.png",
    "slider-handle.png", "treeview-branch-open.png", "treeview-branch-closed.png",
    "treeview-branch-more.png", "treeview-branch-end.png", "treeview-vline.png",
    "toolbox-tab.png", "toolbox-tab-selected.png", "statusbar.png", "tabpane.png",
    "dropdown-arrow.png", "navigator-patient.png", "navigator-study.png", "navigator-series.png",
    "hux-view-list.png", "hux-view-tree.png", "visteral-logo.png", "unknown.jpg",
]

PIXMAPS_VSTL = (
    ["fetch-arrow.png", "gradients_mainmenu.png", "gradients_mainmenu-hover.png",
     "gradients_mainmenu-pressed.png", "arrow-left.png", "arrow-right.png", "arrow-up.png",
     "arrow-down.png", "button.png", "button-hover.png", "button-pressed.png",
     "favorite.png", "favorite-off.png", "report.png", "report-empty.png",
     "splashscreen-01.png", "splashscreen-cohalt.png"]
    + series("splashscreen_Velquist-%02d.png", 1, 6)
    + ["Telvora_logo_background-01.png"]
    + series("Telvora_logo_background_%02d.png", 2, 6)
    + ["Logo_Low_Rez-06.png"]
    + series("60x60-%02d.png", 67, 72)
)

# pixel size of a picture by folder and name; the first match wins
SIZES = [
    ("iconsVstl/workstation_reset.png", (100, 100)),
    ("iconsVstl/mouse-", (32, 32)),
    ("iconsVstl/Visteral_interface-6", (64, 48)),   # push-button border images
    ("iconsVstl/Visteral_interface-85", (200, 32)),  # tool-box header
    ("iconsVstl/", (64, 64)),
    ("icons/timer/", (64, 64)),
    ("icons/huxViewContainerCustom", (48, 48)),
    ("icons/", (16, 16)),
    ("pixmaps/checkbox", (16, 16)),
    ("pixmaps/radio", (16, 16)),
    ("pixmaps/scrollbar-vertical", (12, 40)),
    ("pixmaps/scrollbar-horizontal", (40, 12)),
    ("pixmaps/scrollbar-arrow", (12, 12)),
    ("pixmaps/slider-horizontal", (40, 6)),
    ("pixmaps/slider-vertical", (6, 40)),
    ("pixmaps/treeview", (16, 16)),
    ("pixmaps/visteral-logo", (256, 96)),
    ("pixmaps/unknown", (128, 128)),
    ("pixmaps/", (40, 40)),
    ("pixmapsVstl/splashscreen", (400, 120)),
    ("pixmapsVstl/Telvora_logo", (400, 160)),
    ("pixmapsVstl/Logo_Low_Rez", (200, 80)),
    ("pixmapsVstl/60x60-", (60, 60)),
    ("pixmapsVstl/gradients_mainmenu", (64, 64)),
    ("pixmapsVstl/", (48, 48)),
]


def tree():
    """(resource path, size) of every picture."""
    pictures = []
    for name in GENERAL_ICONS:
        pictures.append("icons/" + name)
    pictures += ["icons/timer/" + n for n in series("circle_timer-1-%d.png", 52, 77)]
    pictures += ["iconsVstl/" + n for n in ICONS_VSTL]
    pictures += ["pixmaps/" + n for n in PIXMAPS]
    pictures += ["pixmapsVstl/" + n for n in PIXMAPS_VSTL]
    result = [(p, next(s for prefix, s in SIZES if p.startswith(prefix))) for p in pictures]
    for edge in (32, 45, 60, 70):
        names = TOOL_ICONS + (series("%d.png", 92, 97) if edge == 32 else [])
        result += [("pixmapsWbq/%d/%s" % (edge, n), (edge, edge)) for n in names]
    return result

# ---------------------------------------------------------------- drawing


def colour_of(path):
    digest = hashlib.sha1(path.encode()).digest()
    return (60 + digest[0] % 160, 60 + digest[1] % 160, 60 + digest[2] % 160, 255)


def draw(path, size, phase=0.0):
    width, height = size
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    pen = ImageDraw.Draw(image)
    colour = colour_of(path)
    edge = min(width, height)
    radius = max(1, edge // 6)
    pen.rounded_rectangle((0, 0, width - 1, height - 1), radius=radius, fill=(36, 37, 40, 255),
                          outline=colour, width=max(1, edge // 16))
    inset = edge // 4
    if path.startswith("icons/timer/"):
        # a countdown: the ring shrinks frame by frame
        frame = int(path.rsplit("-", 1)[1].split(".")[0]) - 52
        pen.arc((inset, inset, width - inset, height - inset), -90, -90 + 360 * (26 - frame) / 26,
                fill=colour, width=max(2, edge // 10))
    elif width >= 2 * height or height >= 2 * width:
        # bars, grooves, banners: a centred stripe
        pen.rectangle((width // 8, height // 3, width - width // 8 - 1, height - height // 3 - 1),
                      fill=colour)
    else:
        angle = int(360 * phase)
        pen.pieslice((inset, inset, width - inset, height - inset), angle, angle + 270, fill=colour)
    return image


def save(path, size, root):
    target = root / path
    target.parent.mkdir(parents=True, exist_ok=True)
    suffix = target.suffix
    if suffix == ".gif":
        frames = [draw(path, size, i / 8).convert("P") for i in range(8)]
        frames[0].save(target, save_all=True, append_images=frames[1:], duration=100, loop=0)
    elif suffix == ".jpg":
        draw(path, size).convert("RGB").save(target, quality=90)
    elif suffix == ".tiff":
        draw(path, size).save(target, compression="tiff_deflate")
    elif suffix == ".ico":
        draw(path, (256, 256)).save(target, sizes=[(16, 16), (32, 32), (48, 48), (256, 256)])
    else:
        draw(path, size).save(target, optimize=True)


def main():
    out = pathlib.Path(sys.argv[1])
    files = out / "files"
    pictures = tree()
    paths = [p for p, _ in pictures]
    duplicates = {p for p in paths if paths.count(p) > 1}
    if duplicates:
        sys.exit("make_images.py: listed twice: " + ", ".join(sorted(duplicates)))
    for path, size in pictures:
        save(path, size, files)
    lines = ['<!DOCTYPE RCC>', '<RCC version="1.0">', '<qresource prefix="/">']
    lines += ['    <file alias="%s">files/%s</file>' % (p, p) for p in paths]
    lines += ['</qresource>', '</RCC>', '']
    (out / "images.qrc").write_text("\n".join(lines))


if __name__ == "__main__":
    main()
