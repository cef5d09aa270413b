#!/usr/bin/env python3
"""End-to-end editing: the real smo-studio on a desktop of its own, driven with the mouse and the
keys through the X server (xdotool) and read through the accessibility bus. Each step leaves the
screen in BUILD_FOLDER/e2e/SCENARIO-STEP.png.

    editing.py SCENARIO BUILD_FOLDER SOURCE_FOLDER
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop as robot  # noqa: E402
import scenarios as common  # noqa: E402
from desktop import Failure, find, wait_for  # noqa: E402
from scenarios import MAIN_TITLE, role, scheme, scheme_object  # noqa: E402


def shot(d, step):
    d.screenshot(os.path.join(d.shots, f"{d.name}-{step}.png"))


def box(node):
    return node.queryComponent().getExtents(robot.pyatspi.DESKTOP_COORDS)


def shown_names(d):
    return {c.name for c in robot.children(scheme(d))}


def selected(node):
    return node.getState().contains(robot.pyatspi.STATE_SELECTED)


def drag(d, start, end, steps=6):
    """The left button pressed at start, moved in steps and let go at end (screen pixels)."""
    d.xdotool("mousemove", str(start[0]), str(start[1]))
    d.xdotool("mousedown", "1")
    for i in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * i // steps
        y = start[1] + (end[1] - start[1]) * i // steps
        d.xdotool("mousemove", str(x), str(y))
    d.xdotool("mouseup", "1")


def edit_menu_item(d, main, starts):
    """Opens "Правка" and returns its item whose name starts so."""
    d.click(find(main, name="Правка", role=role("MENU_ITEM")))
    return find(main, starts=starts, role=role("MENU_ITEM"))


def delete_and_undo(d):
    """Delete on the drawing deletes the object clicked after the question; "Правка" names the
    deletion, and undoing it brings the object back with its links and the title's mark goes."""
    d.start(common.program(), common.example("tandem.qsf"))
    main = d.window(MAIN_TITLE + " - [tandem.qsf]")
    d.click(scheme_object(d, "Очередь 2"))
    d.key("Delete")
    message, text = d.message_box()
    if text != 'Вы действительно хотите удалить объект "Очередь 2"?':
        raise Failure(f"вопрос «{text}»")
    d.press(find(message, name="Да", role=role("PUSH_BUTTON")))
    wait_for("«Очередь 2» удалена", lambda: "Очередь 2" not in shown_names(d))
    d.window(MAIN_TITLE + " - [tandem.qsf] *")
    shot(d, "deleted")
    undo = edit_menu_item(d, main, "Отменить")
    if undo.name != "Отменить: удаление объекта «Очередь 2»":
        raise Failure(f"пункт «{undo.name}»")
    shot(d, "edit-menu")
    d.click(undo)
    wait_for("«Очередь 2» вернулась", lambda: "Очередь 2" in shown_names(d))
    description = scheme_object(d, "Очередь 2").description
    if "заявки уходят в: Фаза 2" not in description:
        raise Failure(f"связи «Очередь 2»: {description}")
    if "Очередь 2" not in scheme_object(d, "Фаза 1").description:
        raise Failure(f"связи «Фаза 1»: {scheme_object(d, 'Фаза 1').description}")
    d.window(MAIN_TITLE + " - [tandem.qsf]")
    shot(d, "undone")


def move_and_paste(d):
    """A rubber band chooses two objects, a drag moves both, and Ctrl+C, Ctrl+V over empty room
    pastes copies there with the link between them and none to the objects left behind."""
    d.start(common.program(), common.example("tandem.qsf"))
    d.window(MAIN_TITLE + " - [tandem.qsf]")
    queue, phase = scheme_object(d, "Очередь 1"), scheme_object(d, "Фаза 1")
    q, f = box(queue), box(phase)
    drag(d, (q.x - 15, q.y - 30), (f.x + f.width + 10, f.y + f.height + 25))
    wait_for("выбраны «Очередь 1» и «Фаза 1»", lambda: selected(queue) and selected(phase))
    if selected(scheme_object(d, "Очередь 2")):
        raise Failure("выбрана и «Очередь 2»")
    shot(d, "chosen")
    other = box(scheme_object(d, "Очередь 2"))
    drag(d, (f.x + f.width // 2, f.y + f.height // 2),
         (f.x + f.width // 2 + 20, f.y + f.height // 2 + 160))
    wait_for("оба объекта сдвинуты", lambda: box(queue).y == q.y + 160 and
             box(phase).y == f.y + 160 and box(queue).x == q.x + 20)
    if box(scheme_object(d, "Очередь 2")).y != other.y:
        raise Failure("сдвинулась и «Очередь 2»")
    shot(d, "moved")
    d.key("ctrl+c")
    drawing = box(scheme(d))
    d.xdotool("mousemove", str(drawing.x + 700), str(drawing.y + 420))
    d.key("ctrl+v")
    wait_for("копии вставлены",
             lambda: {"Очередь 1 (копия)", "Фаза 1 (копия)"} <= shown_names(d))
    copy = scheme_object(d, "Очередь 1 (копия)")
    if "Фаза 1 (копия)" not in copy.description:
        raise Failure(f"связи копии: {copy.description}")
    if "Очередь 2" in scheme_object(d, "Фаза 1 (копия)").description:
        raise Failure("копия связана с «Очередь 2»")
    pasted = box(copy)
    if not (drawing.x + 600 < pasted.x < drawing.x + 720 and
            drawing.y + 330 < pasted.y < drawing.y + 440):
        raise Failure(f"копия не у мыши: {pasted.x}, {pasted.y}")
    shot(d, "pasted")
    d.key("ctrl+z")
    wait_for("вставка отменена", lambda: "Фаза 1 (копия)" not in shown_names(d))


def zoom_in_and_out(d):
    """Ctrl with plus and with the wheel zooms the drawing, the pictures with it."""
    d.start(common.program(), common.example("tandem.qsf"))
    main = d.window(MAIN_TITLE + " - [tandem.qsf]")
    phase = scheme_object(d, "Фаза 1")
    if box(phase).width != 48:
        raise Failure(f"ширина объекта {box(phase).width}")
    f = box(phase)
    d.xdotool("mousemove", str(f.x + 24), str(f.y + 24))
    for _ in range(3):
        d.key("ctrl+plus")
    wait_for("масштаб 150 %", lambda: box(phase).width == 72)
    # About the mouse: the object under it stays there.
    if abs(box(phase).x + 36 - (f.x + 24)) > 3:
        raise Failure(f"объект ушёл из-под мыши: {box(phase).x}")
    shot(d, "zoomed-in")
    for _ in range(5):
        d.xdotool("keydown", "ctrl")
        d.xdotool("click", "5")
        d.xdotool("keyup", "ctrl")
    wait_for("масштаб 75 %", lambda: box(phase).width == 36)
    shot(d, "zoomed-out")
    d.click(find(main, name="Вид", role=role("MENU_ITEM")))
    d.click(find(main, name="По размеру окна", role=role("MENU_ITEM")))
    wait_for("схема по размеру окна", lambda: box(phase).width > 48)
    shot(d, "fit")


def dialog_ok_undone(d):
    """OK in the properties dialog renames the channel; Ctrl+Z gives it its name back."""
    d.start(common.program(), common.example("mm1.qsf"))
    d.window(MAIN_TITLE + " - [mm1.qsf]")
    d.double_click(scheme_object(d, "Прибор"))
    dialog = common.object_dialog(d, "Прибор")
    d.fill(find(dialog, name="Наименование", role=role("TEXT")), "Касса")
    d.press(find(dialog, name="OK", role=role("PUSH_BUTTON")))
    wait_for("окно объекта закрылось", lambda: not robot.showing(dialog))
    wait_for("канал переименован", lambda: "Касса" in shown_names(d))
    d.window(MAIN_TITLE + " - [mm1.qsf] *")
    shot(d, "renamed")
    d.key("ctrl+z")
    wait_for("имя вернулось", lambda: "Прибор" in shown_names(d) and "Касса" not in shown_names(d))
    d.window(MAIN_TITLE + " - [mm1.qsf]")
    shot(d, "undone")


SCENARIOS = {
    "edit_delete_undo": (delete_and_undo, 60),
    "edit_move_paste": (move_and_paste, 60),
    "edit_zoom": (zoom_in_and_out, 60),
    "edit_dialog_undo": (dialog_ok_undone, 60),
}

if __name__ == "__main__":
    common.BUILD = os.path.abspath(sys.argv[2])
    common.SOURCE = os.path.abspath(sys.argv[3])
    sys.exit(robot.run(SCENARIOS, sys.argv))
